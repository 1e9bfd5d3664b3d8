#pragma once

#include "canvas/editor_values.h"
#include "canvas/locks.h"
#include "platform/workspace.h"
#include "records/record_store.h"

#include <QFont>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

namespace qv {

class CanvasElement;
class TA;
class TB;
class Prompt;

// What the pages and their elements work with and change: the workspace,
// the mode, the selection, the levels a clicked picture names, and the view settings
// (caption font, guides, grid, locks). One value per editor (the editor's
// state, commands/editor_state.h, is one), passed to whoever needs it. Text
// is GBK bytes.
struct CanvasState {
    explicit CanvasState(Workspace ws) : workspace(std::move(ws)) {}

    Workspace workspace;

    // The mode the pages are in: "process.txt", "layout.txt", or empty before
    // the first mode. Where a page stands within it is the page's own
    // (TMS::Frame).
    std::string CurrentRecordFile;
    EditorMode Mode() const { return ModeOfRecordFile(CurrentRecordFile); }

    // Home: the levels the last clicked picture names (its ElementId, and its
    // BackLink: the level the upper-level step returns to).
    std::string NextScreenId;
    std::string ParentScreenId;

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
};

} // namespace qv
