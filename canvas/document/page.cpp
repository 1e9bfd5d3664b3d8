/*
 * Changes a page value in memory: elements are added, deleted and moved within a slot row, and the
 * background is replaced.
 */
#include "canvas/document/page.h"

#include "records/record_values.h"

namespace qv {

SlotKind SlotKindOf(std::string_view kind) {
    return kind == records::element_kind::Table ? SlotKind::Table : SlotKind::Picture;
}

// Cuts at the last dot only when it follows the last separator: "TP\10001.jpg" gives "TP\10001",
// folder kept, and "a.b\c" comes back whole.
std::string DishCodeOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    const size_t sep = fileName.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return fileName;
    return fileName.substr(0, dot);
}

bool AddElement(Page& page, SlotKind row, Element element) {
    std::vector<Element>& r = page.Row(row);
    if (r.size() >= Page::kSlotCount) return false;
    r.push_back(std::move(element));
    return true;
}

// `index` must be below the row's size; erase does not check it, while the at() in MoveElement
// throws std::out_of_range.
void DeleteElement(Page& page, SlotKind row, size_t index) {
    std::vector<Element>& r = page.Row(row);
    r.erase(r.begin() + static_cast<std::ptrdiff_t>(index));
}

void MoveElement(Page& page, SlotKind row, size_t index, const records::Bounds& bounds) {
    page.Row(row).at(index).bounds = bounds;
}

void SetBackground(Page& page, std::optional<std::string> fileName) { page.background = std::move(fileName); }

} // namespace qv
