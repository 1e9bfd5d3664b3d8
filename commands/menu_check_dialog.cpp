/*
 * Checks a whole menu on a worker thread, lists the findings, and shows or repairs one of them on
 * request. StartCheck takes the shown page's current records on the dialog's thread and then
 * launches the check; a timer drives Poll, and Finish moves the report into the list. A list row's
 * number is the index into both mFindings and mRepaired, so the three have to stay in step.
 * Everything that touches the editor runs inside the runner's callback, which supplies the
 * navigation context. Repairs open a StepRecorder before they change anything, so that the change
 * can enter the undo history.
 */
#include "commands/menu_check_dialog.h"

#include "canvas/document/page_records.h"
#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/edit_history.h"
#include "commands/navigation_commands.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/version.h"
#include "records/record_store.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace qv::commands {

namespace {

namespace fs = std::filesystem;
using menucheck::Finding;
using menucheck::Problem;
using menucheck::Repair;

QString Path(const fs::path& path) { return QString::fromStdString(path.string()); }

// The element a finding names on the shown page: the one in its place in
// the row, else any of the row at its bounds (a page built with an element
// given up stands one place further up).
CanvasElement* ElementOf(TMS& page, const Finding& f) {
    // The index is trusted only when the bounds agree as well. If the finding says index 3 but an
    // earlier element was given up, the element now stands at 2: the first test fails and the
    // search by bounds finds it. Of several elements with equal bounds the first one wins. An
    // element moved or resized since the check is not found.
    const QRect at(f.bounds.Left, f.bounds.Top, f.bounds.Width, f.bounds.Height);
    auto pick = [&](const auto& live) -> CanvasElement* {
        if (f.index < live.size() && live[f.index]->Bounds() == at) return live[f.index];
        for (auto* e : live)
            if (e->Bounds() == at) return e;
        return nullptr;
    };
    // Dereferences the row unchecked, so callers must first rule out a finding without one, as
    // ShowFinding and RemoveFromShownPage do.
    return *f.row == SlotKind::Picture ? pick(page.Pictures.Live()) : pick(page.Tables.Live());
}

QString PageText(const Location& at) {
    if (at.mode == EditorMode::Home) return MenuCheckDialog::tr("首页 %1 级").arg(FromGbk(at.screenId));
    return MenuCheckDialog::tr("点菜 %1类 第%2页").arg(FromGbk(at.category)).arg(at.pageNo);
}

} // namespace

// ---- The probe ----------------------------------------------------------------

QtMenuCheckProbe::QtMenuCheckProbe(QFont captionFont) {
    // A font of its own: a copy would share its caches with the user
    // interface's font, which the check's thread is not to touch.
    mFont.fromString(captionFont.toString());
}

menucheck::PictureFacts QtMenuCheckProbe::Picture(const fs::path& path) const {
    QImageReader reader(Path(path));
    // The device's browser goes by the content, not by the name's extension.
    reader.setDecideFormatFromContent(true);
    // An empty result tells the check that the file cannot be read as a picture.
    if (!reader.canRead()) return {};
    QSize size = reader.size();
    // Some formats do not give their size without decoding. Only then is the whole image read,
    // which costs far more time than the header.
    if (!size.isValid()) {
        const QImage image = reader.read();
        if (image.isNull()) return {};
        size = image.size();
    }
    return {true, size.width(), size.height()};
}

int QtMenuCheckProbe::TextWidth(std::string_view gbk) const {
    // Calls that share this probe take turns at its font, since measuring fills the font's caches
    // even though the method is const.
    const std::lock_guard lock(mMutex);
    return QFontMetrics(mFont).horizontalAdvance(FromGbk(gbk));
}

// ---- Repairs ------------------------------------------------------------------

CanvasElement* ShowFinding(NavigationContext& ctx, const Finding& finding) {
    // A finding about the menu as a whole has no place; the page in the context then stays as it
    // was.
    if (!finding.at) return nullptr;
    TMS* page = ShowPageAt(ctx, *finding.at);
    // A page that was not built holds no elements and must not be saved, so the context gets
    // nullptr for it rather than the page.
    ctx.page = page && page->Built ? page : nullptr;
    // A null result does not mean that nothing was shown: for a finding about the page itself,
    // such as its background, the page is up but there is no element to select.
    if (!ctx.page || !finding.row) return nullptr;
    CanvasElement* element = ElementOf(*ctx.page, finding);
    if (element) element->Select();
    return element;
}

// Gives the check the record file as it would read with the shown page written into it, so that
// edits not yet saved are checked too. The text is made in memory and the file stays untouched.
// Without a built page the result is empty.
menucheck::HeldRecords HeldRecordsOf(const NavigationContext& ctx) {
    const TMS* page = ctx.page;
    if (!page || !page->Built) return {};
    const std::string file = ctx.state.CurrentRecordFile;
    try {
        const std::string bytes = records::RecordStore(ctx.state.workspace).LoadBytes(file);
        return {{file, WritePage(bytes, PageOf(*page, ctx.state.Mode()))}};
    } catch (const std::exception&) {
        return {};  // the check reads the file as it stands, or finds it missing
    }
}

void ScalePictureToScreen(const Workspace& workspace, const fs::path& path) {
    QImageReader reader(Path(path));
    reader.setDecideFormatFromContent(true);
    // Asked before read(), while the device still stands at the start of the picture; the result
    // is needed below to write the picture back in its own format.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull()) throw EInvalidGraphic(path.string() + ": " + reader.errorString().toStdString());
    // The picture is fitted into the screen with its proportions kept. For a box of 1000×500, a
    // picture of 2000×2000 becomes 500×500: the tighter side decides.
    const QImage scaled =
        image.scaled(QSize(menucheck::kScreenWidth, menucheck::kScreenHeight), Qt::KeepAspectRatio,
                     Qt::SmoothTransformation);
    // Encoded into memory first, so that a failure of the encoder throws before the file in the
    // workspace is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(scaled)) throw EInOutError(path.string() + ": " + writer.errorString().toStdString());
    WriteWorkspaceFile(workspace, path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

namespace {

// Whether the shown page is the one at `at`.
bool IsShownPage(const NavigationContext& ctx, const Location& at) {
    const TMS* page = ctx.page;
    if (!page || ctx.state.Mode() != at.mode || ctx.state.CurrentScreenId != at.screenId) return false;
    // At home the level alone identifies the page. In ordering mode the pages share one level id,
    // so category and page number must match too.
    return at.mode == EditorMode::Home || (page->Frame.at.category == at.category && page->Frame.at.pageNo == at.pageNo);
}

// Takes the finding's record out of its record file, in one rewrite.
RepairOutcome RemoveRecordLine(NavigationContext& ctx, const Finding& f, const QString& text) {
    const records::RecordStore store(ctx.state.workspace);
    const std::string file(f.at->RecordFile());
    const std::vector<std::string> lines = store.LoadLines(file);
    // Compared as the exact line the check saw. A record edited or removed since gives Gone, and
    // this happens before the recorder exists, so no step is left behind.
    if (std::find(lines.begin(), lines.end(), f.record) == lines.end()) return RepairOutcome::Gone;
    StepRecorder step(ctx, text);
    // Must come after the recorder is made, because tracking outside a recording keeps nothing,
    // and before the commit, because it takes the file's old bytes.
    if (ctx.history) ctx.history->TrackFiles({store.RecordFilePath(file)});
    // Read before the commit for the history's before-and-after pair. The write is reported below
    // as no page save, since this step itself rewrites the file.
    const std::optional<std::string> before = RecordFileBytes(ctx.state.workspace, file);
    records::RecordBatch batch(store, file);
    batch.DeleteRecordLines({f.record});
    batch.Commit();
    // The step's undo puts the file's bytes back.
    if (ctx.history)
        ctx.history->RecordFileWritten(ctx.host, file, before, RecordFileBytes(ctx.state.workspace, file), false);
    return RepairOutcome::Done;
}

RepairOutcome RemoveFromShownPage(NavigationContext& ctx, const Finding& f, const QString& text) {
    // A finding without a row is about the background. It is removed only while the page still has
    // the picture that the finding names.
    if (!f.row) {
        if (ctx.page->Frame.background != f.subject) return RepairOutcome::Gone;
        StepRecorder step(ctx, text);
        ctx.page->RemoveBackground();
        return RepairOutcome::Done;
    }
    CanvasElement* e = ElementOf(*ctx.page, f);
    if (!e) return RepairOutcome::Gone;
    // Made only once the element is known to exist, and before the removal, since the recorder
    // takes the page's state when it is constructed.
    StepRecorder step(ctx, text);
    // The two rows hold TA and TB elements, so whatever is not a picture here is a table and the
    // static cast holds.
    if (auto* picture = dynamic_cast<TA*>(e)) RemovePicture(ctx, picture);
    else RemoveTable(ctx, static_cast<TB*>(e));
    return RepairOutcome::Done;
}

} // namespace

RepairOutcome RepairFinding(NavigationContext& ctx, const Finding& f) {
    const QString text = MenuCheckDialog::RepairText(f.repair);
    if (f.repair == Repair::None) return RepairOutcome::Gone;
    // Steps are recorded against a page, so with none shown the finding's own page is opened
    // first. A finding without a place cannot supply one and ends in NoPage.
    if (!ctx.page && f.at) ShowFinding(ctx, f);
    if (!ctx.page) return RepairOutcome::NoPage;
    switch (f.repair) {
    case Repair::None: break;
    case Repair::RemoveRecord:
        if (!f.at) break;
        // The shown page is saved from its elements: a line taken out of the file alone would be
        // written back by the next save. For the shown page the element goes, for another page the
        // line in the file.
        return IsShownPage(ctx, *f.at) ? RemoveFromShownPage(ctx, f, text) : RemoveRecordLine(ctx, f, text);
    case Repair::MoveOntoScreen: {
        // Comes before the recorder, which notes the page and selection it finds when made;
        // showing the page afterwards would put the step in the wrong place.
        CanvasElement* e = ShowFinding(ctx, f);
        if (!e) return RepairOutcome::Gone;
        StepRecorder step(ctx, text);
        const QRect b = e->Bounds();
        const records::Bounds to = menucheck::OntoScreen({b.left(), b.top(), b.width(), b.height()});
        e->SetBounds(to.Left, to.Top, to.Width, to.Height);
        return RepairOutcome::Done;
    }
    case Repair::ScalePictureDown: {
        if (!fs::is_regular_file(f.picturePath)) return RepairOutcome::Gone;
        StepRecorder step(ctx, text);
        // The old bytes are taken here, between the start of the step and the rewrite, so that
        // undo can restore the larger picture.
        if (ctx.history) ctx.history->TrackFiles({f.picturePath});
        ScalePictureToScreen(ctx.state.workspace, f.picturePath);
        return RepairOutcome::Done;
    }
    case Repair::RemoveUnusedPicture: {
        if (!fs::is_regular_file(f.picturePath)) return RepairOutcome::Gone;
        StepRecorder step(ctx, text);
        // Keeps the picture's bytes before the file goes, so that undo can bring it back.
        if (ctx.history) ctx.history->TrackFiles({f.picturePath});
        RemoveWorkspaceFile(ctx.state.workspace, f.picturePath);
        return RepairOutcome::Done;
    }
    }
    // Reached by a record finding that has no place, as there is no file to take the record from.
    return RepairOutcome::Gone;
}

// ---- The dialog ---------------------------------------------------------------

QString MenuCheckDialog::LineText(const Finding& f) {
    const QString s = FromGbk(f.subject);
    QString what;
    switch (f.problem) {
    case Problem::PictureMissing: what = tr("图片 %1 不存在").arg(s); break;
    case Problem::PictureUndecodable: what = tr("图片 %1 不能读取").arg(s); break;
    case Problem::PictureTooLarge:
        what = tr("图片 %1 为 %2×%3，超过 %4×%5")
                   .arg(s)
                   .arg(f.pictureWidth)
                   .arg(f.pictureHeight)
                   .arg(menucheck::kScreenWidth)
                   .arg(menucheck::kScreenHeight);
        break;
    case Problem::PictureTooHeavy:
        // Whole kilobytes, rounded down: 2047 bytes show as 1 KB.
        what = tr("图片 %1 有 %2 KB，超过 %3 KB").arg(s).arg(f.pictureBytes / 1024).arg(menucheck::kMaxPictureBytes / 1024);
        break;
    case Problem::DishGone: what = tr("菜品 %1 已不在菜品表中").arg(s); break;
    case Problem::PriceNotNumber: what = tr("菜品 %1 的价格不是数字").arg(s); break;
    case Problem::OffScreen: what = tr("元素超出屏幕"); break;
    case Problem::Hidden: what = tr("元素被上面的元素完全遮住"); break;
    case Problem::CaptionTooWide: what = tr("菜品 %1 的名称和价格超出元素宽度").arg(s); break;
    case Problem::RecordUnreadable: what = tr("记录的位置或大小不是数字：%1").arg(FromGbk(f.record)); break;
    case Problem::DishNotPlaced: what = tr("菜品 %1 不在任何页面上").arg(s); break;
    case Problem::LevelNotOpened: what = tr("没有图片打开这一级"); break;
    case Problem::PictureUnused: what = tr("TP 中的图片 %1 没有用到").arg(s); break;
    }
    return (f.at ? PageText(*f.at) : tr("整个菜单")) + tr("：") + what;
}

// One wording serves as the button's caption, the list's notes and the name of the undo step. None
// gives an empty string, which UpdateButtons replaces with the general caption.
QString MenuCheckDialog::RepairText(Repair repair) {
    switch (repair) {
    case Repair::None: break;
    case Repair::ScalePictureDown: return tr("缩小图片");
    case Repair::RemoveRecord: return tr("删除记录");
    case Repair::MoveOntoScreen: return tr("移回屏幕");
    case Repair::RemoveUnusedPicture: return tr("移除未用图片");
    }
    return {};
}

MenuCheckDialog::MenuCheckDialog(Workspace workspace, Runner runner, ProbeSource probe, QWidget* parent)
    : QDialog(parent), mWorkspace(std::move(workspace)), mRunner(std::move(runner)),
      mProbeSource(std::move(probe)) {
    setObjectName(QStringLiteral("MenuCheckDialog"));
    setWindowTitle(tr("检查菜单"));
    resize(640, 420);
    mList = new QListWidget(this);
    mStatus = new QLabel(this);
    mProgress = new QProgressBar(this);
    mCancel = new QPushButton(tr("取消"), this);
    mOpen = new QPushButton(tr("打开页面"), this);
    mRepair = new QPushButton(tr("修复"), this);
    mRecheck = new QPushButton(tr("重新检查"), this);
    auto* close = new QPushButton(tr("关闭"), this);
    mProgress->hide();
    mCancel->hide();

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(mProgress, 1);
    progressRow->addWidget(mCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(mOpen);
    buttons->addWidget(mRepair);
    buttons->addStretch(1);
    buttons->addWidget(mRecheck);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mStatus);
    layout->addLayout(progressRow);
    layout->addWidget(mList, 1);
    layout->addLayout(buttons);

    mPoll = new QTimer(this);
    // The timer fires on the dialog's own thread, so the worker never has to touch a widget.
    mPoll->setInterval(50);
    connect(mPoll, &QTimer::timeout, this, &MenuCheckDialog::Poll);
    connect(mCancel, &QPushButton::clicked, this, &MenuCheckDialog::CancelCheck);
    connect(mRecheck, &QPushButton::clicked, this, &MenuCheckDialog::StartCheck);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(mOpen, &QPushButton::clicked, this, [this] { OpenLine(mList->currentRow()); });
    connect(mRepair, &QPushButton::clicked, this, [this] { RepairLine(mList->currentRow()); });
    connect(mList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OpenLine(mList->row(item)); });
    connect(mList, &QListWidget::currentRowChanged, this, &MenuCheckDialog::UpdateButtons);
    UpdateButtons();
}

MenuCheckDialog::~MenuCheckDialog() {
    // The check's thread reads the workspace and the probe: it ends first.
    if (mCheckProgress) mCheckProgress->Cancel();
    // Uses wait() and not get(), so that a failure of the check is not thrown out of the
    // destructor.
    if (mRunning.valid()) mRunning.wait();
}

void MenuCheckDialog::StartCheck() {
    // Must precede the new CheckProgress below, since it cancels through the old one. The wait
    // that follows blocks until the old check has noticed.
    CancelCheck();
    if (mRunning.valid()) mRunning.wait();
    mRunning = {};
    mFindings.clear();
    mRepaired.clear();
    mList->clear();
    mCancelled = false;
    mCheckProgress = std::make_shared<menucheck::CheckProgress>();
    mStatus->setText(tr("正在检查……"));
    // An empty range makes a busy bar, which serves until the total is known.
    mProgress->setRange(0, 0);
    mProgress->hide();
    mCancel->hide();
    menucheck::HeldRecords held;
    // Filled by reference, so the runner has to call back before it returns. The page is read here
    // because the worker must not touch the canvas.
    if (mRunner) mRunner([&](NavigationContext& ctx) { held = HeldRecordsOf(ctx); });
    // The worker holds what it reads: the dialog may go before it ends.
    std::shared_ptr<const menucheck::MenuCheckProbe> probe = mProbeSource();
    // The explicit policy matters: a deferred task would never report ready to Poll, and the check
    // would not start.
    mRunning = std::async(std::launch::async,
                          [ws = mWorkspace, probe, progress = mCheckProgress, held = std::move(held)] {
                              return menucheck::CheckMenu(ws, *probe, progress.get(), kAppVersion, held);
                          });
    mSince.start();
    mPoll->start();
    UpdateButtons();
}

// Only asks the worker to stop. Poll keeps running until the worker ends, and Finish then lists
// what was found up to there.
void MenuCheckDialog::CancelCheck() {
    if (mCheckProgress) mCheckProgress->Cancel();
}

void MenuCheckDialog::Poll() {
    if (!mRunning.valid()) return mPoll->stop();
    // A wait of zero seconds only looks at the state, so the dialog stays responsive.
    if (mRunning.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return Finish();
    // A quick check shows no progress: it would only flicker.
    if (mSince.elapsed() < 500) return;
    mProgress->show();
    mCancel->show();
    const int total = mCheckProgress->Total();
    // The total is 0 until the check has counted its work; until then the busy bar stays.
    if (total > 0) {
        mProgress->setRange(0, total);
        mProgress->setValue(mCheckProgress->Done());
    }
}

void MenuCheckDialog::Finish() {
    mPoll->stop();
    menucheck::CheckReport report;
    try {
        // Rethrows here whatever the check threw on its thread.
        report = mRunning.get();
    } catch (...) {
        mRunning = {};
        mStatus->setText(tr("检查失败"));
        mProgress->hide();
        mCancel->hide();
        // Rethrown inside the runner, so that the failure comes out where that of a command would.
        if (mRunner) mRunner([failure = std::current_exception()](NavigationContext&) { std::rethrow_exception(failure); });
        return;
    }
    mRunning = {};
    mCancelled = report.cancelled;
    mFindings = std::move(report.findings);
    // Sized before FillList, because changes to the list can call UpdateButtons, which indexes
    // both vectors by row.
    mRepaired.assign(mFindings.size(), false);
    mProgress->hide();
    mCancel->hide();
    FillList();
    if (mCancelled) mStatus->setText(tr("检查已取消，以下是已找到的 %1 个问题").arg(mFindings.size()));
    else if (mFindings.empty()) mStatus->setText(tr("没有发现问题"));
    else mStatus->setText(tr("发现 %1 个问题").arg(mFindings.size()));
    UpdateButtons();
}

// Adds one item per finding in the same order. Sorting or filtering the list would make the rows
// point at other findings.
void MenuCheckDialog::FillList() {
    mList->clear();
    for (const Finding& f : mFindings) {
        QString line = LineText(f);
        if (f.repair != Repair::None) line += tr("（可%1）").arg(RepairText(f.repair));
        mList->addItem(line);
    }
}

void MenuCheckDialog::UpdateButtons() {
    const int row = mList->currentRow();
    // The current row is -1 when nothing is selected, so the sign is tested before the cast to
    // size_t.
    const bool valid = !Checking() && row >= 0 && static_cast<size_t>(row) < mFindings.size();
    mOpen->setEnabled(valid && mFindings[static_cast<size_t>(row)].at.has_value());
    mRepair->setEnabled(valid && mFindings[static_cast<size_t>(row)].repair != Repair::None &&
                        !mRepaired[static_cast<size_t>(row)]);
    mRepair->setText(valid ? RepairText(mFindings[static_cast<size_t>(row)].repair) : tr("修复"));
    if (mRepair->text().isEmpty()) mRepair->setText(tr("修复"));
    mRecheck->setEnabled(!Checking());
}

void MenuCheckDialog::OpenLine(int line) {
    // The button handlers pass the current row as it is, which may be -1.
    if (line < 0 || static_cast<size_t>(line) >= mFindings.size()) return;
    if (mRunner) mRunner([&](NavigationContext& ctx) { ShowFinding(ctx, mFindings[static_cast<size_t>(line)]); });
}

void MenuCheckDialog::RepairLine(int line) {
    // The last test keeps a double click or a repeated call from repairing the same finding twice.
    if (line < 0 || static_cast<size_t>(line) >= mFindings.size() || mRepaired[static_cast<size_t>(line)]) return;
    if (!mRunner) return;
    mRunner([&](NavigationContext& ctx) {
        const Finding& f = mFindings[static_cast<size_t>(line)];
        // Only Done reaches the marking below. The other outcomes leave the lambda with a message,
        // so the line keeps its repair on offer.
        switch (RepairFinding(ctx, f)) {
        case RepairOutcome::Done: break;
        case RepairOutcome::Gone: ctx.prompt.ShowMessage(tr("此问题已有变化，请重新检查菜单")); return;
        case RepairOutcome::NoPage: ctx.prompt.ShowMessage(tr("请先进入首页或点菜模式，修复才能撤销")); return;
        }
        mRepaired[static_cast<size_t>(line)] = true;
        // Builds the line anew, so that the note of a possible repair gives way to the note of the
        // one made.
        if (QListWidgetItem* item = mList->item(line)) item->setText(LineText(f) + tr("（已%1）").arg(RepairText(f.repair)));
    });
    UpdateButtons();
}

} // namespace qv::commands
