#pragma once

#include "canvas/recording_canvas_host.h"
#include "commands/editing_commands.h"

namespace qv::commands {

// A CommandHost that remembers what it was told; for tests.
class RecordingCommandHost : public RecordingCanvasHost, public CommandHost {
public:
    QString serverButtonCaption;
    int cursorRestores = 0;

    // RecordingCanvasHost keeps the values; CommandHost's canvas part forwards.
    void SetControlEnabled(CanvasControl c, bool on) override { RecordingCanvasHost::SetControlEnabled(c, on); }
    void SetThumbSwitchCaption(const QString& s) override { RecordingCanvasHost::SetThumbSwitchCaption(s); }
    void ShowElementBounds(const QRect& b) override { RecordingCanvasHost::ShowElementBounds(b); }
    void ShowPictureName(const QString& n) override { RecordingCanvasHost::ShowPictureName(n); }
    void ShowPageCounter(int no, int count) override { RecordingCanvasHost::ShowPageCounter(no, count); }
    Qt::CursorShape WindowCursor() const override { return RecordingCanvasHost::WindowCursor(); }
    void ReportFailure(std::exception_ptr f) override { RecordingCanvasHost::ReportFailure(f); }

    bool IsControlEnabled(CanvasControl c) const override { return RecordingCanvasHost::IsEnabled(c); }
    void SetServerButtonCaption(const QString& caption) override { serverButtonCaption = caption; }
    void RestoreDefaultCursor() override { ++cursorRestores; }
};

} // namespace qv::commands
