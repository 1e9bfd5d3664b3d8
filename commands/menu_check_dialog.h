#pragma once

#include "menucheck/menu_check.h"
#include "platform/workspace.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QString>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qv {

class CanvasElement;

namespace commands {

struct NavigationContext;

// What the menu check asks of the user interface, answered by Qt's image
// reader (the header only: sizes are all the check needs) and the caption
// font's metrics.
class QtMenuCheckProbe : public menucheck::MenuCheckProbe {
public:
    explicit QtMenuCheckProbe(QFont captionFont);
    menucheck::PictureFacts Picture(const std::filesystem::path& path) const override;
    int TextWidth(std::string_view gbk) const override;

private:
    QFont mFont;
    mutable std::mutex mMutex;  // one font engine for the check's threads
};

// Shows the page a finding stands on with its element selected. Returns
// the element, nullptr when the finding names none or it is no longer where
// the check found it.
CanvasElement* ShowFinding(NavigationContext& ctx, const menucheck::Finding& finding);

// What became of a repair.
enum class RepairOutcome {
    Done,
    Gone,    // nothing to repair any more: the record, element or file changed since the check
    NoPage,  // no page is shown whose history could take the step
};

// Carries out the repair the finding offers as one step of the shown page's
// history, so that an undo puts it back. An element or background of the
// shown page is taken off or moved there; a record of a page not shown is
// taken out of its record file, a picture is scaled down or an unused one
// removed from TP (into the workspace's version history), as files the step
// keeps. Without a shown page the finding's page is shown
// first; when no page can be, nothing is done (NoPage).
RepairOutcome RepairFinding(NavigationContext& ctx, const menucheck::Finding& finding);

// The shown page's record file as its save would leave it, so that the check
// sees the edits not yet saved; nothing without a built page.
menucheck::HeldRecords HeldRecordsOf(const NavigationContext& ctx);

// The picture scaled down to fit the screen, its sides in proportion,
// rewritten in its own format through the workspace's own write (atomic; the
// version history keeps the picture as it was). EInvalidGraphic when it
// cannot be read, EInOutError when it cannot be written.
void ScalePictureToScreen(const Workspace& workspace, const std::filesystem::path& path);

// "检查菜单": runs the menu check off the user-interface thread and lists
// its findings, one line each; a line opens its page with the element
// selected, and the repair it offers is one button away. A check that takes
// longer than half a second shows its progress and can be cancelled.
class MenuCheckDialog : public QDialog {
    Q_OBJECT
public:
    // Runs a piece of work on the main window's pages (the lines' opening
    // and repairs), its failures reported, the window's commands updated.
    using Body = std::function<void(NavigationContext&)>;
    using Runner = std::function<void(const Body&)>;
    using ProbeSource = std::function<std::shared_ptr<const menucheck::MenuCheckProbe>()>;

    MenuCheckDialog(Workspace workspace, Runner runner, ProbeSource probe, QWidget* parent = nullptr);
    ~MenuCheckDialog() override;

    // A check started anew (a running one is cancelled first).
    void StartCheck();
    void CancelCheck();
    bool Checking() const { return mRunning.valid(); }
    bool WasCancelled() const { return mCancelled; }

    const std::vector<menucheck::Finding>& Findings() const { return mFindings; }
    void OpenLine(int line);
    void RepairLine(int line);

    // The line of a finding as the list shows it.
    static QString LineText(const menucheck::Finding& finding);
    // The repair's caption; empty for none.
    static QString RepairText(menucheck::Repair repair);

    QListWidget* List() const { return mList; }
    QProgressBar* Progress() const { return mProgress; }
    QPushButton* CancelButton() const { return mCancel; }
    QPushButton* RepairButton() const { return mRepair; }

private:
    void Poll();
    void Finish();
    void FillList();
    void UpdateButtons();

    Workspace mWorkspace;
    Runner mRunner;
    ProbeSource mProbeSource;

    QListWidget* mList;
    QLabel* mStatus;
    QProgressBar* mProgress;
    QPushButton* mCancel;
    QPushButton* mOpen;
    QPushButton* mRepair;
    QPushButton* mRecheck;
    QTimer* mPoll;
    QElapsedTimer mSince;

    std::shared_ptr<menucheck::CheckProgress> mCheckProgress;
    std::future<menucheck::CheckReport> mRunning;
    std::vector<menucheck::Finding> mFindings;
    std::vector<bool> mRepaired;
    bool mCancelled = false;
};

} // namespace commands
} // namespace qv
