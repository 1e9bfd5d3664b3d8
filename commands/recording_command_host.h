#pragma once

#include "commands/editing_commands.h"

#include <map>
#include <vector>

namespace qv::commands {

// A CommandHost that remembers the last value of everything it was told; for
// tests and for running commands without a main window.
class RecordingCommandHost : public CommandHost {
public:
    std::map<CanvasControl, bool> enabled;  // absent: never switched
    QString thumbSwitchCaption;
    QString serverButtonCaption;
    QRect bounds;
    QString pictureName;
    int pageNo = 0, pageCount = 0;
    int cursorRestores = 0;
    std::vector<std::exception_ptr> failures;

    void SetControlEnabled(CanvasControl control, bool on) override { enabled[control] = on; }
    void SetThumbSwitchCaption(const QString& caption) override { thumbSwitchCaption = caption; }
    void ShowElementBounds(const QRect& b) override { bounds = b; }
    void ShowPictureName(const QString& name) override { pictureName = name; }
    void ShowPageCounter(int no, int count) override { pageNo = no; pageCount = count; }
    void ReportFailure(std::exception_ptr failure) override { failures.push_back(failure); }

    bool IsControlEnabled(CanvasControl control) const override {
        auto it = enabled.find(control);
        return it != enabled.end() && it->second;
    }
    void SetServerButtonCaption(const QString& caption) override { serverButtonCaption = caption; }
    void RestoreDefaultCursor() override { ++cursorRestores; }
};

} // namespace qv::commands
