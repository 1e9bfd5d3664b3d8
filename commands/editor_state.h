#pragma once

#include "canvas/canvas_state.h"
#include "canvas/document/location.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace qv {

// The editor's working state: what the canvas works with (the workspace,
// the mode, the selection, the view settings), the level the editor shows,
// the category lines and the notice. One value per editor, passed to whoever
// needs it. Record and catalogue text is GBK bytes.
struct EditorState : CanvasState {
    explicit EditorState(Workspace ws) : CanvasState(std::move(ws)) {}

    // The level the editor shows (home: the level id; ordering: "002"); the
    // shown page's frame takes it when the page is built (BuildShownPage).
    std::string CurrentScreenId;

    std::vector<std::string> CategoryList;  // ordering: the category lines, one per tab

    // Findings of the last workspace check (GBK) and the heading above them.
    std::vector<std::string> NoticeList;
    QString NoticeHeading;

    // The folder the last file dialog was left in (empty: the workspace).
    QString LastDialogFolder;

    // Stops the preview server when one runs; set by the main window.
    std::function<void()> StopPreviewServer;
};

} // namespace qv
