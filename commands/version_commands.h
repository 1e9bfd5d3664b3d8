#pragma once

#include "canvas/document/location.h"
#include "commands/navigation_commands.h"
#include "versions/version_store.h"

#include <QDialog>
#include <QImage>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qv::commands {

// The pages of a record file ("process.txt", "layout.txt") whose records
// differ between two of its contents, in file order of their first record.
std::vector<Location> ChangedPages(std::string_view recordFile, std::string_view before, std::string_view after);

// What a version changed, as the history dialog lists it: the pages of the
// record files as they stood then, and the pictures.
struct VersionSummary {
    versions::VersionId id = 0;
    std::vector<Location> pages;
    int pictures = 0;
};
// `newer`: the version after it (nullptr: it is the newest).
VersionSummary SummarizeVersion(const versions::VersionStore& store, const Workspace& workspace,
                                const versions::Version& version, const versions::Version* newer);

// Draws pages as the device shows them (1024 × 768, the band above the
// screen left out) by building the page's widgets off screen, as the canvas
// builds them: from the workspace as it stands, with the given files (paths
// relative to the root, nullopt: not there) as they stood at a version.
class VersionPageRenderer {
public:
    VersionPageRenderer(const Workspace& workspace, const std::map<std::string, std::optional<std::string>>& files);
    // A page that cannot be built whole is drawn as far as it was built.
    QImage Render(const Location& at, Prompt& prompt) const;

private:
    std::unique_ptr<QTemporaryDir> mDir;  // the workspace seen at the version; none: the workspace itself
    std::optional<Workspace> mView;
};

// 历史版本: the versions, newest first, each with its time, what it changed
// and a thumbnail of its first changed page; the selected version's changed
// pages as they stood then beside today's. 恢复此版本 accepts with the
// selected version chosen.
class VersionsDialog : public QDialog {
    Q_OBJECT
public:
    VersionsDialog(const versions::VersionStore& store, const Workspace& workspace, Prompt& prompt,
                   QWidget* parent = nullptr);

    // The version to restore, once accepted.
    std::optional<versions::VersionId> Chosen() const { return mChosen; }

    QListWidget* List;
    QComboBox* Pages;   // the selected version's changed pages
    QLabel* Then;       // the page as the version holds it
    QLabel* Now;        // the page as it is today
    QPushButton* RestoreButton;
    QPushButton* CloseButton;

private:
    void ShowVersion(int row);
    void ShowPage(int index);
    const VersionSummary& Summary(int row);
    static QString PageName(const Location& at);

    const versions::VersionStore& mStore;
    Workspace mWorkspace;
    Prompt& mPrompt;
    std::vector<versions::Version> mVersions;
    std::map<int, VersionSummary> mSummaries;
    std::unique_ptr<VersionPageRenderer> mThenRenderer;
    std::optional<versions::VersionId> mChosen;
};

// Puts every record file and picture back as it stood when version `id`
// began: the shown page is written first (as every road away from it), the
// restore is a version of the history itself, and the shown page is built
// anew from its record file. With a history, the restore is one step whose
// undo puts back today's files (and whose redo the restored ones).
void RestoreVersion(NavigationContext& ctx, versions::VersionId id);

} // namespace qv::commands
