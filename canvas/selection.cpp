#include "canvas/selection.h"

#include "canvas/canvas_host.h"
#include "canvas/editor_state.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/toolbar_states.h"

namespace qv {

namespace {

bool Visible(const CanvasElement* e) { return e && e->Removed == 0 && !e->isHidden(); }

} // namespace

CanvasElement* SelectedElement(const EditorState& state) {
    CanvasElement* e = nullptr;
    if (state.SelectedKind == SelectionKind::Picture) e = state.SelectedPicture.data();
    else if (state.SelectedKind == SelectionKind::Table) e = state.SelectedTable.data();
    return Visible(e) ? e : nullptr;
}

TA* SelectedPictureElement(const EditorState& state) {
    return state.SelectedKind == SelectionKind::Picture && Visible(state.SelectedPicture.data())
               ? state.SelectedPicture.data()
               : nullptr;
}

TB* SelectedTableElement(const EditorState& state) {
    return state.SelectedKind == SelectionKind::Table && Visible(state.SelectedTable.data())
               ? state.SelectedTable.data()
               : nullptr;
}

bool IsSelected(const EditorState& state, const CanvasElement& element) {
    return SelectedElement(state) == &element;
}

void SetSelection(EditorState& state, CanvasElement* element) {
    CanvasElement* before = SelectedElement(state);
    if (auto* picture = qobject_cast<TA*>(element)) {
        state.SelectedPicture = picture;
        state.SelectedKind = SelectionKind::Picture;
    } else if (auto* table = qobject_cast<TB*>(element)) {
        state.SelectedTable = table;
        state.SelectedKind = SelectionKind::Table;
    }
    if (before && before != element) before->update();
    if (element) element->update();
}

void ClearSelection(EditorState& state, CanvasHost& host) {
    CanvasElement* before = SelectedElement(state);
    state.SelectedKind = SelectionKind::Nothing;
    state.SelectedPicture = nullptr;
    state.SelectedTable = nullptr;
    host.ClearElementStatus();
    toolbar::OnSelectionCleared(host, state.Mode() == EditorMode::Home);
    if (before) before->update();
}

} // namespace qv
