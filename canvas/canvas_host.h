#pragma once

#include <QRect>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace qv {

struct CanvasState;
class CanvasElement;
class Prompt;

// The main window's toolbar controls that the editor switches on and off
// (canvas/toolbar_states.h says when).
enum class CanvasControl {
    SetBackground,     // Button2 "设为背景"
    DeletePicture,     // Button3 "删除图片"
    NextPage,          // Button5 "下一级" / "下一页"
    PreviousPage,      // Button6 "上一级" / "上一页"
    DeleteTable,       // Button12 "删除菜品列表"
    ThumbSwitch,       // Button16 "不显示" / "显示"
    DeleteBackground,  // BtnDelBackImg "删除背景"
    AddPicture,        // btnAddImage "添加图片"
    AddTable,          // Button11 "添加菜品列表"
    AddAdmin,          // Button8 "添加管理员"
    Save,              // Button1 "保存 "
};

// The status strip's figures of a multi-selection: each one the selected
// elements share, nothing where they differ.
struct StatusFigures {
    std::optional<int> x, y, width, height;
    friend bool operator==(const StatusFigures&, const StatusFigures&) = default;
};

// One element of a finished drag: where it stood when the drag began and
// where it ended.
struct ElementMove {
    CanvasElement* element;
    QRect before, after;
};

// What the pages and elements tell the main window: toolbar switches, the
// status strip and the page counter, and failures raised inside event
// handlers (which must not unwind through Qt). The main window implements it;
// tests use RecordingCanvasHost.
class CanvasHost {
public:
    virtual ~CanvasHost() = default;

    virtual void SetControlEnabled(CanvasControl control, bool enabled) = 0;
    virtual void SetThumbSwitchCaption(const QString& caption) = 0;  // Button16

    // Status strip: Labelx, Labely, Labelw, LabelH (page coordinates, the top
    // including the 61-pixel band) and tpname.
    virtual void ShowElementBounds(const QRect& bounds) = 0;
    virtual void ShowPictureName(const QString& name) = 0;
    // Nothing selected: tpname and the four figures emptied.
    virtual void ClearElementStatus() = 0;
    // Several selected: the figures they share, the others emptied.
    virtual void ShowSharedFigures(const StatusFigures& figures) { (void)figures; }
    // The set of selected elements changed (commands that act on it may
    // switch on or off).
    virtual void SelectionChanged() {}

    // Label2: "PageNo/PageCount".
    virtual void ShowPageCounter(int pageNo, int pageCount) = 0;

    // A line in the status strip that tells the operator what the editor
    // did by itself (the undo history cleared), without a message box.
    virtual void ShowStatusLine(const QString& line) { (void)line; }

    // The main window's own cursor, read by the background's cursor rule.
    virtual Qt::CursorShape WindowCursor() const { return Qt::ArrowCursor; }

    // A failure inside a mouse, size or hot-key handler: hand it to the
    // exception reporter.
    virtual void ReportFailure(std::exception_ptr failure) = 0;

    // A mouse drag or a handle drag of `element` ended (button up) and left
    // it with other bounds than it had when the drag began (page
    // coordinates): one step of editing. Not called for hot-key nudges or
    // for a click that moved nothing. A failure thrown here goes to
    // ReportFailure.
    virtual void ElementDragFinished(CanvasElement& element, const QRect& before, const QRect& after) {
        (void)element, (void)before, (void)after;
    }

    // A drag of a multi-selection ended and moved its elements (each one
    // listed, moved or not): one step of editing, like ElementDragFinished.
    virtual void ElementsDragFinished(const std::vector<ElementMove>& moves) {
        for (const ElementMove& m : moves)
            if (m.before != m.after) ElementDragFinished(*m.element, m.before, m.after);
    }

    // A right click on the page or an element that moved nothing (a
    // right-button drag moves the element instead): the page's context menu
    // at `globalPos`.
    virtual void PageMenuRequested(const QPoint& globalPos) { (void)globalPos; }
};

// Runs `body` inside a Qt event or signal handler: a failure goes to the
// host's exception reporter instead of unwinding through Qt.
template <typename F>
void ReportFailures(CanvasHost& host, F&& body) {
    try {
        body();
    } catch (...) {
        host.ReportFailure(std::current_exception());
    }
}

// What every page and element works with. The referenced objects outlive the
// pages (they belong to the main window).
struct CanvasContext {
    CanvasState& state;
    CanvasHost& host;
    Prompt& prompt;
};

} // namespace qv
