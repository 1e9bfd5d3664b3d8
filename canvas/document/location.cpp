/*
 * Maps an editing mode to the name of its record file and back, and builds the two kinds of
 * Location. A home level is given category "00" and page 1, while an ordering page takes both from
 * the caller.
 */
#include "canvas/document/location.h"

#include "records/record_store.h"
#include "records/record_values.h"

namespace qv {

std::string_view Location::RecordFile() const {
    switch (mode) {
    case EditorMode::Home: return records::kHomeFile;
    case EditorMode::Ordering: return records::kOrderingFile;
    case EditorMode::None: break;
    }
    return {};
}

Location HomeLevelAt(std::string level) { return Location{EditorMode::Home, std::move(level), "00", 1}; }

Location OrderingPageAt(std::string category, int pageNo) {
    return Location{EditorMode::Ordering, std::string(records::kOrderingScreen), std::move(category), pageNo};
}

EditorMode ModeOfRecordFile(std::string_view file) {
    if (file == records::kHomeFile) return EditorMode::Home;
    if (file == records::kOrderingFile) return EditorMode::Ordering;
    return EditorMode::None;
}

} // namespace qv
