#pragma once

#include "canvas/document/location.h"
#include "platform/workspace.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Record lines to draw from instead of a record file's ("process.txt",
// "layout.txt"): the file as it would stand with the shown page's unsaved
// edits written.
using RecordLines = std::map<std::string, std::vector<std::string>, std::less<>>;

// The lines of record file `file`: those given for it, or the file's own.
std::vector<std::string> LinesOf(const Workspace& workspace, const RecordLines& given, std::string_view file);

// One screen of the menu, as the device shows it.
struct MenuScreen {
    Location at;
    // Ordering pages: the category line of the page's tab (GBK).
    std::string categoryLine;

    friend bool operator==(const MenuScreen&, const MenuScreen&) = default;
};

// Every screen of the menu in a stable order: the home levels that can be
// opened from the root level (depth first, each level's pictures in record
// order, every level once; the ordering entry and the administrator entry
// open none), then the categories of ordering mode in tab order, each with
// its pages 1 to the highest page its records name (at least one).
std::vector<MenuScreen> MenuScreens(const Workspace& workspace, const RecordLines& given = {});

} // namespace qv
