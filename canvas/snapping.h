#pragma once

#include "canvas/editor_values.h"

#include <QLine>
#include <QRect>

#include <vector>

class QSettings;

namespace qv {

struct CanvasState;

// How near, in screen pixels, an edge must come to a line before it snaps.
inline constexpr int kSnapDistance = 6;

// The lines a dragged or sized element lines up with, in page coordinates,
// sorted and without repeats: the page's edges and centre lines, and the
// left, centre and right (xs) and top, middle and bottom (ys) of the other
// visible elements.
// The other elements' rectangles (`boxes`) are kept too, for the equal
// gaps; the `spacings` of a drag's held guides are the equal gaps it shows.
struct SpacingMark {
    QLine gap;    // across the gap, page coordinates, from one element's edge to the next one's
    int spacing;  // its length, drawn beside it
    friend bool operator==(const SpacingMark&, const SpacingMark&) = default;
};
struct SnapLines {
    std::vector<int> xs, ys;
    std::vector<QRect> boxes;
    std::vector<SpacingMark> spacings;
};
SnapLines SnapLinesOf(QSize page, const std::vector<QRect>& others);

// The edges of a rectangle that take part: a move uses all six, a sizing
// drag the edges its handle moves. Right and bottom are exclusive (x + width),
// centre and middle x + width / 2 and y + height / 2.
enum SnapEdge : unsigned {
    kSnapLeft = 1, kSnapCentre = 2, kSnapRight = 4,
    kSnapTop = 8, kSnapMiddle = 16, kSnapBottom = 32,
    kSnapAllEdges = 63,
};

// The shift on each axis that puts the nearest of the named edges of `r` on a
// line no farther than kSnapDistance; 0 on an axis with no line that near.
QPoint SnapShift(const QRect& r, unsigned edges, const SnapLines& lines);
// The same, and on an axis with no such line the shift that puts the
// nearest of the edges on a line of a grid of `gridSpacing` pixels (0: no
// grid) no farther than kSnapDistance.
QPoint SnapShift(const QRect& r, unsigned edges, const SnapLines& lines, int gridSpacing);

// The lines one of the named edges of `r` lies on: the alignments to show.
SnapLines HeldAlignments(const QRect& r, unsigned edges, const SnapLines& lines);

// A drag's snap: on each axis the nearer of the edge lines and the equal
// gaps (the gap to a neighbour in the same row or column as wide as the
// gap beside it, or the gaps on both sides of the element equal), when one
// is no farther than kSnapDistance.
// On an axis where neither is, the nearest line of a grid of `gridSpacing`
// pixels (0: no grid) within the same reach.
QPoint MoveSnapShift(const QRect& r, const SnapLines& lines, int gridSpacing = 0);
// What a dragged element at `r` shows: the edge lines it lies on and the
// equal gaps that hold, each marked with its spacing.
SnapLines HeldMoveGuides(const QRect& r, const SnapLines& lines);

// The sizing codes of an element's handles.
enum HitCode { HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14,
               HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17 };

// The edges a sizing handle moves.
unsigned SizingEdges(int hitCode);

// The switch, remembered between starts in the editor's settings
// ("QVEdit/QVEdit"; on unless switched off).
bool LoadSnapToGuides();
void SetSnapToGuides(CanvasState& state, bool on);
// The grid, remembered the same way (off, 8 pixels, unless changed).
GridSetting LoadGrid();
void SetGrid(CanvasState& state, const GridSetting& grid);

} // namespace qv
