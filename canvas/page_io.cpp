// Page creation, page steps and the page writers.
#include "canvas/page_io.h"

#include "canvas/canvas_texts.h"
#include "canvas/captions.h"
#include "canvas/document/page_records.h"
#include "canvas/canvas_state.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "canvas/written_page.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/gbk_text.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/record_store.h"

#include <QTabWidget>

#include <algorithm>

namespace qv {

namespace {

void ConfigureTabs(QTabWidget& pageControl) {
    pageControl.setTabPosition(QTabWidget::South);
}

} // namespace

void StartHomePage(TMS& page) {
    page.Caption = Gbk("00首页");
    page.Frame = PageFrame{HomeLevelAt(std::string(kRootLevel)), {}, {}, {}};
    page.Pictures.Last = -1;
    page.Tables.Last = 0;
    page.PageCount = 1;
}

void StartOrderingPage(TMS& page, const std::string& categoryLine) {
    page.Caption = categoryLine;
    // The category code is the line's first two bytes, so "05Soups" gives "05"; a shorter line is
    // taken whole.
    page.Frame = PageFrame{OrderingPageAt(categoryLine.substr(0, std::min<size_t>(2, categoryLine.size())), 1), {}, {}, {}};
    page.Pictures.Last = 0;
    page.Tables.Last = -1;
    // The count trails the page number until NextPageNumber lifts it: from page 1 with count 0,
    // one step gives page 2 of 2.
    page.PageCount = 0;
}

TMS* CreateHomePage(QTabWidget& pageControl, CanvasContext context) {
    ConfigureTabs(pageControl);
    auto* page = new TMS(context);
    StartHomePage(*page);
    page->setCursor(Qt::CrossCursor);
    page->setAccessibleName(CanvasTexts::tr("00首页"));
    // addTab reparents the page, so the tab control owns it and the returned pointer is only
    // borrowed.
    pageControl.addTab(page, CanvasTexts::tr("00首页"));
    pageControl.setCurrentWidget(page);
    return page;
}

TMS* CreateOrderingPage(QTabWidget& pageControl, CanvasContext context, const std::string& categoryLine) {
    ConfigureTabs(pageControl);
    auto* page = new TMS(context);
    StartOrderingPage(*page, categoryLine);
    page->setAccessibleName(FromGbk(categoryLine));
    // The new tab is not made current, so a page already shown stays in front.
    pageControl.addTab(page, FromGbk(categoryLine));
    return page;
}

void DestroyPages(QTabWidget& pageControl, CanvasState& state) {
    while (pageControl.count() > 0) {
        QWidget* w = pageControl.widget(0);
        // removeTab takes the widget out of the control without deleting it, hence the delete that
        // follows.
        pageControl.removeTab(0);
        delete w;
    }
    // The selection may still point at elements of the pages just destroyed, so it is reset here.
    state.SelectedKind = SelectionKind::Nothing;
    state.SelectedPicture = nullptr;
    state.SelectedTable = nullptr;
}

TMS* ShownPage(const QTabWidget& pageControl) { return qobject_cast<TMS*>(pageControl.currentWidget()); }

void ClearPage(TMS& page) {
    // Goes first, while the elements a selection may point at still exist.
    ClearSelection(page.Context().state, page.Context().host);
    page.RemoveBackground();
    page.Pictures.Clear();
    page.Tables.Clear();
    // Of the frame only surplus and sources are dropped; its place stays, so the same page can be
    // built there again.
    page.Frame.surplus.clear();
    page.Frame.sources.clear();
    // Makes Save refuse the emptied page, which would otherwise be written over its records.
    page.Built = false;
    toolbar::AfterPageCleared(page.Context().host);
}

void NextPageNumber(TMS& page) {
    CanvasHost& host = page.Context().host;
    ++page.Frame.at.pageNo;
    // The count only grows here: stepping from 3 to 4 with count 3 makes it 4, while 2 to 3 leaves
    // it at 3.
    if (page.PageCount < page.Frame.at.pageNo) page.PageCount = page.Frame.at.pageNo;
    host.ShowPageCounter(page.Frame.at.pageNo, page.PageCount);
    toolbar::AfterNextPage(host);
}

// Expects a page number above 1. PageCount stays as it is: from page 2 of 4 the counter shows 1 of
// 4, and the toolbar is told that the first page is reached.
void PreviousPageNumber(TMS& page) {
    CanvasHost& host = page.Context().host;
    --page.Frame.at.pageNo;
    host.ShowPageCounter(page.Frame.at.pageNo, page.PageCount);
    toolbar::AfterPreviousPage(host, page.Frame.at.pageNo == 1);
}

Page PageOf(const TMS& page, EditorMode mode) {
    Page out;
    // Assigns just the PageFrame part. This overwrites the place too, so the mode must be set
    // after it; the rows are then filled from the live elements.
    static_cast<PageFrame&>(out) = page.Frame;
    out.at.mode = mode;
    for (const TA* e : page.Pictures.Live()) out.Row(SlotKind::Picture).push_back(e->Record());
    for (const TB* e : page.Tables.Live()) out.Row(SlotKind::Table).push_back(e->Record());
    return out;
}

std::vector<std::string> HomeLevelRecords(const TMS& page) { return ElementRecords(PageOf(page, EditorMode::Home)); }

std::vector<std::string> OrderingPageRecords(const TMS& page) {
    return ElementRecords(PageOf(page, EditorMode::Ordering));
}

namespace {

EditorMode WriterMode(const TMS& page) {
    return page.Context().state.Mode() == EditorMode::Ordering ? EditorMode::Ordering : EditorMode::Home;
}

} // namespace

Page PageOf(const TMS& page) { return PageOf(page, WriterMode(page)); }

Location LocationOf(const TMS& page) {
    Location at = page.Frame.at;
    at.mode = WriterMode(page);
    return at;
}

namespace {

bool Save(TMS* page, EditorMode mode) {
    if (!page || !page->Built) return false;
    const CanvasState& state = page->Context().state;
    const records::RecordStore store(state.workspace);
    records::RecordBatch batch(store, state.CurrentRecordFile);
    WritePage(batch, PageOf(*page, mode));
    batch.Commit();
    // Comes after Commit, so an exception while writing leaves the page's stacking as it was.
    StackAsWritten(*page);
    return true;
}

} // namespace

bool SaveHomeLevel(TMS* page) { return Save(page, EditorMode::Home); }

bool SaveOrderingPage(TMS* page) { return Save(page, EditorMode::Ordering); }

// The null test must come first, since WriterMode takes the page by reference.
bool SavePage(TMS* page) { return page && Save(page, WriterMode(*page)); }

// Fills a batch as Save does but does not commit it. Built is not checked here, so that is left to
// the caller.
std::string RecordBytesWithPage(const TMS& page) {
    const CanvasState& state = page.Context().state;
    const records::RecordStore store(state.workspace);
    records::RecordBatch batch(store, state.CurrentRecordFile);
    WritePage(batch, PageOf(page, WriterMode(page)));
    return batch.Bytes();
}

bool PageDiffersFromRecords(const TMS& page) {
    if (!page.Built) return false;
    const CanvasState& state = page.Context().state;
    try {
        const std::string bytes = records::RecordStore(state.workspace).LoadBytes(state.CurrentRecordFile);
        const Page shown = PageOf(page);
        // This WritePage works on bytes in memory. Equal bytes mean a save would change nothing,
        // which spares parsing the file.
        if (WritePage(bytes, shown) == bytes) return false;
        // The file may hold the page's records in another order than a save
        // writes them (a common picture's record where another page's save
        // put it): what counts is whether the file reads as the page shown.
        return ReadPage(SplitLines(bytes), shown.at).page != shown;
    } catch (const std::exception&) {
        // A record file that cannot be read cannot be shown to hold the page.
        return true;
    }
}

} // namespace qv
