#pragma once

#include <string>
#include <string_view>

namespace qv {

// The editing mode. The editor state keeps it as the name of the mode's
// record file; a Location names it.
enum class EditorMode { None, Home, Ordering };

// Where a page stands in the record files: the mode (which file), the screen
// (home: the level id; ordering: "002"), the category (two GBK bytes, "00" at
// home) and the page number (1 at home). Text is GBK bytes.
struct Location {
    EditorMode mode = EditorMode::None;
    std::string screenId;
    std::string category = "00";
    int pageNo = 1;

    // "process.txt", "layout.txt", or empty for no mode.
    std::string_view RecordFile() const;

    friend bool operator==(const Location&, const Location&) = default;
};

// A home level, and an ordering page of a category.
Location HomeLevelAt(std::string level);
Location OrderingPageAt(std::string category, int pageNo);

// The mode whose record file this is; None for any other name.
EditorMode ModeOfRecordFile(std::string_view file);

} // namespace qv
