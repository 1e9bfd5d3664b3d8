#include "canvas/canvas_element.h"

#include "canvas/canvas_state.h"
#include "canvas/locks.h"
#include "canvas/selection.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace qv {

std::array<HandleRect, 8> ComputeHandles(int w, int h) {
    const int w2 = w / 2, h2 = h / 2;  // C++ division rounds toward zero
    return {{
        {0, 0, 5, 5},
        {w2 - 3, 0, w2 + 2, 5},
        {w - 5, 0, w, 5},
        {w - 5, h2 - 3, w, h2 + 2},
        {w - 5, h - 5, w, h},
        {w2 - 3, h - 5, w2 + 2, h},
        {0, h - 5, 5, h},
        {0, h2 - 3, 5, h2 + 2},
    }};
}

int HitTestHandles(const std::array<HandleRect, 8>& handles, int x, int y) {
    int result = 0;
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].Contains(x, y)) result = kHitCodes[i];
    return result;
}

namespace {

bool MovesLeft(int code) { return code == HTLEFT || code == HTTOPLEFT || code == HTBOTTOMLEFT; }
bool MovesRight(int code) { return code == HTRIGHT || code == HTTOPRIGHT || code == HTBOTTOMRIGHT; }
bool MovesTop(int code) { return code == HTTOP || code == HTTOPLEFT || code == HTTOPRIGHT; }
bool MovesBottom(int code) { return code == HTBOTTOM || code == HTBOTTOMLEFT || code == HTBOTTOMRIGHT; }

Qt::CursorShape SizingCursor(int code) {
    switch (code) {
    case HTTOPLEFT: case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    case HTLEFT: case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP: case HTBOTTOM: return Qt::SizeVerCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

QRect SizedBounds(const QRect& start, int code, QPoint delta, QSize minimum) {
    int left = start.x(), top = start.y();
    int right = left + start.width(), bottom = top + start.height();  // exclusive
    if (MovesLeft(code)) left += delta.x();
    if (MovesRight(code)) right += delta.x();
    if (MovesTop(code)) top += delta.y();
    if (MovesBottom(code)) bottom += delta.y();
    const int minW = std::max(0, minimum.width()), minH = std::max(0, minimum.height());
    if (right - left < minW) {
        if (MovesLeft(code)) left = right - minW;
        else right = left + minW;
    }
    if (bottom - top < minH) {
        if (MovesTop(code)) top = bottom - minH;
        else bottom = top + minH;
    }
    return QRect(left, top, right - left, bottom - top);
}

CanvasElement::CanvasElement(TMS& page) : QWidget(&page), mPage(&page) {
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    hide();  // shown when the builder or command puts it on the page
}

CanvasContext& CanvasElement::Context() const { return mPage->Context(); }

Element CanvasElement::Record() const {
    Element record = mRecord;
    const QRect g = Bounds();
    record.bounds = {g.x(), g.y(), g.width(), g.height()};
    return record;
}

void CanvasElement::SetRecord(Element record) {
    mRecord = std::move(record);
    mRecord.bounds = {};
}

void CanvasElement::SetBounds(const QRect& bounds) {
    const QSize min = MinimumSize();
    const QRect r(bounds.x(), bounds.y(), std::max({bounds.width(), min.width(), 0}),
                  std::max({bounds.height(), min.height(), 0}));
    mInSetBounds = true;
    if (minimumSize() != min) setMinimumSize(min);
    setGeometry(r);
    mInSetBounds = false;
    if (size() != mHandledSize) RunSizeHandler();
}

void CanvasElement::Relayout() {
    RunSizeHandler();
}

void CanvasElement::RunSizeHandler() {
    mHandledSize = size();
    SizeChanged();
    mHandles = ComputeHandles(width(), height());
    update();
}

void CanvasElement::resizeEvent(QResizeEvent*) {
    if (mInSetBounds) return;
    // A size set by other means (Qt itself, a caller using resize) still
    // gets the minimum and the size handler.
    const QSize min = MinimumSize();
    if (width() < min.width() || height() < min.height())
        resize(std::max(width(), min.width()), std::max(height(), min.height()));
    if (IsSelected(Context().state, *this)) RefreshSelectionFrame(Context().state, Page());
    if (size() == mHandledSize) return;
    ReportFailures(Context().host, [&] { RunSizeHandler(); });
}

void CanvasElement::moveEvent(QMoveEvent*) {
    update();
    if (IsSelected(Context().state, *this)) RefreshSelectionFrame(Context().state, Page());
}

void CanvasElement::focusOutEvent(QFocusEvent*) { update(); }

void CanvasElement::leaveEvent(QEvent*) {
    if (!mSizingCode) setCursor(Qt::ArrowCursor);
    mHovered = false;
    update();
}

void CanvasElement::showEvent(QShowEvent*) { setAccessibleName(AccessibleText()); }

void CanvasElement::enterEvent(QEnterEvent*) {
    mHovered = true;
    update();
}

void CanvasElement::PaintHandles(QPainter& painter) const {
    if (!mPage->DrawsHandles) return;
    // Dark handles mark the selection, the element the commands act on.
    const QColor colour = IsSelected(Context().state, *this) ? QColor(Qt::black) : UnfocusedHandleColour();
    for (const HandleRect& h : mHandles)
        painter.fillRect(QRect(h.left, h.top, h.right - h.left, h.bottom - h.top), colour);
    // A small padlock in the top-right corner tells why a hovered element
    // does not follow the mouse.
    if (mHovered && IsLocked(*this)) {
        const QRect body(width() - 18, 10, 12, 9);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.drawArc(QRect(body.x() + 2, body.y() - 7, 8, 12), 0, 180 * 16);
        painter.fillRect(body, QColor(40, 40, 40));
        painter.restore();
    }
}

void CanvasElement::ShowBoundsInStatus() { Context().host.ShowElementBounds(geometry()); }

void CanvasElement::UpdateHoverCursor(QPoint p) {
    setCursor(SizingCursor(HitTest(p)));
}

bool CanvasElement::SnapsNow(const QMouseEvent& event) const {
    const CanvasState& state = Context().state;
    return (state.SnapToGuides || state.Grid.snap) && !(event.modifiers() & Qt::AltModifier);
}

const SnapLines& CanvasElement::GuidesNow() const {
    static const SnapLines kNone;
    return Context().state.SnapToGuides ? mSnapLines : kNone;
}

int CanvasElement::GridNow() const {
    const GridSetting& grid = Context().state.Grid;
    return grid.snap ? grid.spacing : 0;
}

namespace {

// The lines the moving elements may line up with: the page's, and the
// other visible elements'.
SnapLines CollectSnapLines(const TMS& page, const std::vector<const CanvasElement*>& moving) {
    std::vector<QRect> others;
    auto add = [&](const CanvasElement* e) {
        if (std::find(moving.begin(), moving.end(), e) == moving.end() && e->isVisible())
            others.push_back(e->Bounds());
    };
    for (const CanvasElement* e : page.Pictures.LiveElements()) add(e);
    for (const CanvasElement* e : page.Tables.LiveElements()) add(e);
    return SnapLinesOf(page.size(), others);
}

} // namespace

void CanvasElement::BeginMouseEdit() {
    if (mEditing) return;
    mEditing = true;
    mEditStart = geometry();
    mGroup.clear();
    mGroupStart = geometry();
    std::vector<const CanvasElement*> moving = {this};
    // A drag (not a sizing) of a multi-selection takes the others along.
    if (!mSizingCode && HasMultiSelection(Context().state) && IsSelected(Context().state, *this)) {
        for (CanvasElement* e : SelectedElements(Context().state)) {
            if (e == this) continue;
            mGroup.push_back({e, e->geometry()});
            mGroupStart = mGroupStart.united(e->geometry());
            moving.push_back(e);
        }
    }
    // The other elements stay where they are while these are dragged.
    mSnapLines = CollectSnapLines(Page(), moving);
}

void CanvasElement::DragGroup(QPoint delta, bool snaps) {
    SnapLines held;
    if (snaps) {
        const QRect united = mGroupStart.translated(delta);
        delta += MoveSnapShift(united, GuidesNow(), GridNow());
        held = HeldMoveGuides(mGroupStart.translated(delta), GuidesNow());
    }
    move(mEditStart.topLeft() + delta);
    for (const GroupMember& m : mGroup)
        if (m.element) m.element->move(m.start.topLeft() + delta);
    ShowSelectionFigures(Context().state, Context().host);
    Page().ShowGuides(held);
}

void CanvasElement::EndGroupDrag() {
    const int towards = geometry().top() < mEditStart.top() ? -1 : 1;
    std::vector<ElementMove> moves;
    bool moved = false;
    auto settle = [&](CanvasElement& e, const QRect& start) {
        const QRect after = PlaceKeptWhenWritten(Page(), e.geometry(), towards);
        if (after != e.geometry()) e.move(after.topLeft());
        moves.push_back({&e, start, after});
        moved = moved || after != start;
    };
    settle(*this, mEditStart);
    for (const GroupMember& m : mGroup)
        if (m.element) settle(*m.element, m.start);
    mGroup.clear();
    ShowSelectionFigures(Context().state, Context().host);
    if (!moved) return;
    ReportFailures(Context().host, [&] { Context().host.ElementsDragFinished(moves); });
}

void CanvasElement::EndMouseEdit() {
    if (!mEditing) return;
    mEditing = false;
    Page().ShowGuides({});
    if (!mGroup.empty()) return EndGroupDrag();
    const QRect before = mEditStart;
    // A drag that ends on a place the page cannot write (an ordering page's
    // screen edge) ends one pixel further on in the drag's direction.
    const QRect after = PlaceKeptWhenWritten(Page(), geometry(), geometry().top() < before.top() ? -1 : 1);
    if (after != geometry()) {
        move(after.topLeft());
        ShowBoundsInStatus();
    }
    if (before == after) return;
    ReportFailures(Context().host, [&] { Context().host.ElementDragFinished(*this, before, after); });
}

void CanvasElement::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        mRightPressed = true;
        mRightPressBounds = geometry();
    }
    if (IsLocked(*this)) {
        // A click goes through a locked element onto the page (which clears
        // the selection, or keeps it with Shift or Ctrl, and may start a
        // rubber band there); the right button still opens the page's menu,
        // over the selection that Tab may have brought to it.
        if (event->button() != Qt::RightButton) {
            mPassedToPage = true;
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    if (int code = HitTest(p)) {
        // A handle: only the left button sizes, as on a window border; the
        // element's own mouse handling does not run.
        if (event->button() == Qt::LeftButton) {
            mSizingCode = code;
            mSizingStart = geometry();
            mSizingPageStart = mapToParent(p);
            BeginMouseEdit();
            SizingStarted();
        }
        event->accept();
        return;
    }
    CanvasState& state = Context().state;
    if (event->button() == Qt::LeftButton && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        // Shift or Ctrl+click picks or drops the element and moves nothing.
        if (Pickable(*this)) ReportFailures(Context().host, [&] { ToggleSelected(state, Context().host, *this); });
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    Dragging = true;
    DownX = p.x();
    DownY = p.y();
    // A press on a member of a multi-selection keeps the selection (the
    // drag takes them all) and makes this one its primary.
    std::vector<CanvasElement*> group;
    if (HasMultiSelection(state) && IsSelected(state, *this)) {
        for (CanvasElement* e : SelectedElements(state))
            if (e != this) group.push_back(e);
        group.push_back(this);
    }
    if (!mSizingCode) BeginMouseEdit();
    ReportFailures(Context().host, [&] {
        if (group.empty()) MouseDownRules();
        else SelectElements(state, Context().host, group);
    });
    update();
    event->accept();
}

void CanvasElement::mouseMoveEvent(QMouseEvent* event) {
    if (mPassedToPage) return event->ignore();
    const QPoint p = event->position().toPoint();
    if (mSizingCode) {
        QPoint delta = mapToParent(p) - mSizingPageStart;
        const QSize min = MinimumSize();
        SnapLines held;
        if (SnapsNow(*event)) {
            // Only the edges the handle moves snap; the others stay put.
            const unsigned edges = SizingEdges(mSizingCode);
            const SnapLines& guides = GuidesNow();
            delta += SnapShift(SizedBounds(mSizingStart, mSizingCode, delta, min), edges, guides, GridNow());
            held = HeldAlignments(SizedBounds(mSizingStart, mSizingCode, delta, min), edges, guides);
        }
        ReportFailures(Context().host, [&] {
            SetBounds(SizedBounds(mSizingStart, mSizingCode, delta, min));
            // The operator watches the size in the status strip while sizing.
            ShowBoundsInStatus();
        });
        Page().ShowGuides(held);
        return;
    }
    if (!Dragging) {
        UpdateHoverCursor(p);
        return;
    }
    // Where the mouse alone puts the element; snapping starts from there at
    // every step, so an alignment lets go as soon as the mouse leaves its
    // reach.
    QRect r(x() + p.x() - DownX, y() + p.y() - DownY, width(), height());
    if (!mGroup.empty()) return DragGroup(r.topLeft() - mEditStart.topLeft(), SnapsNow(*event));
    SnapLines held;
    if (SnapsNow(*event)) {
        const SnapLines& guides = GuidesNow();
        r.translate(MoveSnapShift(r, guides, GridNow()));
        held = HeldMoveGuides(r, guides);
    }
    move(r.topLeft());
    update();
    ShowBoundsInStatus();
    Page().ShowGuides(held);
}

void CanvasElement::mouseReleaseEvent(QMouseEvent* event) {
    if (mPassedToPage && event->buttons() == Qt::NoButton) {
        mPassedToPage = false;
        return event->ignore();
    }
    if (mSizingCode && event->button() == Qt::LeftButton) {
        mSizingCode = 0;
        SizingEnded();
    }
    Dragging = false;
    if (!mSizingCode) EndMouseEdit();
    event->accept();
    // A right click that moved nothing asks for the page's menu.
    if (event->button() == Qt::RightButton && std::exchange(mRightPressed, false) &&
        geometry() == mRightPressBounds) {
        ReportFailures(Context().host, [&] { Context().host.PageMenuRequested(event->globalPosition().toPoint()); });
    }
}

} // namespace qv
