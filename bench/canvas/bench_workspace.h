#pragma once

// What every canvas benchmark works on: a throw-away workspace with TXT and
// TP, an editor state on it, a recording host, a scripted prompt and a page
// control shown offscreen.
#include "bench/common/bench_files.h"
#include "commands/editor_state.h"
#include "canvas/recording_canvas_host.h"
#include "platform/desktop/scripted_prompt.h"

#include <QTabWidget>

namespace qv {

struct BenchWorkspace : bench::TempWorkspace {
    EditorState state{Workspace(root)};
    RecordingCanvasHost host;
    ScriptedPrompt prompt;
    QTabWidget pageControl;

    CanvasContext Context() { return {state, host, prompt}; }
};

} // namespace qv
