#include "canvas/nudge.h"

#include "canvas/canvas_state.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"

#include <optional>
#include <vector>

namespace qv {

namespace {

// Where one nudge puts `b`; nullopt when the keys are no row of the table.
std::optional<QRect> Nudged(QRect b, unsigned modifiers, unsigned key) {
    if (modifiers == kModControl) {
        switch (key) {
        case kKeyLeft: b.moveLeft(b.left() - 1); return b;
        case kKeyUp: b.moveTop(b.top() - 1); return b;
        case kKeyRight: b.moveLeft(b.left() + 1); return b;
        case kKeyDown: b.moveTop(b.top() + 1); return b;
        default: return std::nullopt;
        }
    }
    if (modifiers == kModShift) {
        switch (key) {
        case kKeyLeft: b.setWidth(b.width() - 1); return b;
        case kKeyUp: b.setHeight(b.height() - 1); return b;
        case kKeyRight: b.setWidth(b.width() + 1); return b;
        case kKeyDown: b.setHeight(b.height() + 1); return b;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Each selected element at the bounds `nudged` makes of its own (none: the
// keys are no row of the table), then the status strip. Only the elements
// the operator sees selected move: never a hidden one (a common element on
// the top level), nor one a step left behind. A vertical move (`towards`
// -1 up, +1 down) onto a place the page cannot write goes one pixel further.
template <typename Nudge>
bool NudgeSelection(CanvasState& state, int towards, Nudge nudged) {
    const std::vector<CanvasElement*> targets = SelectedElements(state);
    if (targets.empty()) return false;
    CanvasHost& host = targets.back()->Context().host;
    bool applied = false;
    for (CanvasElement* target : targets) {
        std::optional<QRect> b = nudged(target->Bounds());
        if (!b) break;
        applied = true;
        if (towards != 0) b = PlaceKeptWhenWritten(target->Page(), *b, towards);
        ReportFailures(host, [&] { target->SetBounds(*b); });
    }
    ShowSelectionFigures(state, host);
    return applied;
}

} // namespace

bool hotykey(CanvasState& state, unsigned modifiers, unsigned key) {
    const bool vertical = modifiers == kModControl && (key == kKeyUp || key == kKeyDown);
    return NudgeSelection(state, vertical ? (key == kKeyUp ? -1 : 1) : 0,
                          [&](const QRect& b) { return Nudged(b, modifiers, key); });
}

bool NudgeBy(CanvasState& state, QPoint step) {
    if (step.isNull()) return false;
    return NudgeSelection(state, step.y() < 0 ? -1 : (step.y() > 0 ? 1 : 0),
                          [&](const QRect& b) { return std::optional<QRect>(b.translated(step)); });
}

bool hotykey(CanvasState& state, std::uint32_t lParam) {
    return hotykey(state, lParam & 0xFFFFu, (lParam >> 16) & 0xFFFFu);
}

void imgfMouseMove(TMS& page, Qt::CursorShape windowCursor) {
    page.setCursor(windowCursor == Qt::CrossCursor ? Qt::ArrowCursor : Qt::CrossCursor);
}

} // namespace qv
