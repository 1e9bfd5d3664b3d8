/*
 * Works out which elements count as selected from the QPointers in CanvasState, and changes that
 * choice. Reading starts from SelectedElement, which drops a primary that is gone, removed or
 * hidden; SelectedElements then puts the rest of SelectedSet in front of it. SetSelection,
 * SelectElements and ClearSelection take the old list first, write the state, then give the old
 * list to ShowChange, which repaints the difference, so the old list must be read before the state
 * is touched.
 */
#include "canvas/selection.h"

#include "canvas/canvas_host.h"
#include "canvas/canvas_state.h"
#include "canvas/locks.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"

#include <algorithm>

namespace qv {

namespace {

// Null is accepted, since a QPointer whose element was destroyed hands out null; such an entry
// simply counts as not selected.
bool Visible(const CanvasElement* e) { return e && e->Removed == 0 && !e->isHidden(); }

bool Contains(const std::vector<CanvasElement*>& v, const CanvasElement* e) {
    return std::find(v.begin(), v.end(), e) != v.end();
}

// Repaints the elements whose selected look changed and the page's frame.
void ShowChange(const CanvasState& state, const std::vector<CanvasElement*>& before) {
    // Both lists hold raw pointers, so the elements of `before` must still be alive here.
    const std::vector<CanvasElement*> now = SelectedElements(state);
    for (CanvasElement* e : before)
        if (!Contains(now, e)) e->update();
    for (CanvasElement* e : now)
        if (!Contains(before, e)) e->update();
    // With nothing selected now, the old primary's page is used, so that its frame is taken away
    // by the empty rectangle below.
    TMS* page = !now.empty() ? &now.back()->Page() : !before.empty() ? &before.back()->Page() : nullptr;
    if (page) page->ShowSelectionFrame(now.size() > 1 ? UnitedBounds(now) : QRect());
}

void KeepSet(CanvasState& state, const std::vector<CanvasElement*>& elements) {
    state.SelectedSet.assign(elements.begin(), elements.end());
}

} // namespace

CanvasElement* SelectedElement(const CanvasState& state) {
    CanvasElement* e = nullptr;
    // Both pointers may be set, as picking one kind leaves the other pointer alone; SelectedKind
    // decides which of them counts.
    if (state.SelectedKind == SelectionKind::Picture) e = state.SelectedPicture.data();
    else if (state.SelectedKind == SelectionKind::Table) e = state.SelectedTable.data();
    return Visible(e) ? e : nullptr;
}

TA* SelectedPictureElement(const CanvasState& state) {
    return state.SelectedKind == SelectionKind::Picture && Visible(state.SelectedPicture.data())
               ? state.SelectedPicture.data()
               : nullptr;
}

TB* SelectedTableElement(const CanvasState& state) {
    return state.SelectedKind == SelectionKind::Table && Visible(state.SelectedTable.data())
               ? state.SelectedTable.data()
               : nullptr;
}

std::vector<CanvasElement*> SelectedElements(const CanvasState& state) {
    CanvasElement* primary = SelectedElement(state);
    if (!primary) return {};
    std::vector<CanvasElement*> all;
    const bool setHoldsPrimary = std::any_of(state.SelectedSet.begin(), state.SelectedSet.end(),
                                             [&](const QPointer<CanvasElement>& e) { return e == primary; });
    // A set that lost its primary (selected by other means) is not the
    // operator's any more.
    if (setHoldsPrimary) {
        // An entry may have emptied, been hidden or lie on another page than the primary, so each
        // is checked again at every read. The primary is skipped here and added last, whatever its
        // place in the set: A, B, C with primary B reads A, C, B.
        for (const QPointer<CanvasElement>& e : state.SelectedSet)
            if (e != primary && Visible(e) && &e->Page() == &primary->Page()) all.push_back(e);
    }
    all.push_back(primary);
    return all;
}

bool HasMultiSelection(const CanvasState& state) { return SelectedElements(state).size() > 1; }

bool IsSelected(const CanvasState& state, const CanvasElement& element) {
    CanvasElement* primary = SelectedElement(state);
    if (!primary) return false;
    if (primary == &element) return true;
    return Contains(SelectedElements(state), &element);
}

// A locked element is neither picked by the mouse nor moved by align and
// distribute.
bool Pickable(const CanvasElement& element) { return Visible(&element) && !IsLocked(element); }
bool Movable(const CanvasElement& element) { return Pickable(element); }

std::vector<CanvasElement*> PickableElements(const TMS& page) {
    std::vector<CanvasElement*> out;
    for (CanvasElement* e : page.Pictures.LiveElements())
        if (Pickable(*e)) out.push_back(e);
    for (CanvasElement* e : page.Tables.LiveElements())
        if (Pickable(*e)) out.push_back(e);
    return out;
}

void SetSelection(CanvasState& state, CanvasElement* element) {
    const std::vector<CanvasElement*> before = SelectedElements(state);
    if (auto* picture = qobject_cast<TA*>(element)) {
        state.SelectedPicture = picture;
        state.SelectedKind = SelectionKind::Picture;
    } else if (auto* table = qobject_cast<TB*>(element)) {
        state.SelectedTable = table;
        state.SelectedKind = SelectionKind::Table;
    }
    state.SelectedSet.clear();
    if (element) state.SelectedSet.emplace_back(element);
    ShowChange(state, before);
    // ShowChange skips an element that was selected before and still is, so the new one is
    // repainted here in either case.
    if (element) element->update();
}

void SelectElements(CanvasState& state, CanvasHost& host, const std::vector<CanvasElement*>& elements) {
    if (elements.empty()) return ClearSelection(state, host);
    const std::vector<CanvasElement*> before = SelectedElements(state);
    // The primary's click rules give the status strip and the toolbar.
    elements.back()->Select();
    // Stored after Select(): SetSelection cuts the set down to one element, so a set stored before
    // a call to it would be lost.
    KeepSet(state, elements);
    ShowChange(state, before);
    ShowSelectionFigures(state, host);
    host.SelectionChanged();
}

void ToggleSelected(CanvasState& state, CanvasHost& host, CanvasElement& element) {
    // With A, B, C selected, toggling C makes B the primary, toggling A keeps C, and toggling D
    // makes D the primary. Toggling the last one left gives an empty list, which SelectElements
    // turns into a clear.
    std::vector<CanvasElement*> now = SelectedElements(state);
    if (Contains(now, &element)) now.erase(std::find(now.begin(), now.end(), &element));
    else now.push_back(&element);
    SelectElements(state, host, now);
}

void ClearSelection(CanvasState& state, CanvasHost& host) {
    const std::vector<CanvasElement*> before = SelectedElements(state);
    state.SelectedKind = SelectionKind::Nothing;
    state.SelectedPicture = nullptr;
    state.SelectedTable = nullptr;
    state.SelectedSet.clear();
    host.ClearElementStatus();
    toolbar::OnSelectionCleared(host, state.Mode() == EditorMode::Home);
    // The state is already empty, so every element of `before` is repainted.
    ShowChange(state, before);
}

void ShowSelectionFigures(const CanvasState& state, CanvasHost& host) {
    const std::vector<CanvasElement*> all = SelectedElements(state);
    if (all.empty()) return;
    if (all.size() == 1) return host.ShowElementBounds(all.front()->Bounds());
    const QRect first = all.front()->Bounds();
    StatusFigures shared{first.x(), first.y(), first.width(), first.height()};
    for (const CanvasElement* e : all) {
        const QRect b = e->Bounds();
        // The figures are optionals, and an empty one differs from every number, so a figure once
        // reset stays empty: for x of 10, 30 and 10 the second element empties it and the third
        // does not bring it back.
        if (shared.x != b.x()) shared.x.reset();
        if (shared.y != b.y()) shared.y.reset();
        if (shared.width != b.width()) shared.width.reset();
        if (shared.height != b.height()) shared.height.reset();
    }
    host.ShowSharedFigures(shared);
}

void RefreshSelectionFrame(const CanvasState& state, TMS& page) {
    const std::vector<CanvasElement*> all = SelectedElements(state);
    page.ShowSelectionFrame(all.size() > 1 && &all.back()->Page() == &page ? UnitedBounds(all) : QRect());
}

QRect UnitedBounds(const std::vector<CanvasElement*>& elements) {
    // QRect::united returns the other rectangle when one is null, so the origin is not drawn in.
    // An empty list gives a null rectangle.
    QRect united;
    for (const CanvasElement* e : elements) united = united.united(e->Bounds());
    return united;
}

} // namespace qv
