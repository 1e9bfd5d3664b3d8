/*
 * Restacks a page's elements above its background, and works out where a rectangle stands once it
 * has been written and read back. Both stacking functions gather the elements bottom first and
 * share one helper that does nothing but lower widgets. The placement functions send the rectangle
 * through the record layer for the current mode, and the second tries a neighbouring place with
 * the first.
 */
#include "canvas/written_page.h"

#include "canvas/canvas_state.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "records/record_grammar.h"

#include <vector>

namespace qv {

namespace {

// Puts the elements, bottom first, right above the page's background.
void StackOnBackground(TMS& page, const std::vector<CanvasElement*>& bottomFirst) {
    // Each lower() puts its widget beneath all its siblings, so the topmost goes first: for [a, b,
    // c], c, b, a leaves a lowest, and the background lowered last ends below it. Widgets outside
    // the list stay above.
    for (auto e = bottomFirst.rbegin(); e != bottomFirst.rend(); ++e) (*e)->lower();
    page.Background->lower();
}

} // namespace

void StackAsWritten(TMS& page) {
    std::vector<CanvasElement*> written;
    for (TA* e : page.Pictures.Live()) written.push_back(e);
    for (TB* e : page.Tables.Live()) written.push_back(e);
    StackOnBackground(page, written);
}

void StackAsBuilt(TMS& page) {
    std::vector<CanvasElement*> built;
    // In Qt, raise() and lower() also reorder children(), so this order is the build order only
    // while nothing has been restacked.
    for (QObject* child : page.children())
        if (auto* e = qobject_cast<CanvasElement*>(child)) built.push_back(e);
    StackOnBackground(page, built);
}

QRect PlaceAsWritten(const TMS& page, const QRect& bounds) {
    const CanvasState& state = page.Context().state;
    const records::Bounds b{bounds.x(), bounds.y(), bounds.width(), bounds.height()};
    // Written and read back by the record layer itself, so that no reading
    // rule is repeated here.
    const records::Bounds read =
        state.Mode() == EditorMode::Ordering
            ? records::OrderingBounds(records::CutOrderingLine(
                  records::OrderingPictureRecord(element_kind::Dish, page.Frame.at.category, page.Frame.at.pageNo, b, "p", false)))
            : records::HomeBounds(records::CutHomeLine(records::HomeElementRecord(
                  element_kind::Link, page.Frame.at.screenId, "00000", "00000", b, "p")));
    return QRect(read.Left, read.Top, read.Width, read.Height);
}

// If the neighbouring place does not survive either, `bounds` comes back unchanged. A `towards` of
// 0 counts as downwards.
QRect PlaceKeptWhenWritten(const TMS& page, const QRect& bounds, int towards) {
    if (PlaceAsWritten(page, bounds) == bounds) return bounds;
    const QRect next = bounds.translated(0, towards < 0 ? -1 : 1);
    return PlaceAsWritten(page, next) == next ? next : bounds;
}

} // namespace qv
