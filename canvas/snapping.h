#pragma once

#include "canvas/editor_values.h"

#include <QRect>

#include <vector>

class QSettings;

namespace qv {

struct EditorState;

// How near, in screen pixels, an edge must come to a line before it snaps.
inline constexpr int kSnapDistance = 6;

// The lines a dragged or sized element lines up with, in page coordinates,
// sorted and without repeats: the page's edges and centre lines, and the
// left, centre and right (xs) and top, middle and bottom (ys) of the other
// visible elements.
struct SnapLines {
    std::vector<int> xs, ys;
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

// The sizing codes of an element's handles.
enum HitCode { HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14,
               HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17 };

// The edges a sizing handle moves.
unsigned SizingEdges(int hitCode);

// The switch, remembered between starts in the editor's settings
// ("QVEdit/QVEdit"; on unless switched off).
bool LoadSnapToGuides();
void SetSnapToGuides(EditorState& state, bool on);
// The grid, remembered the same way (off, 8 pixels, unless changed).
GridSetting LoadGrid();
void SetGrid(EditorState& state, const GridSetting& grid);

} // namespace qv
