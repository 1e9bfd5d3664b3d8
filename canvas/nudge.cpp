#include "canvas/nudge.h"

#include "canvas/editor_state.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"

namespace qv {

namespace {

CanvasElement* Target(EditorState& state) {
    CanvasElement* target = nullptr;
    if (state.SelectedKind == SelectionKind::Picture) target = state.SelectedPicture.data();
    else if (state.SelectedKind == SelectionKind::Table) target = state.SelectedTable.data();
    if (target && target->Removed != 0) return nullptr;
    // A hidden element (a common element on the top level) is not the
    // operator's to move: nobody would see it go.
    if (target && target->isHidden()) return nullptr;
    return target;
}

} // namespace

bool hotykey(EditorState& state, unsigned modifiers, unsigned key) {
    CanvasElement* target = Target(state);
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
