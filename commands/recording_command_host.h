#pragma once

#include "commands/navigation_commands.h"

#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::commands {

// A NavigationHost that remembers the last value of everything it was told; for
// tests and for running commands without a main window.
class RecordingCommandHost : public NavigationHost {
public:
    std::map<CanvasControl, bool> enabled;  // absent: never switched
    QString thumbSwitchCaption;
    QString serverButtonCaption;
    QRect bounds;
    QString pictureName;
    int statusClears = 0;  // ClearElementStatus calls
    int pageNo = 0, pageCount = 0;
    int cursorRestores = 0;
    std::vector<std::exception_ptr> failures;
    StatusFigures sharedFigures;  // the last figures of a multi-selection

    void SetControlEnabled(CanvasControl control, bool on) override { enabled[control] = on; }
    void SetThumbSwitchCaption(const QString& caption) override { thumbSwitchCaption = caption; }
    void ShowElementBounds(const QRect& b) override { bounds = b; }
    void ShowSharedFigures(const StatusFigures& figures) override { sharedFigures = figures; }
    void ShowPictureName(const QString& name) override { pictureName = name; }
    void ClearElementStatus() override {
        pictureName.clear();
        bounds = QRect();
        ++statusClears;
    }
    void ShowPageCounter(int no, int count) override { pageNo = no; pageCount = count; }
    QStringList statusLines;  // every status strip line, in order
    void ShowStatusLine(const QString& line) override { statusLines << line; }
    void ReportFailure(std::exception_ptr failure) override { failures.push_back(failure); }

    bool IsControlEnabled(CanvasControl control) const override {
        auto it = enabled.find(control);
        return it != enabled.end() && it->second;
    }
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
