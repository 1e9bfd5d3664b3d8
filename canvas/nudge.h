#pragma once

#include <QPoint>
#include <Qt>

#include <cstdint>

namespace qv {

struct CanvasState;
class TMS;

// The hot-key modifiers and keys as the hot-key message carries them.
inline constexpr unsigned kModControl = 2;
inline constexpr unsigned kModShift = 4;
inline constexpr unsigned kKeyLeft = 0x25, kKeyUp = 0x26, kKeyRight = 0x27, kKeyDown = 0x28;

// The hot-key handler: Ctrl+arrow moves the selected elements one pixel,
// Shift+arrow makes each one pixel narrower (Left), shorter (Up), wider
// (Right) or taller (Down); only with exactly that modifier. The status
// strip then shows the selection's figures. Nothing without a live selected
// element.
// Returns whether a row of the table applied. Failures of the size handler
// go to the element's host.
bool hotykey(CanvasState& state, unsigned modifiers, unsigned key);
// The message form: modifiers in the low 16 bits, the key in the high 16.
bool hotykey(CanvasState& state, std::uint32_t lParam);

// The page's own arrow keys: the selected elements moved by `step` as the
// hot keys move them (a place the page cannot write is passed by one more
// pixel), the status strip showing their figures. False without a live
// selected element or with a null step.
bool NudgeBy(CanvasState& state, QPoint step);

// The background's cursor rule: the page shows the default arrow when the
// main window's own cursor is the cross-hair, and the cross-hair otherwise.
void imgfMouseMove(TMS& page, Qt::CursorShape windowCursor);

} // namespace qv
