#pragma once

#include <QRect>

namespace qv {

class TMS;

// What a page becomes once it is written and built again: where its
// elements stand and which lies on top.
//
// Stacking: a page is built from its records in file order, each element
// above the elements of the records read before it and the background
// beneath them all; the device draws its screen the same way, and so do the
// builders and the preview page. The writers put the page's pictures (in
// slot order) and then its tables (in slot order) after every other record
// of the file, so that is the page's stacking once it is written: an
// element that is added, pasted or dropped takes the place its record will
// have, and a page that was written is stacked as written. The elements lie
// beneath what the page shows of the editor's own (the category strip, the
// alignment guides), as the device's strip lies above its screen.
void StackAsWritten(TMS& page);
// A page just built: its elements as the build made them, in record order,
// beneath the editor's own widgets.
void StackAsBuilt(TMS& page);

// The place an element at `bounds` has after its page is written and built
// again: the record's columns clamp it and the builders read a few values
// specially.
QRect PlaceAsWritten(const TMS& page, const QRect& bounds);

// `bounds`, or one pixel further in the direction `towards` (+1 lower, -1
// higher) where only that survives the writing: an ordering record's Y of 0
// is read as 61, so an element on the top edge of the device's screen (page
// top 61) would come back 61 pixels lower. New elements, drags and nudges
// all pass through here, so the page never holds a place it cannot keep.
QRect PlaceKeptWhenWritten(const TMS& page, const QRect& bounds, int towards = 1);

} // namespace qv
