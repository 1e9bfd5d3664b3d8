// The version history's dialog, the drawing of a version's pages, and the
// restore of a whole version as one step of the undo history.
#include "commands/version_commands.h"

#include "canvas/document/page_records.h"
#include "canvas/page_io.h"
#include "canvas/recording_canvas_host.h"
#include "canvas/tms.h"
#include "commands/edit_history.h"
#include "platform/desktop/gbk_text.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/record_values.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUndoCommand>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace qv::commands {
namespace fs = std::filesystem;

namespace {

// The part of a page that is drawn, without the band above it. The two smaller sizes have the same
// 4:3 shape, so scaling fills them exactly: 1024 / 160 and 768 / 120 are both 6.4, 1024 / 400 and
// 768 / 300 both 2.56.
constexpr QSize kScreen(1024, 768);
constexpr QSize kThumbnail(160, 120);
// Both pages side by side still fit a 1366-pixel-wide screen.
constexpr QSize kSideBySide(400, 300);
// Rows whose summary and thumbnail are made when the dialog opens; the
// others when they are first selected.
constexpr int kFirstSummaries = 12;

// The characters go in as unsigned char because std::tolower is undefined for negative values,
// which bytes above 127 can be where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "TXT/layout.txt" → "layout.txt"; empty for a file of another folder.
std::string RecordFileOf(const std::string& relative) {
    const std::string lower = Lower(relative);
    // The second test looks for a slash after the folder's own, so "TXT/old/layout.txt" gives an
    // empty name as well: just files directly in TXT count.
    if (lower.rfind("txt/", 0) != 0 || lower.find('/', 4) != std::string::npos) return {};
    return lower.substr(4);
}

bool IsPicture(const std::string& relative) { return Lower(relative).rfind("tp/", 0) == 0; }

// The distinct pages that the records name, in the order of their first appearance. Common records
// name no page and add none; a change to one still shows when ChangedPages compares the pages
// read.
std::vector<Location> PagesNamed(EditorMode mode, const std::vector<std::string>& lines) {
    std::vector<Location> out;
    for (const std::string& line : lines) {
        if (records::IsBlankLine(line)) continue;
        std::optional<Location> at;
        if (mode == EditorMode::Home) {
            const records::HomeRecord r = records::CutHomeLine(line);
            if (r.Kind != records::element_kind::Common) at = HomeLevelAt(r.ScreenId);
        } else {
            const records::OrderingRecord r = records::CutOrderingLine(line);
            if (r.ScreenId != records::kOrderingScreen || r.Kind == records::element_kind::Common) continue;
            try {
                at = OrderingPageAt(r.CategoryCode, records::ToInteger(r.PageNo));
            } catch (const EConvertError&) {
                continue;  // no page reads it
            }
        }
        if (at && std::find(out.begin(), out.end(), *at) == out.end()) out.push_back(*at);
    }
    return out;
}

// Builds the shown page anew from its record file, as it stands now.
void RebuildShownPage(NavigationContext& ctx) {
    // The shown page is asked for at each call, since a step on the undo history may run long
    // after it was made, when another page is up.
    TMS* page = ShownPage(ctx.pages);
    if (!page || ctx.state.Mode() == EditorMode::None) return;
    // The old widgets go first, or the build would add the file's elements to those already there.
    ClearPage(*page);
    BuildShownPage(*page);
}

// A restore on the undo history: undo puts back the files as they were
// before it, redo the version's again; only while every file still holds
// what the other side left, so that nothing written since is overwritten.
class RestoreStep : public QUndoCommand {
public:
    RestoreStep(const NavigationContext& ctx, std::vector<versions::FileChange> changes)
        : QUndoCommand(QCoreApplication::translate("qv::commands::VersionsDialog", "恢复历史版本")), mCtx(ctx),
          mChanges(std::move(changes)) {}

    void undo() override { Turn(true); }
    void redo() override {
        // QUndoStack calls redo as soon as a command is pushed. The files already hold the version
        // by then, so this first call is swallowed; each later one does the work.
        if (std::exchange(mTaken, false)) return;
        Turn(false);
    }

private:
    // Brings the files to one side of the changes, to the state before the restore if toBefore is
    // true. The check asks for the opposite side: an undo needs the version's bytes on disk, a
    // redo those from before it. If it fails, the throw comes ahead of Apply, so neither the files
    // nor the page are touched.
    void Turn(bool toBefore) {
        try {
            const Workspace& ws = mCtx.state.workspace;
            if (!versions::VersionStore::Holds(ws, mChanges, !toBefore))
                throw EInOutError("The record files or pictures were changed since the version was restored: the "
                                  "restore is not taken back or again");
            versions::VersionStore::Apply(ws, mChanges, toBefore);
            RebuildShownPage(mCtx);
        } catch (...) {
            // Undo and redo are called from inside QUndoStack, which an exception must not cross,
            // so the host reports it instead.
            mCtx.host.ReportFailure(std::current_exception());
        }
    }

    NavigationContext mCtx;
    std::vector<versions::FileChange> mChanges;
    bool mTaken = true;
};

} // namespace

std::vector<Location> ChangedPages(std::string_view recordFile, std::string_view before, std::string_view after) {
    const EditorMode mode = ModeOfRecordFile(recordFile);
    if (mode == EditorMode::None) return {};
    const std::vector<std::string> was = SplitLines(before), is = SplitLines(after);
    // Pages of the earlier text come first, then those named just in the later one, so that a
    // removed page and an added one are both compared.
    std::vector<Location> pages = PagesNamed(mode, was);
    for (const Location& at : PagesNamed(mode, is))
        if (std::find(pages.begin(), pages.end(), at) == pages.end()) pages.push_back(at);
    // Both texts are read for each page and equal results dropped. With page 1 before and pages 1
    // and 2 after, the union is 1 and 2; page 1 reads the same on both sides, which leaves page 2.
    std::erase_if(pages, [&](const Location& at) { return ReadPage(was, at).page == ReadPage(is, at).page; });
    return pages;
}

VersionSummary SummarizeVersion(const versions::VersionStore& store, const Workspace& workspace,
                                const versions::Version& version, const versions::Version* newer) {
    VersionSummary out{version.id, {}, 0};
    for (const std::string& file : version.files) {
        if (IsPicture(file)) {
            // Pictures are counted and not compared; the pages listed come from the record files
            // alone.
            ++out.pictures;
            continue;
        }
        const std::string recordFile = RecordFileOf(file);
        if (ModeOfRecordFile(recordFile) == EditorMode::None) continue;
        // FileAt nests two optionals, and both kinds of empty end as an empty text here. A record
        // file that did not exist then thus makes every page it has gained since count as changed.
        const std::string then = store.FileAt(version.id, file).value_or(std::nullopt).value_or("");
        // What the file held when the next version began, or holds today.
        std::optional<std::optional<std::string>> next = newer ? store.FileAt(newer->id, file) : std::nullopt;
        // The outer optional is empty when there is no newer version or it gave no answer for this
        // file; then today's file is read. A newer version that knows the file as absent gives an
        // empty text instead.
        const std::string after = next ? next->value_or("") : TryReadFile(workspace.Root() / file).value_or("");
        for (Location& at : ChangedPages(recordFile, then, after)) out.pages.push_back(std::move(at));
    }
    return out;
}

// ---- VersionPageRenderer -----------------------------------------------------------

VersionPageRenderer::VersionPageRenderer(const Workspace& workspace,
                                         const std::map<std::string, std::optional<std::string>>& files) {
    // An empty map means today's state, which is read straight from the real workspace with no
    // temporary folder.
    if (files.empty()) {
        mView.emplace(workspace.Root());
        return;
    }
    // A workspace of its own: the record files copied (they are read only
    // inside a workspace), every other file a link to today's, and the
    // version's files over them.
    mDir = std::make_unique<QTemporaryDir>();
    const fs::path root = mDir->path().toStdString();
    const bool pictures = std::any_of(files.begin(), files.end(), [](const auto& f) { return IsPicture(f.first); });
    for (const char* folder : {"TXT", "TP"}) {
        const std::optional<fs::path> real = workspace.Find(folder);
        if (!real) continue;
        const fs::path view = root / fs::path(*real).filename();
        std::error_code ec;
        // If the version holds no picture, one link to the whole TP folder is enough. Otherwise TP
        // must be a real folder of single links, because the removing and writing further down
        // would go through a folder link into the user's own TP.
        if (std::string_view(folder) == "TP" && !pictures) {
            fs::create_directory_symlink(*real, view, ec);
            continue;
        }
        fs::create_directories(view, ec);
        // The error codes in this loop are not looked at: an entry that cannot be copied or linked
        // is simply absent from the view, and the others still get in.
        for (const fs::directory_entry& e : fs::directory_iterator(*real, ec)) {
            const fs::path to = view / e.path().filename();
            if (ModeOfRecordFile(Lower(e.path().filename().string())) != EditorMode::None)
                fs::copy_file(e.path(), to, ec);
            else
                fs::create_symlink(e.path(), to, ec);
        }
    }
    for (const auto& [file, bytes] : files) {
        const fs::path path = root / file;
        std::error_code ec;
        // The path may be a link to today's file. Removing it takes away the link and not its
        // target, so the write below makes a new file in the view and leaves the workspace alone.
        fs::remove(path, ec);
        // No bytes means that the file did not exist in this version, so it stays out of the view.
        if (!bytes) continue;
        fs::create_directories(path.parent_path(), ec);
        WriteFileAtomic(path, *bytes);
    }
    // Opened last, when the folder already holds the version's files.
    mView.emplace(root);
}

QImage VersionPageRenderer::Render(const Location& at, Prompt& prompt) const {
    // State, host and page are made for this one drawing, so the editor's own page and selection
    // stay as they are.
    CanvasState state(*mView);
    state.CurrentRecordFile = std::string(at.RecordFile());
    RecordingCanvasHost host;
    TMS page(CanvasContext{state, host, prompt});
    page.resize(kScreen.width(), TMS::kBand + kScreen.height());
    // The first values of the mode's page creation, at the version's place.
    const bool home = at.mode == EditorMode::Home;
    if (home) StartHomePage(page);
    else StartOrderingPage(page, at.category);
    // Set after the start call, so the build below reads the records of the wanted place and not
    // of the mode's first page.
    page.Frame.at = at;
    try {
        if (home) BuildHomeLevel(page);
        else BuildOrderingPage(page);
    } catch (...) {
        // Drawn as far as it was built; the editor tells the cause when it
        // shows the page itself.
    }
    // grab draws a widget that is not shown on screen; the rectangle starts below the band, so
    // just the page area is in the image.
    return page.grab(QRect(QPoint(0, TMS::kBand), kScreen)).toImage();
}

// ---- VersionsDialog ------------------------------------------------------------------

VersionsDialog::VersionsDialog(const versions::VersionStore& store, const Workspace& workspace, Prompt& prompt,
                               QWidget* parent)
    : QDialog(parent), mStore(store), mWorkspace(workspace), mPrompt(prompt), mVersions(store.Versions()) {
    setObjectName("VersionsDialog");
    setWindowTitle(tr("历史版本"));
    List = new QListWidget(this);
    List->setObjectName("VersionList");
    List->setIconSize(kThumbnail);
    List->setMinimumWidth(kThumbnail.width() + 260);
    Pages = new QComboBox(this);
    Pages->setObjectName("VersionPages");
    Then = new QLabel(this);
    Then->setObjectName("VersionThen");
    Then->setFixedSize(kSideBySide);
    Now = new QLabel(this);
    Now->setObjectName("VersionNow");
    Now->setFixedSize(kSideBySide);
    // The screen's edge shows on a page without a background.
    for (QLabel* shown : {Then, Now}) shown->setFrameShape(QFrame::Box);
    Then->setWordWrap(true);
    Now->setWordWrap(true);
    RestoreButton = new QPushButton(tr("恢复此版本"), this);
    RestoreButton->setObjectName("RestoreVersion");
    // Stays disabled until ShowVersion is given a valid row, so an empty history offers nothing to
    // restore.
    RestoreButton->setEnabled(false);
    CloseButton = new QPushButton(tr("关闭"), this);
    CloseButton->setObjectName("CloseVersions");

    auto* thenColumn = new QVBoxLayout;
    thenColumn->addWidget(new QLabel(tr("当时"), this));
    thenColumn->addWidget(Then);
    auto* nowColumn = new QVBoxLayout;
    nowColumn->addWidget(new QLabel(tr("现在"), this));
    nowColumn->addWidget(Now);
    auto* pictures = new QHBoxLayout;
    pictures->addLayout(thenColumn);
    pictures->addLayout(nowColumn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RestoreButton);
    buttons->addWidget(CloseButton);
    auto* right = new QVBoxLayout;
    right->addWidget(Pages);
    right->addLayout(pictures);
    right->addStretch();
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(List);
    layout->addLayout(right);

    // The rows follow mVersions, read once when the dialog opens, so a row number is also the
    // index of its version. The id serves as the time in milliseconds since the epoch.
    for (const versions::Version& v : mVersions)
        List->addItem(QDateTime::fromMSecsSinceEpoch(v.id).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (mVersions.empty()) Now->setText(tr("还没有历史版本：每次保存改动之前，记录文件和图片会先存入历史。"));
    // With 30 versions rows 0 to 11 are made now and row 12 when it is selected; with 3 versions
    // all of them are made now.
    for (int row = 0; row < std::min<int>(kFirstSummaries, int(mVersions.size())); ++row) Summary(row);

    connect(List, &QListWidget::currentRowChanged, this, &VersionsDialog::ShowVersion);
    connect(Pages, &QComboBox::currentIndexChanged, this, &VersionsDialog::ShowPage);
    // The dialog restores nothing itself: it notes the chosen id and closes, and its caller reads
    // Chosen.
    connect(RestoreButton, &QPushButton::clicked, this, [this] {
        const int row = List->currentRow();
        if (row < 0 || row >= int(mVersions.size())) return;
        mChosen = mVersions[row].id;
        accept();
    });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after the connections, so that this first selection already runs ShowVersion and fills
    // the right side.
    if (!mVersions.empty()) List->setCurrentRow(0);
}

QString VersionsDialog::PageName(const Location& at) {
    // The ids are kept as GBK bytes in the records and must be decoded before they are shown.
    if (at.mode == EditorMode::Home) return tr("首页 %1").arg(FromGbk(at.screenId));
    return tr("点菜 %1 第%2页").arg(FromGbk(at.category)).arg(at.pageNo);
}

const VersionSummary& VersionsDialog::Summary(int row) {
    // A row already summarised returns here. That saves the drawing and also keeps the text below
    // from being appended to the row a second time.
    if (auto found = mSummaries.find(row); found != mSummaries.end()) return found->second;
    // The versions run newest first, so the one that followed row 3 is row 2. Row 0 has none after
    // it and is compared with the files of today.
    const versions::Version* newer = row > 0 ? &mVersions[row - 1] : nullptr;
    VersionSummary summary = SummarizeVersion(mStore, mWorkspace, mVersions[row], newer);
    QStringList what;
    for (const Location& at : summary.pages) what << PageName(at);
    if (summary.pictures > 0) what << tr("%1张图片").arg(summary.pictures);
    QListWidgetItem* item = List->item(row);
    item->setText(item->text() + QLatin1Char('\n') + what.join(tr("，")));
    // The icon is the first changed page as it was in this version; a version of pictures alone
    // keeps a row without one.
    if (!summary.pages.empty()) {
        const VersionPageRenderer then(mWorkspace, mStore.FilesAt(summary.id));
        item->setIcon(QPixmap::fromImage(
            then.Render(summary.pages.front(), mPrompt).scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // Stored last, since the row's text and icon are made from the summary before it is moved
    // away.
    return mSummaries.emplace(row, std::move(summary)).first->second;
}

void VersionsDialog::ShowVersion(int row) {
    // The list gives row -1 when nothing is selected; the button then goes grey and the rest is
    // skipped.
    RestoreButton->setEnabled(row >= 0 && row < int(mVersions.size()));
    if (!RestoreButton->isEnabled()) return;
    const VersionSummary& summary = Summary(row);
    // Built once for each selected version and kept, so that going through its pages does not set
    // up the temporary folder again.
    mThenRenderer = std::make_unique<VersionPageRenderer>(mWorkspace, mStore.FilesAt(summary.id));
    // Clearing and refilling the box changes its current index, which would draw pages halfway
    // through. The signals are held back, and ShowPage is called once by hand at the end.
    const QSignalBlocker quiet(Pages);
    Pages->clear();
    for (const Location& at : summary.pages) Pages->addItem(PageName(at));
    Then->clear();
    Now->clear();
    // With no pages the box stays empty and the text takes the place of the earlier picture.
    if (summary.pages.empty()) {
        Then->setText(tr("这个版本没有改动页面，只改动了图片。"));
        return;
    }
    Pages->setCurrentIndex(0);
    ShowPage(0);
}

void VersionsDialog::ShowPage(int index) {
    const int row = List->currentRow();
    if (row < 0 || !mThenRenderer) return;
    const VersionSummary& summary = Summary(row);
    // The box gives index -1 when it has no entry.
    if (index < 0 || index >= int(summary.pages.size())) return;
    const Location& at = summary.pages[index];
    const auto shown = [](const QImage& image) {
        return QPixmap::fromImage(image.scaled(kSideBySide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    Then->setPixmap(shown(mThenRenderer->Render(at, mPrompt)));
    // Today's side is opened again at each call, so it shows the files as they stand now.
    Now->setPixmap(shown(VersionPageRenderer(mWorkspace, {}).Render(at, mPrompt)));
}

// ---- The restore --------------------------------------------------------------------

void RestoreVersion(NavigationContext& ctx, versions::VersionId id) {
    // A workspace without a history has nothing to restore, and the page is not even saved.
    versions::VersionStore* store = versions::HistoryOf(ctx.state.workspace);
    if (!store) return;
    // Must come before the restore: edits still held by the widgets reach the file first, so the
    // store keeps them with the bytes it is about to replace, and an undo brings them back.
    SavePage(ShownPage(ctx.pages));
    std::vector<versions::FileChange> changes = store->Restore(ctx.state.workspace, id);
    // The files already matched the version, so the page and the undo steps made on it stay.
    if (changes.empty()) return;
    // The page is built anew: the steps made on its widgets end here.
    TMS* page = ShownPage(ctx.pages);
    if (ctx.history) {
        // End comes before the push, so the restore is a step of its own on top of the stack. The
        // push runs redo at once, which the new step lets pass because the files are already
        // turned.
        ctx.history->End();
        if (page) ctx.history->Stack().push(new RestoreStep(ctx, std::move(changes)));
    }
    // Needed here because that first redo does nothing; without it the page would go on showing
    // the widgets from before the restore, and the next save would write them over the restored
    // file.
    RebuildShownPage(ctx);
}

} // namespace qv::commands
