#pragma once

namespace qv {

struct EditorState;
class CanvasElement;
class CanvasHost;
class TA;
class TB;

// The operator's selection: the one element whose handles are drawn dark,
// named with its figures in the status strip, and the only one the element
// commands and the hot keys act on. Whatever changes the shown page's
// elements under it (a page step, a category, a mode, a delete, an undo
// that removes it) clears it, so that no command reaches an element the
// operator cannot see selected.

// The selected element when the operator can see it selected: a live element
// on the page, shown, of the kind SelectedKind names; nullptr otherwise.
CanvasElement* SelectedElement(const EditorState& state);
TA* SelectedPictureElement(const EditorState& state);
TB* SelectedTableElement(const EditorState& state);
bool IsSelected(const EditorState& state, const CanvasElement& element);

// `element` becomes the selection (a picture or a table, by its class); the
// element selected before and the new one are repainted.
void SetSelection(EditorState& state, CanvasElement* element);

// Nothing selected: the status strip's name and figures emptied, the
// commands that act on a selected element switched off.
void ClearSelection(EditorState& state, CanvasHost& host);

} // namespace qv
