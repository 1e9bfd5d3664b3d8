/*
 * Computes new positions or sizes for a group of rectangles without touching any element. Each of
 * the three layout functions copies its input, changes the copy in place and returns it, so index
 * i of the result still belongs to index i of the input. No state is kept between calls.
 */
#include "canvas/align.h"

#include "canvas/tms.h"

#include <algorithm>
#include <numeric>

namespace qv {

namespace {

// QRect::right() gives x + width - 1, so the exclusive edge is computed by hand.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }

} // namespace

QRect DeviceScreenOnPage() { return QRect(0, TMS::kBand, 1024, 768); }

std::vector<QRect> AlignedBounds(const std::vector<QRect>& bounds, AlignEdge edge, const QRect& ref) {
    std::vector<QRect> out = bounds;
    for (QRect& r : out) {
        switch (edge) {
        case AlignEdge::Left: r.moveLeft(ref.x()); break;
        // Halving each width separately makes the x + width / 2 centres agree: widths 100 and 51
        // give offset 50 - 25 = 25, and 25 + 51 / 2 is 50 again.
        case AlignEdge::Centre: r.moveLeft(ref.x() + ref.width() / 2 - r.width() / 2); break;
        case AlignEdge::Right: r.moveLeft(Right(ref) - r.width()); break;
        case AlignEdge::Top: r.moveTop(ref.y()); break;
        case AlignEdge::Middle: r.moveTop(ref.y() + ref.height() / 2 - r.height() / 2); break;
        case AlignEdge::Bottom: r.moveTop(Bottom(ref) - r.height()); break;
        }
    }
    return out;
}

std::vector<QRect> DistributedBounds(const std::vector<QRect>& bounds, bool horizontal) {
    std::vector<QRect> out = bounds;
    const size_t n = out.size();
    // Also keeps front() off an empty order and the division by gaps off zero.
    if (n < 3) return out;
    auto start = [&](const QRect& r) { return horizontal ? r.x() : r.y(); };
    auto extent = [&](const QRect& r) { return horizontal ? r.width() : r.height(); };
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // Equal starts keep the selection's order, so the result never depends
    // on how the sort breaks ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return start(out[a]) < start(out[b]); });
    const QRect& first = out[order.front()];
    const QRect& last = out[order.back()];
    const int span = start(last) + extent(last) - start(first);
    int occupied = 0;
    for (const QRect& r : out) occupied += extent(r);
    const int room = span - occupied;
    const int gaps = static_cast<int>(n) - 1;
    // Floor division, so that a negative room (overlapping elements) spreads
    // as evenly as a positive one.
    const int gap = room >= 0 ? room / gaps : -((-room + gaps - 1) / gaps);
    // Lies between 0 and gaps - 1: room 7 over 3 gaps gives gap 2, extra 1; room -7 gives gap -3,
    // extra 2.
    const int extra = room - gap * gaps;
    int at = start(first);
    for (size_t i = 0; i < n; ++i) {
        QRect& r = out[order[i]];
        if (horizontal) r.moveLeft(at);
        else r.moveTop(at);
        // Extents, gaps and extra pixels add up to span, so the last rectangle lands where it
        // began.
        at += extent(r) + gap + (static_cast<int>(i) < extra ? 1 : 0);
    }
    return out;
}

std::vector<QRect> SameSizeBounds(const std::vector<QRect>& bounds, bool width, int size) {
    std::vector<QRect> out = bounds;
    for (QRect& r : out) {
        if (width) r.setWidth(size);
        else r.setHeight(size);
    }
    return out;
}

} // namespace qv
