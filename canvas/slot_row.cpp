// The slot rows of a page: the one place that makes and destroys elements.
#include "canvas/slot_row.h"

#include "canvas/canvas_state.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"

namespace qv {

namespace {

// The selection that names an element of this kind.
QPointer<TA>& SelectedOfKind(CanvasState& state, TA*) { return state.SelectedPicture; }
QPointer<TB>& SelectedOfKind(CanvasState& state, TB*) { return state.SelectedTable; }

template <typename E>
void Unselect(CanvasState& state, E* element) {
    // SelectedKind and SelectedSet keep their values: SelectedElements reads as empty once the
    // primary's pointer is null, and the set's QPointers empty themselves when the element is
    // destroyed.
    QPointer<E>& selected = SelectedOfKind(state, element);
    if (selected == element) selected = nullptr;
}

} // namespace

template <typename E>
E* SlotRow<E>::New() {
    const int index = Last + 1;
    // Counts on from Last, not from the first free slot, so a slot emptied by Delete is not filled
    // again before Clear: with Last at 20 this gives nullptr even if slot 3 is empty.
    if (index < 0 || index >= kSlotCount) return nullptr;
    auto* element = new E(mPage);
    mSlots[static_cast<size_t>(index)] = element;
    Last = index;
    return element;
}

template <typename E>
void SlotRow<E>::EmptySlots(int last, E* element) {
    for (int i = 0; i <= last && i < kSlotCount; ++i)
        if (mSlots[static_cast<size_t>(i)] == element) mSlots[static_cast<size_t>(i)] = nullptr;
}

template <typename E>
void SlotRow<E>::Discard(E* element) {
    if (!element) return;
    // Compared before EmptySlots, which would wipe the match and leave Last one too high.
    if (Last >= 0 && Last < kSlotCount && mSlots[static_cast<size_t>(Last)] == element) --Last;
    EmptySlots(kSlotCount - 1, element);
    Unselect(mPage.Context().state, element);
    delete element;
}

template <typename E>
void SlotRow<E>::Delete(E* element) {
    if (!element) return;
    EmptySlots(Last, element);
    // Marked, and taken out of the slots and the selection, before the delete, so that code run by
    // the element's destructor no longer finds it as live.
    element->Removed = -1;
    Unselect(mPage.Context().state, element);
    delete element;
}

template <typename E>
std::vector<E*> SlotRow<E>::Live() const {
    std::vector<E*> out;
    for (int i = 0; i <= Last && i < kSlotCount; ++i)
        if (E* e = mSlots[static_cast<size_t>(i)]; e && e->Removed == 0) out.push_back(e);
    return out;
}

template <typename E>
std::vector<CanvasElement*> SlotRow<E>::LiveElements() const {
    const std::vector<E*> live = Live();
    return {live.begin(), live.end()};
}

template <typename E>
void SlotRow<E>::Clear() {
    for (int i = 0; i <= Last && i < kSlotCount; ++i) {
        if (E* e = mSlots[static_cast<size_t>(i)]; e && e->Removed == 0) {
            delete e;
            mSlots[static_cast<size_t>(i)] = nullptr;
        }
    }
    Last = -1;
}

// The member definitions are in this .cpp, so a further element kind needs its own line here to
// link.
template class SlotRow<TA>;
template class SlotRow<TB>;

} // namespace qv
