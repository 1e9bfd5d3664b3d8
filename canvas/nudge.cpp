#include "canvas/nudge.h"

#include "canvas/editor_state.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"

namespace qv {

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
    CanvasHost& host = target->Context().host;
    if (applied) ReportFailures(host, [&] { target->SetBounds(b); });
    host.ShowElementBounds(target->Bounds());
    return applied;
}

bool hotykey(EditorState& state, std::uint32_t lParam) {
    return hotykey(state, lParam & 0xFFFFu, (lParam >> 16) & 0xFFFFu);
}

void imgfMouseMove(TMS& page, Qt::CursorShape windowCursor) {
    page.setCursor(windowCursor == Qt::CrossCursor ? Qt::ArrowCursor : Qt::CrossCursor);
}

} // namespace qv
