#pragma once

#include "canvas/editor_values.h"
#include "canvas/locks.h"
#include "platform/workspace.h"
#include "records/record_store.h"

#include <QFont>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CanvasElement;
class TA;
class TB;
class Prompt;

// The editor's working state: the mode, the selection and the notice. One value per editor, passed to
// whoever needs it. Record and catalogue text is GBK bytes.
struct EditorState {
    explicit EditorState(Workspace ws) : workspace(std::move(ws)) {}

    Workspace workspace;

    // Mode: "process.txt", "layout.txt", or empty before the first mode.
    std::string CurrentRecordFile;
    EditorMode Mode() const { return ModeOfRecordFile(CurrentRecordFile); }
    std::string CurrentScreenId;  // home: the level id; ordering: "002"
    std::string NextScreenId;     // ElementId of the last clicked picture
    std::string ParentScreenId;   // home: the level the upper-level step returns to

    std::vector<std::string> CategoryList;  // ordering: the category lines, one per tab

    // Findings of the last workspace check (GBK) and the heading above them.
    std::vector<std::string> NoticeList;
    QString NoticeHeading;

    // Selection: nothing yet, a picture or a table. A destroyed element is
    // never left selected (QPointer clears itself).
    SelectionKind SelectedKind = SelectionKind::Nothing;
    QPointer<TA> SelectedPicture;
    QPointer<TB> SelectedTable;
    // The whole selection when the operator picked several elements (Shift
    // or Ctrl+click, the rubber band, select-all), in the order they were
    // picked; the picture or table above is the last one picked. Read it
    // through canvas/selection.h SelectedElements.
    std::vector<QPointer<CanvasElement>> SelectedSet;

    // The caption font of dish pictures and tables; unset: the measuring
    // label's 16-pixel "华文细黑".
    std::optional<QFont> CaptionFont;

    // Mouse drags and handle drags snap to the page's and the other
    // elements' lines (canvas/snapping.h: LoadSnapToGuides at start,
    // SetSnapToGuides to switch and remember).
    bool SnapToGuides = true;
    // The grid (canvas/snapping.h: LoadGrid at start, SetGrid to change and
    // remember); its snapping follows the guides' reach and Alt rule.
    GridSetting Grid;

    // The elements the operator locked (canvas/locks.h: IsLocked).
    ElementLocks Locks;

    // The folder the last file dialog was left in (empty: the workspace).
    QString LastDialogFolder;

    // Stops the preview server when one runs; set by the main window.
    std::function<void()> StopPreviewServer;
};

} // namespace qv
