/*
 * Finds the small shift that brings a moved or sized rectangle onto a nearby line, an equal gap or
 * a grid, and the guides to show where it lies. SnapLinesOf comes first and gathers the lines and
 * boxes; the searches rely on its lines being sorted. Each axis is settled on its own: candidates
 * are offered to an AxisSnap, guides come before the grid, and gaps along y are found by the x
 * code on transposed rectangles. The rest loads and stores the switch and the grid through
 * QSettings.
 */
#include "canvas/snapping.h"

#include "canvas/editor_settings.h"
#include "canvas/canvas_state.h"

#include <QSettings>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qv {

namespace {

const char* const kSnapKey = "canvas/snapToGuides";
const char* const kGridShownKey = "canvas/gridShown";
const char* const kGridSnapKey = "canvas/gridSnap";
const char* const kGridSpacingKey = "canvas/gridSpacing";

// Right and bottom are x + width and y + height, not QRect::right(), which is one less. A
// rectangle at x 10 of width 50 gives 10, 35 and 60; XEdges and YEdges use the same sums, so
// aligned edges match exactly.
void AddLinesOf(const QRect& r, SnapLines& lines) {
    lines.xs.insert(lines.xs.end(), {r.x(), r.x() + r.width() / 2, r.x() + r.width()});
    lines.ys.insert(lines.ys.end(), {r.y(), r.y() + r.height() / 2, r.y() + r.height()});
}

void SortUnique(std::vector<int>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The edges of one axis with their flags: left/centre/right or top/middle/bottom.
struct AxisEdges {
    std::array<int, 3> at;
    std::array<unsigned, 3> flag;
};
AxisEdges XEdges(const QRect& r) {
    return {{r.x(), r.x() + r.width() / 2, r.x() + r.width()}, {kSnapLeft, kSnapCentre, kSnapRight}};
}
AxisEdges YEdges(const QRect& r) {
    return {{r.y(), r.y() + r.height() / 2, r.y() + r.height()}, {kSnapTop, kSnapMiddle, kSnapBottom}};
}

// The line nearest to `value` among sorted `lines`.
const int* Nearest(const std::vector<int>& lines, int value) {
    // lower_bound gives the first line at or past `value`, so the nearest is that one or the one
    // before it. A tie goes to the lower: among 0, 100 and 200, 150 gives 100. The pointer is into
    // `lines`, and null when there are none.
    auto it = std::lower_bound(lines.begin(), lines.end(), value);
    const int* best = nullptr;
    if (it != lines.end()) best = &*it;
    if (it != lines.begin() && (!best || value - *(it - 1) <= *best - value)) best = &*(it - 1);
    return best;
}

// The nearest shift within reach on one axis, and how far it is; none when
// nothing is within kSnapDistance.
struct AxisSnap {
    int shift = 0;
    // Starts one past the reach, so a shift of 6 is taken and one of 7 is not; of equal distances
    // the first offered stays.
    int distance = kSnapDistance + 1;
    bool Found() const { return distance <= kSnapDistance; }
    void Offer(int candidate) {
        if (std::abs(candidate) < distance) {
            distance = std::abs(candidate);
            shift = candidate;
        }
    }
};

AxisSnap EdgeSnap(const AxisEdges& e, unsigned edges, const std::vector<int>& lines) {
    AxisSnap snap;
    for (size_t i = 0; i < e.at.size(); ++i) {
        if (!(edges & e.flag[i])) continue;
        if (const int* line = Nearest(lines, e.at[i])) snap.Offer(*line - e.at[i]);
    }
    return snap;
}

// The nearest line of a grid, by rounding half away from the origin's side.
int NearestGridLine(int value, int spacing) {
    const int below = value - ((value % spacing) + spacing) % spacing;
    return value - below <= below + spacing - value ? below : below + spacing;
}

AxisSnap GridSnap(const AxisEdges& e, unsigned edges, int spacing) {
    AxisSnap snap;
    // Also keeps a zero spacing from reaching the modulo in NearestGridLine.
    if (spacing <= 0) return snap;
    for (size_t i = 0; i < e.at.size(); ++i)
        if (edges & e.flag[i]) snap.Offer(NearestGridLine(e.at[i], spacing) - e.at[i]);
    return snap;
}

// An axis's shift: the guides' within reach, else the grid's, else none.
int WithGrid(const AxisSnap& guide, const AxisSnap& grid) {
    // A shift of 0 counts as found, so an element already lying on a guide is not pulled off it by
    // the grid.
    if (guide.Found()) return guide.shift;
    return grid.Found() ? grid.shift : 0;
}

void AxisHeld(const AxisEdges& e, unsigned edges, const std::vector<int>& lines, std::vector<int>& out) {
    for (size_t i = 0; i < e.at.size(); ++i)
        if ((edges & e.flag[i]) && std::binary_search(lines.begin(), lines.end(), e.at[i])) out.push_back(e.at[i]);
    SortUnique(out);
}

// Equal gaps along x; the other axis is worked out on transposed
// rectangles. Right edges are exclusive.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }
QRect Transposed(const QRect& r) { return QRect(r.y(), r.x(), r.height(), r.width()); }
QLine Transposed(const QLine& l) { return QLine(l.y1(), l.x1(), l.y2(), l.x2()); }

// Strict on both sides, so boxes that merely touch, rows 0 to 10 and 10 to 20, do not share a row.
bool SameRow(const QRect& a, const QRect& b) { return a.y() < Bottom(b) && b.y() < Bottom(a); }

// A horizontal gap from `left`'s right edge to `right`'s left edge, drawn in
// the middle of the rows they share.
SpacingMark GapMark(const QRect& left, const QRect& right) {
    const int top = std::max(left.y(), right.y()), bottom = std::min(Bottom(left), Bottom(right));
    const int y = (top + bottom) / 2;
    return {QLine(Right(left), y, right.x(), y), right.x() - Right(left)};
}

// The neighbours of `r` in its row: the nearest one ending left of it and the
// one before that, the nearest one starting right of it and the one after.
struct RowNeighbours {
    const QRect *left = nullptr, *beforeLeft = nullptr, *right = nullptr, *afterRight = nullptr;
};

RowNeighbours NeighboursOf(const QRect& r, const std::vector<QRect>& boxes) {
    RowNeighbours n;
    // Within reach of the snap the neighbour may still overlap a little.
    for (const QRect& b : boxes) {
        if (!SameRow(r, b) || b == r) continue;
        if (Right(b) <= r.x() + kSnapDistance && (!n.left || Right(b) > Right(*n.left))) n.left = &b;
        if (b.x() >= Right(r) - kSnapDistance && (!n.right || b.x() < n.right->x())) n.right = &b;
    }
    for (const QRect& b : boxes) {
        if (!SameRow(r, b)) continue;
        // The box before must end at or ahead of `left`'s own left edge, so the gap between the
        // two is not negative. This takes a second pass because `left` is settled only after the
        // first.
        if (n.left && &b != n.left && Right(b) <= n.left->x() && (!n.beforeLeft || Right(b) > Right(*n.beforeLeft)))
            n.beforeLeft = &b;
        if (n.right && &b != n.right && b.x() >= Right(*n.right) && (!n.afterRight || b.x() < n.afterRight->x()))
            n.afterRight = &b;
    }
    return n;
}

// The left edges that give `r` an equal gap, each with the marks it shows.
template <typename F>
void EqualGapPlaces(const QRect& r, const std::vector<QRect>& boxes, F&& offer) {
    const RowNeighbours n = NeighboursOf(r, boxes);
    auto at = [&](int x) { return r.translated(x - r.x(), 0); };
    if (n.left && n.right) {
        // With left ending at 100, right starting at 200 and a width of 40, x is 130 and both gaps
        // 30; with right at 201 the right gap is 31. The check below drops the place when `r` is
        // wider than the space.
        const int x = (Right(*n.left) + n.right->x() - r.width()) / 2;
        if (x >= Right(*n.left)) offer(x, std::vector{GapMark(*n.left, at(x)), GapMark(at(x), *n.right)});
    }
    if (n.left && n.beforeLeft) {
        // Repeats the gap already there: with beforeLeft ending at 50 and left spanning 80 to 120,
        // the gap is 30 and x is 150.
        const int x = Right(*n.left) + (n.left->x() - Right(*n.beforeLeft));
        offer(x, std::vector{GapMark(*n.beforeLeft, *n.left), GapMark(*n.left, at(x))});
    }
    if (n.right && n.afterRight) {
        // With right spanning 200 to 240, afterRight starting at 260 and a width of 40, the gap is
        // 20 and x is 140.
        const int x = n.right->x() - (n.afterRight->x() - Right(*n.right)) - r.width();
        offer(x, std::vector{GapMark(at(x), *n.right), GapMark(*n.right, *n.afterRight)});
    }
}

AxisSnap GapSnap(const QRect& r, const std::vector<QRect>& boxes) {
    AxisSnap snap;
    EqualGapPlaces(r, boxes, [&](int x, const std::vector<SpacingMark>&) { snap.Offer(x - r.x()); });
    return snap;
}

void HeldGaps(const QRect& r, const std::vector<QRect>& boxes, std::vector<SpacingMark>& out) {
    EqualGapPlaces(r, boxes, [&](int x, const std::vector<SpacingMark>& marks) {
        // Exact equality: a gap is shown where `r` lies on the place itself, not while it is
        // merely near.
        if (x == r.x()) out.insert(out.end(), marks.begin(), marks.end());
    });
}

std::vector<QRect> TransposedAll(const std::vector<QRect>& boxes) {
    std::vector<QRect> out;
    out.reserve(boxes.size());
    for (const QRect& b : boxes) out.push_back(Transposed(b));
    return out;
}

// On equal distances the edge line wins. When neither was found, the result is not found either,
// and WithGrid turns to the grid.
const AxisSnap& Nearer(const AxisSnap& edge, const AxisSnap& gap) {
    return gap.distance < edge.distance ? gap : edge;
}

} // namespace

QPoint MoveSnapShift(const QRect& r, const SnapLines& lines, int gridSpacing) {
    const AxisSnap ex = EdgeSnap(XEdges(r), kSnapAllEdges, lines.xs);
    const AxisSnap ey = EdgeSnap(YEdges(r), kSnapAllEdges, lines.ys);
    const AxisSnap gx = GapSnap(r, lines.boxes);
    const AxisSnap gy = GapSnap(Transposed(r), TransposedAll(lines.boxes));
    return {WithGrid(Nearer(ex, gx), GridSnap(XEdges(r), kSnapAllEdges, gridSpacing)),
            WithGrid(Nearer(ey, gy), GridSnap(YEdges(r), kSnapAllEdges, gridSpacing))};
}

SnapLines HeldMoveGuides(const QRect& r, const SnapLines& lines) {
    SnapLines held = HeldAlignments(r, kSnapAllEdges, lines);
    HeldGaps(r, lines.boxes, held.spacings);
    std::vector<SpacingMark> vertical;
    HeldGaps(Transposed(r), TransposedAll(lines.boxes), vertical);
    // The marks were worked out on transposed boxes, so their lines are turned back to page
    // coordinates; the length stays as it is.
    for (const SpacingMark& m : vertical) held.spacings.push_back({Transposed(m.gap), m.spacing});
    return held;
}

SnapLines SnapLinesOf(QSize page, const std::vector<QRect>& others) {
    SnapLines lines;
    AddLinesOf(QRect(QPoint(0, 0), page), lines);
    for (const QRect& r : others) AddLinesOf(r, lines);
    lines.boxes = others;
    SortUnique(lines.xs);
    SortUnique(lines.ys);
    return lines;
}

QPoint SnapShift(const QRect& r, unsigned edges, const SnapLines& lines) { return SnapShift(r, edges, lines, 0); }

QPoint SnapShift(const QRect& r, unsigned edges, const SnapLines& lines, int gridSpacing) {
    // Edges not named are skipped, so an axis without a named edge gets 0: for kSnapLeft alone the
    // y shift is 0, grid or not.
    return {WithGrid(EdgeSnap(XEdges(r), edges, lines.xs), GridSnap(XEdges(r), edges, gridSpacing)),
            WithGrid(EdgeSnap(YEdges(r), edges, lines.ys), GridSnap(YEdges(r), edges, gridSpacing))};
}

SnapLines HeldAlignments(const QRect& r, unsigned edges, const SnapLines& lines) {
    SnapLines held;
    AxisHeld(XEdges(r), edges, lines.xs, held.xs);
    AxisHeld(YEdges(r), edges, lines.ys, held.ys);
    return held;
}

unsigned SizingEdges(int code) {
    switch (code) {
    case HTLEFT: return kSnapLeft;
    case HTRIGHT: return kSnapRight;
    case HTTOP: return kSnapTop;
    case HTBOTTOM: return kSnapBottom;
    case HTTOPLEFT: return kSnapTop | kSnapLeft;
    case HTTOPRIGHT: return kSnapTop | kSnapRight;
    case HTBOTTOMLEFT: return kSnapBottom | kSnapLeft;
    case HTBOTTOMRIGHT: return kSnapBottom | kSnapRight;
    // No edges, so SnapShift gives no shift for a code that is not a sizing handle's.
    default: return 0;
    }
}

bool LoadSnapToGuides() {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    return settings.value(kSnapKey, true).toBool();
}

void SetSnapToGuides(CanvasState& state, bool on) {
    state.SnapToGuides = on;
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue(kSnapKey, on);
}

GridSetting LoadGrid() {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    GridSetting grid;
    grid.shown = settings.value(kGridShownKey, false).toBool();
    grid.snap = settings.value(kGridSnapKey, false).toBool();
    // Only the two spacings the editor offers.
    if (settings.value(kGridSpacingKey, GridSetting::kFine).toInt() == GridSetting::kCoarse)
        grid.spacing = GridSetting::kCoarse;
    // Any stored number other than kCoarse leaves the spacing that GridSetting starts with.
    return grid;
}

void SetGrid(CanvasState& state, const GridSetting& grid) {
    state.Grid = grid;
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue(kGridShownKey, grid.shown);
    settings.setValue(kGridSnapKey, grid.snap);
    settings.setValue(kGridSpacingKey, grid.spacing);
}

} // namespace qv
