#include "canvas/written_page.h"

#include "canvas/editor_state.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "records/record_grammar.h"

namespace qv {

void StackAsWritten(TMS& page) {
    for (TA* e : page.LivePictures()) e->raise();
    for (TB* e : page.LiveTables()) e->raise();
}

QRect PlaceAsWritten(const TMS& page, const QRect& bounds) {
    const EditorState& state = page.Context().state;
    const records::Bounds b{bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    // Written and read back by the record layer itself, so that no reading
    // rule is repeated here.
    const records::Bounds read =
        state.Mode() == EditorMode::Ordering
            ? records::OrderingBounds(records::CutOrderingLine(
                  records::OrderingPictureRecord(element_kind::Dish, page.CategoryCode, page.PageNo, b, "p", false)))
            : records::HomeBounds(records::CutHomeLine(records::HomeElementRecord(
                  element_kind::Link, state.CurrentScreenId, "00000", "00000", b, "p")));
    return QRect(read.Left, read.Top, read.Width, read.Height);
}

QRect PlaceKeptWhenWritten(const TMS& page, const QRect& bounds) {
    if (PlaceAsWritten(page, bounds) == bounds) return bounds;
    const QRect lower = bounds.translated(0, 1);
    return PlaceAsWritten(page, lower) == lower ? lower : bounds;
}

} // namespace qv
