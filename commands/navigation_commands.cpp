#include "commands/navigation_commands.h"

#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "catalogue/QVMem.h"
#include "commands/edit_history.h"
#include "commands/texts.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "records/record_grammar.h"
#include "records/record_store.h"
#include "records/record_values.h"

#include <QCoreApplication>
#include <QTabWidget>

#include <algorithm>
#include <unordered_map>

namespace qv::commands {

namespace {

const std::string kHomeFile(records::kHomeFile);
const std::string kOrderingFile(records::kOrderingFile);
const std::string kOrderingScreen(records::kOrderingScreen);
const std::string kOrderingEntry(records::kOrderingEntry);
// The notice dialog shows its heading translated.
const char* const kMissingFilesHeading = QT_TRANSLATE_NOOP("qv::TForm7", "以下文件缺失，程序无法运行！");
const char* const kOversizeHeading =
    QT_TRANSLATE_NOOP("qv::TForm7", "以下图片分辨率过高，请调整为1024×768分辨率或更小分辨率的图片！");

// Gives CurrentRecordFile back its value unless the mode entry got through
// its checks, also when a check or the seeding throws.
class RecordFileRestorer {
public:
    explicit RecordFileRestorer(std::string& file) : mFile(file), mSaved(file) {}
    ~RecordFileRestorer() {
        if (!mCommitted) mFile = mSaved;
    }
    void Commit() { mCommitted = true; }

private:
    std::string& mFile;
    std::string mSaved;
    bool mCommitted = false;
};

void ShowNotice(NavigationContext& ctx, const char* heading) {
    ctx.state.NoticeHeading = QString::fromUtf8(heading);
    ctx.nav.ShowNotice();
}

// The default records a mode's file lacks, appended; the history knows the
// file's new bytes.
void SeedDefaultRecords(NavigationContext& ctx, const std::string& recordFile) {
    const records::RecordStore store(ctx.state.workspace);
    if (!ctx.history) return store.SeedDefaultRecords(recordFile);
    const std::optional<std::string> before = RecordFileBytes(ctx.state.workspace, recordFile);
    store.SeedDefaultRecords(recordFile);
    ctx.history->RecordFileWritten(ctx.host, recordFile, before, RecordFileBytes(ctx.state.workspace, recordFile),
                                   false);
}

// The checks of a mode entry, with the default records seeded in between.
bool RunEntryChecks(NavigationContext& ctx, const std::string& recordFile) {
    const records::RecordStore store(ctx.state.workspace);
    auto& notice = ctx.state.NoticeList;
    bool ok = store.CheckCatalogueFiles(notice);
    if (ok) {
        SeedDefaultRecords(ctx, recordFile);
        ok = store.CheckPicturesExist(recordFile, notice);
    }
    if (!ok) ShowNotice(ctx, kMissingFilesHeading);
    return ok;
}

} // namespace

void BuildShownPage(TMS& page) {
    CanvasState& state = page.Context().state;
    auto takeLink = [&] {
        if (page.LinkedParent) state.ParentScreenId = *page.LinkedParent;
    };
    try {
        if (state.Mode() == EditorMode::Ordering) BuildOrderingPage(page);
        else BuildHomeLevel(page);
    } catch (...) {
        takeLink();
        throw;
    }
    takeLink();
}

void BuildShownLevel(EditorState& state, TMS& page) {
    page.Frame.at.screenId = state.CurrentScreenId;
    BuildShownPage(page);
}

namespace {

// A page build's failure for the reporter, then which dish stopped it.
void ReportBuildFailure(NavigationContext& ctx, const TMS& page, std::exception_ptr failure) {
    ctx.host.ReportFailure(failure);
    if (!page.UnshownDish.empty())
        ctx.prompt.ShowMessage(Texts::tr("菜品") + FromGbk(page.UnshownDish) + Texts::tr("未能显示！"));
}

// Builds an ordering page; a failure is reported and the page stays unbuilt.
void BuildOrderingPageReported(NavigationContext& ctx, TMS& page) {
    try {
        BuildOrderingPage(page);
    } catch (...) {
        ReportBuildFailure(ctx, page, std::current_exception());
    }
}

// Every road away from the shown page writes it first, as a page step does:
// its elements are the only copy of the operator's edits. A write that fails
// stops the road there, with the page still shown.
void SavePageLeft(NavigationContext& ctx) {
    SaveShownPage(ctx, ShownPage(ctx.pages));
}

// The pages go: nothing stays selected, the status strip names nothing.
void DestroyModePages(NavigationContext& ctx) {
    ClearSelection(ctx.state, ctx.host);
    DestroyPages(ctx.pages, ctx.state);
}

void ShowStepResult(NavigationContext& ctx) {
    ctx.nav.ShowLevelStep(FromGbk(ctx.state.ParentScreenId) + QStringLiteral(" : ") +
                          FromGbk(ctx.state.CurrentScreenId));
    toolbar::AfterStepShown(ctx.host, ctx.state.CurrentScreenId == kRootLevel);
}

// The next level of a home page; the ordering entry picture enters
// ordering mode, and when it cannot be entered the level left is shown
// again, so that the home page is not left empty under a level id whose
// save would drop the common records. False when ordering mode was entered.
bool NextHomeLevel(NavigationContext& ctx, TMS& page) {
    EditorState& state = ctx.state;
    SaveShownPage(ctx, &page);
    ClearPage(page);
    const int pageCount = page.PageCount;
    NextPageNumber(page);
    toolbar::AfterHomeStep(ctx.host);
    const std::string parent = state.ParentScreenId, current = state.CurrentScreenId;
    state.ParentScreenId = state.CurrentScreenId;
    state.CurrentScreenId = state.NextScreenId;
    if (state.CurrentScreenId != kOrderingEntry) {
        BuildShownLevel(state, page);
        return true;
    }
    auto backToLevel = [&] {
        state.CurrentScreenId = current;
        state.ParentScreenId = parent;
        page.Frame.at.pageNo -= 1;
        page.PageCount = pageCount;
        ctx.host.ShowPageCounter(page.Frame.at.pageNo, page.PageCount);
        toolbar::AfterBackToLevel(ctx.host, page.Frame.at.pageNo);
        BuildShownLevel(state, page);
    };
    bool entered = false;
    try {
        entered = EnterOrderingMode(ctx);
    } catch (...) {
        if (state.Mode() != EditorMode::Ordering) backToLevel();
        throw;
    }
    if (entered) return false;
    backToLevel();
    return true;
}

} // namespace

bool EnterHomeMode(NavigationContext& ctx) {
    EditorState& state = ctx.state;
    SavePageLeft(ctx);
    RecordFileRestorer restorer(state.CurrentRecordFile);
    state.CurrentRecordFile = kHomeFile;
    if (!RunEntryChecks(ctx, kHomeFile)) return false;
    restorer.Commit();

    state.CurrentScreenId = std::string(kRootLevel);
    toolbar::AfterHomeEntry(ctx.host);
    ctx.nav.ShowModeCaptions(true);
    ctx.host.ShowPageCounter(1, 1);

    DestroyModePages(ctx);
    TMS* page = CreateHomePage(ctx.pages, ctx.Canvas());
    ctx.pages.setCurrentWidget(page);
    ctx.host.ShowPageCounter(1, 1);
    page->setCursor(Qt::CrossCursor);
    BuildShownLevel(state, *page);
    return true;
}

bool EnterOrderingMode(NavigationContext& ctx) {
    EditorState& state = ctx.state;
    SavePageLeft(ctx);
    RecordFileRestorer restorer(state.CurrentRecordFile);
    state.CurrentRecordFile = kOrderingFile;
    if (!RunEntryChecks(ctx, kOrderingFile)) return false;

    // The category lines are read before the pages go, so that a failure
    // here still leaves the pages shown before.
    const catalogue::Catalogue catalogue(state.workspace);
    std::vector<std::string> categories = catalogue.OrderingCategoryLines();
    const records::RecordStore store(state.workspace);
    if (!store.CheckPictureSizes(kOrderingFile, state.NoticeList)) ShowNotice(ctx, kOversizeHeading);
    restorer.Commit();

    state.CurrentScreenId = kOrderingScreen;
    toolbar::AfterOrderingEntry(ctx.host);
    ctx.nav.ShowModeCaptions(false);
    ctx.host.ShowPageCounter(1, 1);

    DestroyModePages(ctx);
    state.CategoryList = std::move(categories);
    TMS* first = nullptr;
    for (const auto& line : state.CategoryList) {
        TMS* page = CreateOrderingPage(ctx.pages, ctx.Canvas(), line);
        if (!first) first = page;
    }
    if (first) ctx.pages.setCurrentWidget(first);
    ctx.host.ShowPageCounter(1, 1);
    ctx.nav.BuildStrip(ShownPage(ctx.pages));
    if (first) BuildOrderingPageReported(ctx, *first);
    return true;
}

void ShowCategory(NavigationContext& ctx, int index, const std::string& labelText) {
    TMS* shown = ShownPage(ctx.pages);
    if (!shown) return;
    // Whatever the label says, the page left is written before it is
    // cleared, or its edits would be lost.
    toolbar::AfterLeavingCategory(ctx.host);
    SaveShownPage(ctx, shown);
    ClearPage(*shown);
    shown->Frame.at.pageNo = 1;
    ctx.pages.setCurrentIndex(index);
    TMS* page = ShownPage(ctx.pages);
    if (!page) return;
    ctx.host.ShowPageCounter(1, page->PageCount);
    page->Frame.at.pageNo = 1;
    // A page that cannot be built completely still gets the strip, so
    // that the other categories stay one click away.
    std::exception_ptr failure;
    try {
        BuildOrderingPage(*page);
    } catch (...) {
        failure = std::current_exception();
    }
    ctx.nav.MoveStripToPage(*page, labelText);
    if (failure) ReportBuildFailure(ctx, *page, failure);
}

void NextPageCommand(NavigationContext& ctx) {
    TMS* page = ShownPage(ctx.pages);
    if (!page) return;
    if (ctx.state.Mode() != EditorMode::Ordering) {
        if (!NextHomeLevel(ctx, *page)) return;
    } else {
        SaveShownPage(ctx, page);
        ClearPage(*page);
        NextPageNumber(*page);
        BuildOrderingPageReported(ctx, *page);
    }
    ShowStepResult(ctx);
}

void PreviousPageCommand(NavigationContext& ctx) {
    TMS* page = ShownPage(ctx.pages);
    if (!page) return;
    if (ctx.state.Mode() != EditorMode::Ordering) {
        SaveShownPage(ctx, page);
        ClearPage(*page);
        PreviousPageNumber(*page);
        toolbar::AfterHomeStep(ctx.host);
        ctx.state.CurrentScreenId = ctx.state.ParentScreenId;
        BuildShownLevel(ctx.state, *page);
    } else {
        SaveShownPage(ctx, page);
        ClearPage(*page);
        PreviousPageNumber(*page);
        BuildOrderingPageReported(ctx, *page);
    }
    ShowStepResult(ctx);
}

namespace {

bool EnterMode(NavigationContext& ctx, EditorMode mode) {
    if (mode == EditorMode::Home) return EnterHomeMode(ctx);
    if (mode == EditorMode::Ordering) return EnterOrderingMode(ctx);
    return false;
}

int CategoryTab(const QTabWidget& pages, const std::string& category) {
    for (int i = 0; i < pages.count(); ++i)
        if (const auto* page = qobject_cast<const TMS*>(pages.widget(i)); page && page->Frame.at.category == category)
            return i;
    return -1;
}

// The shown page left for another page of the same mode at `at`: written,
// cleared, and the target numbered as a page step numbers it.
TMS* LeaveFor(NavigationContext& ctx, TMS& shown, TMS& target, int pageNo) {
    SaveShownPage(ctx, &shown);
    ClearPage(shown);
    target.Frame.at.pageNo = pageNo;
    target.PageCount = std::max(target.PageCount, pageNo);
    ctx.host.ShowPageCounter(target.Frame.at.pageNo, target.PageCount);
    toolbar::AfterPageShown(ctx.host, pageNo);
    return &target;
}

// The levels from the root down to `level` by the pictures that open them;
// a level that no picture opens stands right under the root.
std::vector<std::string> LevelPath(const std::vector<std::string>& lines, const std::string& level) {
    std::unordered_map<std::string, std::string> parentOf;
    for (const std::string& line : lines) {
        const records::HomeRecord r = records::CutHomeLine(line);
        if (r.Kind == records::element_kind::Link) parentOf.try_emplace(r.ElementId, r.ScreenId);
    }
    std::vector<std::string> path{level};
    while (path.back() != kRootLevel && path.size() <= parentOf.size() + 1) {
        auto it = parentOf.find(path.back());
        path.push_back(it == parentOf.end() ? std::string(kRootLevel) : it->second);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

TMS* ShowLocation(NavigationContext& ctx, const Location& at, const std::string& parent, bool build) {
    EditorState& state = ctx.state;
    TMS* shown = ShownPage(ctx.pages);
    if (shown && state.Mode() == at.mode && SamePage(LocationOf(*shown), at)) return shown;
    if (state.Mode() != at.mode) {
        if (!EnterMode(ctx, at.mode)) return nullptr;
        shown = ShownPage(ctx.pages);
        if (shown && SamePage(LocationOf(*shown), at)) return shown;
    }
    if (!shown) return nullptr;
    if (at.mode == EditorMode::Home) {
        LeaveFor(ctx, *shown, *shown, at.pageNo);
        toolbar::AfterHomeStep(ctx.host);
        state.CurrentScreenId = at.screenId;
        state.ParentScreenId = parent;
        shown->Frame.at.screenId = at.screenId;
        if (build) BuildShownPage(*shown);
    } else {
        const int tab = CategoryTab(ctx.pages, at.category);
        if (tab < 0) {
            // The catalogue no longer lists the category: nothing to show,
            // and nothing was changed on the way.
            ctx.host.ShowStatusLine(Texts::tr("该页所在的类别已不在菜单中"));
            return nullptr;
        }
        TMS* page = LeaveFor(ctx, *shown, *qobject_cast<TMS*>(ctx.pages.widget(tab)), at.pageNo);
        if (page != shown) {
            ctx.pages.setCurrentIndex(tab);
            ctx.nav.MoveStripToPage(*page, {});
        }
        if (build) BuildOrderingPageReported(ctx, *page);
    }
    ShowStepResult(ctx);
    return ShownPage(ctx.pages);
}

TMS* ShowPageAt(NavigationContext& ctx, const Location& at) {
    if (at.mode != EditorMode::Home) return ShowLocation(ctx, at, {});
    const records::RecordStore store(ctx.state.workspace);
    const std::vector<std::string> path = LevelPath(store.LoadLines(kHomeFile), at.screenId);
    Location level = at;
    level.pageNo = static_cast<int>(path.size());
    return ShowLocation(ctx, level, path.size() > 1 ? path[path.size() - 2] : std::string(records::kNoBackLink));
}

} // namespace qv::commands
