#pragma once

#include "canvas/canvas_host.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace qv {

class TForm1;

// The main window's commands: its toolbar buttons, the page's context menu
// and its keyboard shortcuts. TForm1::Run(id) runs one; tests address them
// by id.
enum class CommandId {
    Home,              // Button9
    Ordering,          // Button10
    AdFilm,            // Button7
    AddPicture,        // btnAddImage
    DeletePicture,     // Button3
    AddTable,          // Button11
    DeleteTable,       // Button12
    Thumbnail,         // Button16
    Font,              // Button13
    SetBackground,     // Button2
    DeleteBackground,  // BtnDelBackImg
    AddAdmin,          // Button8
    PreviousPage,      // Button6
    NextPage,          // Button5
    Save,              // Button1
    Preview,           // Button4
    About,             // fcShapeBtn1
    StripLeft,         // Button14
    StripRight,        // Button15
    DeleteKey,         // Action1, the Delete key
    Undo,
    Redo,
    Copy,
    Paste,
    Delete,            // the page menu's 删除
    Snap,              // the page menu's 对齐吸附 switch
    Deselect,          // Escape
    ZoomIn,
    ZoomOut,
    ZoomReset,
    SelectAll,
    AlignLeft,
    AlignCentre,
    AlignRight,
    AlignTop,
    AlignMiddle,
    AlignBottom,
    DistributeHorizontally,
    DistributeVertically,
    SameWidth,
    SameHeight,
    Versions,          // the page menu's 历史版本
    ExportPdf,         // the whole menu as one PDF
    ExportPng,         // the whole menu as PNG files
    Print,             // the whole menu through the print dialog
    StackToFront,
    StackForward,
    StackBackward,
    StackToBack,
    Duplicate,
    Lock,
    NudgeLeft,
    NudgeRight,
    NudgeUp,
    NudgeDown,
    NudgeLeftFar,
    NudgeRightFar,
    NudgeUpFar,
    NudgeDownFar,
    NextElement,      // Tab on the page
    PreviousElement,  // Shift+Tab on the page
    GridShow,
    GridSnap,
    GridCoarse,       // 10 pixels instead of 8
    KeyList,          // F1
    English,           // the page menu's language switch
    MenuCheck,         // 检查菜单
};

// What Run does around a command's handler. Every handler's failure goes to
// the failure reporter.
enum class CommandPolicy {
    Plain,
    // Refused with a message on a page whose build failed: it shows only
    // part of its records, so saving or editing it would lose the rest.
    Edit,
    // The page is written and built anew (the session's undo history goes
    // on across it).
    SavePoint,
};

// One command: its action's object name, caption and shortcuts, how it is
// enabled and what runs it. An action follows either a control of the
// toolbar state table (canvas/toolbar_states.h), or an enable rule worked
// out from the page, the selection, the history and the clipboard whenever
// they may have changed, or neither (always on, or off until its control is
// switched on).
struct CommandRow {
    CommandId id;
    const char* name;
    QString caption;
    QList<QKeySequence> shortcuts;
    CommandPolicy policy = CommandPolicy::Plain;
    std::optional<CanvasControl> control;
    bool initiallyEnabled = true;
    bool (TForm1::*enabled)() = nullptr;
    void (TForm1::*handler)() = nullptr;
    bool checkable = false;
};

// All rows, in CommandId order.
std::span<const CommandRow> CommandTable();
const CommandRow& CommandRowOf(CommandId id);

} // namespace qv
