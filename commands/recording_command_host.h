#pragma once

#include "canvas/recording_canvas_host.h"
#include "commands/navigation_commands.h"

#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::commands {

// A NavigationHost that remembers the last value of everything it was told; for
// tests and for running commands without a main window.
class RecordingCommandHost : public RecordingHost<NavigationHost> {
public:
    QString serverButtonCaption;
    int cursorRestores = 0;

    bool IsControlEnabled(CanvasControl control) const override { return IsEnabled(control); }
    void SetServerButtonCaption(const QString& caption) override { serverButtonCaption = caption; }
    void RestoreDefaultCursor() override { ++cursorRestores; }

    // NavigationHost
    QStringList noticeHeadings;     // NoticeHeading each time the notice was shown
    std::optional<bool> homeCaptions;  // the mode whose captions were last shown
    QString levelStep;
    TMS* stripPage = nullptr;       // where the strip was last built or moved
    std::string stripSelection;     // the label text last marked by a move
    int stripBuilds = 0;
    const EditorState* notices = nullptr;  // whose NoticeHeading ShowNotice reads

    void ShowNotice() override { noticeHeadings << (notices ? notices->NoticeHeading : QString()); }
    void ShowModeCaptions(bool homeMode) override { homeCaptions = homeMode; }
    void ShowLevelStep(const QString& text) override { levelStep = text; }
    void BuildStrip(TMS* page) override {
        stripPage = page;
        ++stripBuilds;
    }
    void MoveStripToPage(TMS& page, const std::string& selectedText) override {
        stripPage = &page;
        stripSelection = selectedText;
    }
};

} // namespace qv::commands
