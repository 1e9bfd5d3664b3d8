#pragma once

#include "canvas/document/page.h"
#include "canvas/snapping.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <vector>

namespace qv {

class TMS;
struct CanvasContext;

// A handle rectangle in element coordinates; right and bottom are exclusive.
struct HandleRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return left <= x && x < right && top <= y && y < bottom; }
    friend bool operator==(const HandleRect&, const HandleRect&) = default;
};

// The eight handles of an element of size w x h: top-left, top, top-right,
// right, bottom-right, bottom, bottom-left, left (w/2 and h/2 rounded toward
// zero).
std::array<HandleRect, 8> ComputeHandles(int w, int h);

// The sizing codes answered for the handles, in handle order.
inline constexpr std::array<int, 8> kHitCodes = {13, 12, 14, 11, 17, 15, 16, 10};

// 0 when (x, y) is in no handle, else the code of the last handle holding it.
int HitTestHandles(const std::array<HandleRect, 8>& handles, int x, int y);

// The bounds a sizing drag of handle `code` gives when the mouse moved by
// `delta` from where the drag began on `start`: only the edges the handle
// names move; a size below `minimum` is raised by moving the dragged edge
// back, so the opposite edges stay where they are.
QRect SizedBounds(const QRect& start, int code, QPoint delta, QSize minimum);

// What the picture and table elements share: the handles and their hit test,
// dragging with any mouse button, the sizing drag on a handle (left button),
// and the one road that every change of size takes to the size handler.
class CanvasElement : public QWidget {
    Q_OBJECT
public:
    explicit CanvasElement(TMS& page);

    TMS& Page() const { return *mPage; }
    CanvasContext& Context() const;

    // Every change of bounds comes here (builders, commands, hot keys, the
    // sizing drag): the minimum size is applied, the element moves, and when
    // the size changed the size handler runs (captions or rows rebuilt,
    // handles recomputed, repaint). Throws what the size handler throws; the
    // new bounds stay applied all the same.
    void SetBounds(const QRect& bounds);
    void SetBounds(int left, int top, int width, int height) { SetBounds(QRect(left, top, width, height)); }
    QRect Bounds() const { return geometry(); }

    // The element's record: what its record line holds, with the bounds the
    // element has now (the geometry is their one home; no copy is kept).
    Element Record() const;
    // The whole record at once (builders, paste). Its bounds are not taken:
    // SetBounds places the element once its caption or rows are made.
    void SetRecord(Element record);

    // The smallest size this element accepts (0 x 0: none).
    virtual QSize MinimumSize() const = 0;

    // Hit test in element coordinates: a handle's code, or 0 for the client
    // area.
    int HitTest(QPoint p) const { return HitTestHandles(mHandles, p.x(), p.y()); }
    const std::array<HandleRect, 8>& Handles() const { return mHandles; }
    const std::array<int, 8>& HitCodes() const { return kHitCodes; }

    bool Dragging = false;
    int DownX = 0, DownY = 0;
    int Removed = 0;  // 0 while the element lives, -1 once deleted

    // Runs the size handler again for the current size (e.g. after a font
    // change); throws like SetBounds.
    void Relayout();

    // Selects the element as a click on it does (selection, status strip,
    // toolbar), without moving it.
    void Select() { MouseDownRules(); }

protected:
    // The element's own part of the size handler (caption or row texts);
    // called after the handles were recomputed, before the repaint. May throw.
    virtual void SizeChanged() = 0;
    // Selection, status strip and toolbar rules of a mouse-down.
    virtual void MouseDownRules() = 0;
    // What the element is called for assistive tools (set when it shows).
    virtual QString AccessibleText() const = 0;
    // Handle colour while the element has no keyboard focus.
    virtual QColor UnfocusedHandleColour() const = 0;
    // A sizing drag on a handle begins and ends.
    virtual void SizingStarted() {}
    virtual void SizingEnded() {}

    void PaintHandles(QPainter& painter) const;

    // The record's fields for the element's own rules and setters; its
    // bounds stay unset (Bounds() holds them).
    const Element& RecordFields() const { return mRecord; }
    Element& RecordFields() { return mRecord; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RunSizeHandler();
    void ShowBoundsInStatus();
    void UpdateHoverCursor(QPoint p);
    // Snapping holds for this step: switched on and Alt not held.
    bool SnapsNow(const QMouseEvent& event) const;
    // What a snapping step lines up with: the guides while they are switched
    // on (none otherwise), and the grid's spacing while it snaps (else 0).
    const SnapLines& GuidesNow() const;
    int GridNow() const;
    void BeginMouseEdit();
    void EndMouseEdit();
    // A drag of a multi-selection: every member moves by `delta` from where
    // the drag began, the group snapping as one rectangle.
    void DragGroup(QPoint delta, bool snaps);
    void EndGroupDrag();

    TMS* mPage;
    Element mRecord;
    std::array<HandleRect, 8> mHandles{};
    QSize mHandledSize{-1, -1};
    bool mInSetBounds = false;
    int mSizingCode = 0;      // handle being dragged, 0 when none
    QRect mSizingStart;
    // Where the sizing press was, in page pixels (the page may be shown scaled).
    QPoint mSizingPageStart;
    bool mEditing = false;     // a drag or sizing drag is under way
    QRect mEditStart;          // the bounds when it began
    bool mRightPressed = false;  // the right button went down on the element
    QRect mRightPressBounds;     // the bounds then
    SnapLines mSnapLines;      // what it may line up with
    // The other members of a multi-selection dragged with it, with their
    // bounds when the drag began, and the bounds of the whole group then.
    struct GroupMember {
        QPointer<CanvasElement> element;
        QRect start;
    };
    std::vector<GroupMember> mGroup;
    QRect mGroupStart;
    bool mHovered = false;     // the mouse is over it: a lock shows
    bool mPassedToPage = false;  // a press on it while locked went on to the page
};

} // namespace qv
