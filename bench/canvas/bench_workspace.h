#pragma once

// What every canvas benchmark works on: a throw-away workspace with TXT and
// TP, an editor state on it, a recording host, a scripted prompt and a page
// control shown offscreen.
#include "commands/editor_state.h"
#include "canvas/recording_canvas_host.h"
#include "platform/desktop/scripted_prompt.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <filesystem>

namespace qv {

struct BenchWorkspace {
    QTemporaryDir dir;
    std::filesystem::path root{dir.path().toStdString()};
    EditorState state{Workspace(root)};
    RecordingCanvasHost host;
    ScriptedPrompt prompt;
    QTabWidget pageControl;

    BenchWorkspace() {
        std::filesystem::create_directories(root / "TXT");
        std::filesystem::create_directories(root / "TP");
    }
    CanvasContext Context() { return {state, host, prompt}; }
};

} // namespace qv
