#pragma once

namespace qv {

class CanvasElement;
class TMS;

// Where a stacking command puts the selected element.
enum class StackMove { ToFront, Forward, Backward, ToBack };

// Why a stacking command cannot act on an element, in terms of how a written
// page is stacked: its pictures in record order, then its tables in record
// order above them all (canvas/written_page.h). So a picture never comes
// above a table, nor a table beneath a picture; only the order within the
// element's own row can change.
enum class StackLimit {
    None,           // the move can be made
    NoElement,      // nothing selected on the page
    AtFront,        // already above every element it can pass
    AtBack,         // already beneath every element it can pass
    TablesAbove,    // a picture at the top of the pictures, with tables above it
    PicturesBelow,  // a table at the bottom of the tables, with pictures beneath it
};

StackLimit StackingLimit(const TMS& page, const CanvasElement* element, StackMove move);

// Moves the element within its row (the record order the writers keep) past
// the next shown element (Forward, Backward) or past all of them (ToFront,
// ToBack), and stacks the page as it is written. False when StackingLimit
// is not None.
bool Restack(TMS& page, CanvasElement& element, StackMove move);

// The page's shown elements as Tab steps through them: in stacking order,
// bottom first. nullptr past the end (or the start, backwards); from none, the
// first (or the last).
CanvasElement* NextInStack(const TMS& page, const CanvasElement* from, bool forward);

} // namespace qv
