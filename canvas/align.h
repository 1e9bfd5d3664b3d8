#pragma once

#include <QRect>

#include <vector>

namespace qv {

// Where align, distribute and same-size put a selection's elements: each
// takes the bounds of its elements in selection order and gives the new
// bounds in the same order. Right and bottom are exclusive (x + width), the
// centre x + width / 2 and the middle y + height / 2, as the snapping rules
// count them.

enum class AlignEdge { Left, Centre, Right, Top, Middle, Bottom };

// Each rectangle moved so that its `edge` lies on that edge of `reference`
// (the selection's bounds, or the device's screen for a single element).
std::vector<QRect> AlignedBounds(const std::vector<QRect>& bounds, AlignEdge edge, const QRect& reference);

// Equal gaps along `horizontal` (else vertical): the first and the last
// rectangle (by left, or top, edge) stay; the others keep their order and
// size and are placed so that the room between neighbours is the same, a
// pixel more in the first gaps where it does not divide evenly. Fewer than
// three rectangles stay where they are.
std::vector<QRect> DistributedBounds(const std::vector<QRect>& bounds, bool horizontal);

// Every rectangle `size` wide (`width`) or high, its left or top edge kept.
std::vector<QRect> SameSizeBounds(const std::vector<QRect>& bounds, bool width, int size);

// The device's screen on the page: 1024 x 768 below the category band.
QRect DeviceScreenOnPage();

} // namespace qv
