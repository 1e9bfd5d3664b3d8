/*
 * Moves an element up or down in its page's drawing order and walks through that order. Pictures
 * and tables form two rows, tables over pictures, so a move rearranges just the element's own row:
 * StackingLimit decides whether it can be made, then Restack rotates a copy of the row, writes it
 * back into the page's slots and has the page stacked anew. Hidden elements keep a place in their
 * row but do not count as something to pass or step to.
 */
#include "canvas/stacking.h"

#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"

#include <algorithm>
#include <vector>

namespace qv {

namespace {

bool Shown(const CanvasElement* e) { return !e->isHidden(); }

bool AnyShown(const std::vector<CanvasElement*>& row) { return std::any_of(row.begin(), row.end(), Shown); }

// The element's row and its place in it (-1: not there).
struct RowPlace {
    std::vector<CanvasElement*> row;
    long at = -1;
};

RowPlace PlaceOf(const TMS& page, const CanvasElement& e) {
    RowPlace p{qobject_cast<const TB*>(&e) ? page.Tables.LiveElements() : page.Pictures.LiveElements()};
    const auto it = std::find(p.row.begin(), p.row.end(), &e);
    if (it != p.row.end()) p.at = it - p.row.begin();
    return p;
}

// The place of the next shown element above (`up`) or beneath the one at
// `at`; -1 when there is none.
long NextShown(const std::vector<CanvasElement*>& row, long at, bool up) {
    // With four elements and `at` 1, going up tries 2 and 3; from the top place the loop ends at
    // once.
    for (long i = at + (up ? 1 : -1); i >= 0 && i < static_cast<long>(row.size()); i += up ? 1 : -1)
        if (Shown(row[static_cast<size_t>(i)])) return i;
    return -1;
}

// Puts the row's live elements back into the slots they held, in `order`.
template <typename E>
void Reorder(SlotRow<E>& slotRow, const std::vector<CanvasElement*>& order) {
    // Empty and removed slots keep their index: slots A, empty, B, C with order B, A, C become B,
    // empty, A, C. `order` needs an element for each live slot, or at() throws.
    size_t next = 0;
    for (int i = 0; i <= slotRow.Last && i < SlotRow<E>::kSlotCount; ++i)
        if (E* e = slotRow[i]; e && e->Removed == 0) slotRow[i] = static_cast<E*>(order.at(next++));
}

} // namespace

StackLimit StackingLimit(const TMS& page, const CanvasElement* e, StackMove move) {
    if (!e || &e->Page() != &page) return StackLimit::NoElement;
    const RowPlace p = PlaceOf(page, *e);
    if (p.at < 0) return StackLimit::NoElement;
    const bool up = move == StackMove::ToFront || move == StackMove::Forward;
    if (NextShown(p.row, p.at, up) >= 0) return StackLimit::None;
    const bool table = qobject_cast<const TB*>(e) != nullptr;
    if (up && !table && AnyShown(page.Tables.LiveElements())) return StackLimit::TablesAbove;
    if (!up && table && AnyShown(page.Pictures.LiveElements())) return StackLimit::PicturesBelow;
    return up ? StackLimit::AtFront : StackLimit::AtBack;
}

bool Restack(TMS& page, CanvasElement& e, StackMove move) {
    // Past this check p.at is a valid place and NextShown finds a target, so neither is -1 below.
    if (StackingLimit(page, &e, move) != StackLimit::None) return false;
    RowPlace p = PlaceOf(page, e);
    const bool up = move == StackMove::ToFront || move == StackMove::Forward;
    const bool all = move == StackMove::ToFront || move == StackMove::ToBack;
    const long to = all ? (up ? static_cast<long>(p.row.size()) - 1 : 0) : NextShown(p.row, p.at, up);
    auto& row = p.row;
    // Up from 1 to 3, A B C D becomes A C D B; down from 2 to 0 it becomes C A B D. The elements
    // passed keep their order among themselves.
    if (up) std::rotate(row.begin() + p.at, row.begin() + p.at + 1, row.begin() + to + 1);
    else std::rotate(row.begin() + to, row.begin() + p.at, row.begin() + p.at + 1);
    if (qobject_cast<TB*>(&e)) Reorder(page.Tables, row);
    else Reorder(page.Pictures, row);
    StackAsWritten(page);
    return true;
}

CanvasElement* NextInStack(const TMS& page, const CanvasElement* from, bool forward) {
    std::vector<CanvasElement*> order = page.Pictures.LiveElements();
    for (CanvasElement* t : page.Tables.LiveElements()) order.push_back(t);
    // A hidden `from` is dropped here too, so it is not found below and the walk starts over.
    std::erase_if(order, [](const CanvasElement* e) { return !Shown(e); });
    // Once reversed, the same step to the following place serves both directions.
    if (!forward) std::reverse(order.begin(), order.end());
    if (!from) return order.empty() ? nullptr : order.front();
    const auto it = std::find(order.begin(), order.end(), from);
    if (it == order.end()) return order.empty() ? nullptr : order.front();
    return it + 1 == order.end() ? nullptr : *(it + 1);
}

} // namespace qv
