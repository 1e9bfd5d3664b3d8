#include "canvas/nudge.h"

#include "canvas/editor_state.h"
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

} // namespace

bool hotykey(EditorState& state, unsigned modifiers, unsigned key) {
    // Only the elements the operator sees selected move: never a hidden one
    // (a common element on the top level), nor one a step left behind.
    const std::vector<CanvasElement*> targets = SelectedElements(state);
    if (targets.empty()) return false;
    CanvasHost& host = targets.back()->Context().host;
    bool applied = false;
    for (CanvasElement* target : targets) {
        std::optional<QRect> b = Nudged(target->Bounds(), modifiers, key);
        if (!b) break;
        applied = true;
        // A move onto a place the page cannot write goes one pixel further on.
        if (modifiers == kModControl && (key == kKeyUp || key == kKeyDown))
            b = PlaceKeptWhenWritten(target->Page(), *b, key == kKeyUp ? -1 : 1);
        ReportFailures(host, [&] { target->SetBounds(*b); });
    }
    ShowSelectionFigures(state, host);
    return applied;
}

bool hotykey(EditorState& state, std::uint32_t lParam) {
    return hotykey(state, lParam & 0xFFFFu, (lParam >> 16) & 0xFFFFu);
}

void imgfMouseMove(TMS& page, Qt::CursorShape windowCursor) {
    page.setCursor(windowCursor == Qt::CrossCursor ? Qt::ArrowCursor : Qt::CrossCursor);
}

} // namespace qv
