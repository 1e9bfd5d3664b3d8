#include "canvas/nudge.h"

#include "canvas/editor_state.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"

#include <optional>

namespace qv {

namespace {

// The new bounds (none: the key applied no row), then the status strip.
void ApplyNudge(CanvasElement& target, const std::optional<QRect>& bounds) {
    CanvasHost& host = target.Context().host;
    if (bounds) ReportFailures(host, [&] { target.SetBounds(*bounds); });
    host.ShowElementBounds(target.Bounds());
}

} // namespace

bool hotykey(EditorState& state, unsigned modifiers, unsigned key) {
    // Only the element the operator sees selected moves: never a hidden one
    // (a common element on the top level), nor one a step left behind.
    CanvasElement* target = SelectedElement(state);
    if (!target) return false;
    QRect b = target->Bounds();
    bool applied = true;
    if (modifiers == kModControl) {
        switch (key) {
        case kKeyLeft: b.moveLeft(b.left() - 1); break;
        case kKeyUp: b.moveTop(b.top() - 1); break;
        case kKeyRight: b.moveLeft(b.left() + 1); break;
        case kKeyDown: b.moveTop(b.top() + 1); break;
        default: applied = false;
        }
    } else if (modifiers == kModShift) {
        switch (key) {
        case kKeyLeft: b.setWidth(b.width() - 1); break;
        case kKeyUp: b.setHeight(b.height() - 1); break;
        case kKeyRight: b.setWidth(b.width() + 1); break;
        case kKeyDown: b.setHeight(b.height() + 1); break;
        default: applied = false;
        }
    } else {
        applied = false;
    }
    // A move onto a place the page cannot write goes one pixel further on.
    if (applied && modifiers == kModControl && (key == kKeyUp || key == kKeyDown))
        b = PlaceKeptWhenWritten(target->Page(), b, key == kKeyUp ? -1 : 1);
    ApplyNudge(*target, applied ? std::optional<QRect>(b) : std::nullopt);
    return applied;
}

bool NudgeBy(EditorState& state, QPoint step) {
    CanvasElement* target = SelectedElement(state);
    if (!target || step.isNull()) return false;
    QRect b = target->Bounds().translated(step);
    if (step.y() != 0) b = PlaceKeptWhenWritten(target->Page(), b, step.y() < 0 ? -1 : 1);
    ApplyNudge(*target, b);
    return true;
}

bool hotykey(EditorState& state, std::uint32_t lParam) {
    return hotykey(state, lParam & 0xFFFFu, (lParam >> 16) & 0xFFFFu);
}

void imgfMouseMove(TMS& page, Qt::CursorShape windowCursor) {
    page.setCursor(windowCursor == Qt::CrossCursor ? Qt::ArrowCursor : Qt::CrossCursor);
}

} // namespace qv
