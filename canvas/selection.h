#pragma once

#include <QRect>

#include <vector>

namespace qv {

struct CanvasState;
class CanvasElement;
class CanvasHost;
class TA;
class TB;
class TMS;

// The operator's selection: the elements whose handles are drawn dark. The
// last one picked is the primary: the one named with its figures in the
// status strip and the only one the single-element commands and the
// toolbar act on. Shift or Ctrl+click, the rubber band and select-all pick
// more beside it; the moves, delete, copy, align and distribute act on all
// of them. Whatever changes the shown page's elements under it (a page
// step, a category, a mode, a delete, an undo that removes it) clears it,
// so that no command reaches an element the operator cannot see selected.

// The primary element when the operator can see it selected: a live
// element on the page, shown, of the kind SelectedKind names; nullptr
// otherwise.
CanvasElement* SelectedElement(const CanvasState& state);
TA* SelectedPictureElement(const CanvasState& state);
TB* SelectedTableElement(const CanvasState& state);
bool IsSelected(const CanvasState& state, const CanvasElement& element);

// Every element the operator sees selected, in the order picked, the
// primary last; empty when nothing is.
std::vector<CanvasElement*> SelectedElements(const CanvasState& state);
// Two or more elements are selected.
bool HasMultiSelection(const CanvasState& state);

// Whether a click or the rubber band may pick `element`: a live element the
// page shows, not locked.
bool Pickable(const CanvasElement& element);
// Whether align, distribute, same-size and typed figures may move it: the
// same.
bool Movable(const CanvasElement& element);
// The page's elements a select-all picks (the pickable ones), pictures
// first, in slot order.
std::vector<CanvasElement*> PickableElements(const TMS& page);

// `element` alone becomes the selection (a picture or a table, by its
// class); the elements selected before and the new one are repainted.
void SetSelection(CanvasState& state, CanvasElement* element);

// `elements` become the selection: the last one selected as a click selects
// it (status strip, toolbar), the others beside it. None clears it.
void SelectElements(CanvasState& state, CanvasHost& host, const std::vector<CanvasElement*>& elements);

// Shift or Ctrl+click: `element` joins the selection as its primary, or
// leaves it (the one picked before it becomes the primary).
void ToggleSelected(CanvasState& state, CanvasHost& host, CanvasElement& element);

// Nothing selected: the status strip's name and figures emptied, the
// commands that act on a selected element switched off.
void ClearSelection(CanvasState& state, CanvasHost& host);

// The status strip's figures for the selection: the one element's bounds,
// or for several each figure they share (empty where they differ).
void ShowSelectionFigures(const CanvasState& state, CanvasHost& host);

// The page's frame around a multi-selection drawn where its elements stand
// now (none for one element).
void RefreshSelectionFrame(const CanvasState& state, TMS& page);

// The smallest rectangle holding every one of `elements`.
QRect UnitedBounds(const std::vector<CanvasElement*>& elements);

} // namespace qv
