// Page creation, page steps and the page writers.
#include "canvas/page_io.h"

#include "canvas/captions.h"
#include "canvas/editor_state.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "canvas/written_page.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/gbk_text.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/record_store.h"

#include <QTabWidget>

#include <algorithm>

namespace qv {

namespace {

records::Bounds BoundsOf(const CanvasElement& e) {
    const QRect g = e.Bounds();
    return {g.x(), g.y(), g.width(), g.height()};
}

void ConfigureTabs(QTabWidget& pageControl) {
    pageControl.setTabPosition(QTabWidget::South);
}

} // namespace

TMS* CreateHomePage(QTabWidget& pageControl, CanvasContext context) {
    ConfigureTabs(pageControl);
    auto* page = new TMS(context);
    page->Caption = Gbk("00首页");
    page->CategoryCode = "00";
    page->PictureLast = -1;
    page->TableLast = 0;
    page->PageNo = 1;
    page->PageCount = 1;
    page->setCursor(Qt::CrossCursor);
    pageControl.addTab(page, QStringLiteral("00首页"));
    pageControl.setCurrentWidget(page);
    return page;
}

TMS* CreateOrderingPage(QTabWidget& pageControl, CanvasContext context, const std::string& categoryLine) {
    ConfigureTabs(pageControl);
    auto* page = new TMS(context);
    page->Caption = categoryLine;
    page->CategoryCode = categoryLine.substr(0, std::min<size_t>(2, categoryLine.size()));
    page->PictureLast = 0;
    page->TableLast = -1;
    page->PageNo = 1;
    page->PageCount = 0;
    pageControl.addTab(page, FromGbk(categoryLine));
    return page;
}

void DestroyPages(QTabWidget& pageControl, EditorState& state) {
    while (pageControl.count() > 0) {
        QWidget* w = pageControl.widget(0);
        pageControl.removeTab(0);
        delete w;
    }
    state.SelectedKind = SelectionKind::Nothing;
    state.SelectedPicture = nullptr;
    state.SelectedTable = nullptr;
}

TMS* ShownPage(const QTabWidget& pageControl) { return qobject_cast<TMS*>(pageControl.currentWidget()); }

void ClearPage(TMS& page) {
    ClearSelection(page.Context().state, page.Context().host);
    page.RemoveBackground();
    for (int i = 0; i <= page.PictureLast && i < TMS::kSlotCount; ++i) {
        if (TA* e = page.Pictures[i]; e && e->Removed == 0) {
            delete e;
            page.Pictures[i] = nullptr;
        }
    }
    page.PictureLast = -1;
    for (int i = 0; i <= page.TableLast && i < TMS::kSlotCount; ++i) {
        if (TB* e = page.Tables[i]; e && e->Removed == 0) {
            delete e;
            page.Tables[i] = nullptr;
        }
    }
    page.TableLast = -1;
    page.SurplusRecords.clear();
    page.SourceRecords.clear();
    page.Built = false;
    toolbar::AfterPageCleared(page.Context().host);
}

void NextPageNumber(TMS& page) {
    CanvasHost& host = page.Context().host;
    ++page.PageNo;
    if (page.PageCount < page.PageNo) page.PageCount = page.PageNo;
    host.ShowPageCounter(page.PageNo, page.PageCount);
    toolbar::AfterNextPage(host);
}

void PreviousPageNumber(TMS& page) {
    CanvasHost& host = page.Context().host;
    --page.PageNo;
    host.ShowPageCounter(page.PageNo, page.PageCount);
    toolbar::AfterPreviousPage(host, page.PageNo == 1);
}

namespace {

// The source records that none of the prefixes the writer deletes reaches.
std::vector<std::string> RecordsBeyond(const std::vector<std::string>& sources,
                                       const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : sources) {
        const bool reached = std::any_of(prefixes.begin(), prefixes.end(),
                                         [&](const std::string& p) { return line.starts_with(p); });
        if (!reached) out.push_back(line);
    }
    return out;
}

} // namespace

std::vector<std::string> HomeLevelRecords(const TMS& page) {
    const EditorState& state = page.Context().state;
    const std::string& id = state.CurrentScreenId;
    std::vector<std::string> out;
    for (const TA* e : page.LivePictures()) {
        const std::string name = e->FileNamePart();
        if (name.empty()) continue;
        out.push_back(records::HomeElementRecord(e->Kind, id, e->ElementId, e->BackLink, BoundsOf(*e), name));
    }
    return out;
}

std::vector<std::string> OrderingPageRecords(const TMS& page) {
    std::vector<std::string> out;
    for (const TA* e : page.LivePictures()) {
        const std::string name = e->FileNamePart();
        if (name.empty()) continue;
        const bool noThumb = e->ShowState == ThumbState::Hidden;
        if (e->Kind == element_kind::Common) {
            // The element id is chosen from the name as written, flag included.
            out.push_back(records::OrderingCommonRecord(BoundsOf(*e), noThumb ? name + "N" : name, false));
        } else {
            out.push_back(records::OrderingPictureRecord(e->Kind, page.CategoryCode, page.PageNo, BoundsOf(*e),
                                                         name, noThumb));
        }
    }
    for (const TB* e : page.LiveTables())
        out.push_back(records::OrderingTableRecord(page.CategoryCode, page.PageNo, BoundsOf(*e),
                                                   catalogue::JoinDishIds(e->DishIds)));
    return out;
}

namespace {

// The deletions and appends of a page save, in the order of the
// record-by-record operations they stand for.
void FillHomeLevelBatch(records::RecordBatch& batch, const TMS& page) {
    const std::string& id = page.Context().state.CurrentScreenId;
    batch.DeleteRecordsByPrefix(records::HomeBackgroundPrefix(id));
    if (!page.BackgroundPath.empty()) {
        const std::string name = LastPathPartGbk(page.BackgroundFileName);
        if (!name.empty()) batch.AppendRecord(records::HomeBackgroundRecord(id, name));
    }
    batch.DeleteRecordsByPrefix(records::HomePicturesPrefix(id));
    batch.DeleteRecordsByPrefix(records::kHomeCommonPrefix);
    batch.DeleteRecordLines(RecordsBeyond(page.SourceRecords, {records::HomePicturesPrefix(id),
                                                               std::string(records::kHomeCommonPrefix)}));
    for (const std::string& record : HomeLevelRecords(page)) batch.AppendRecord(record);
    for (const std::string& record : page.SurplusRecords) batch.AppendRecord(record);
}

void FillOrderingPageBatch(records::RecordBatch& batch, const TMS& page) {
    batch.DeleteRecordsByPrefix(records::OrderingBackgroundPrefix(page.CategoryCode, page.PageNo));
    if (!page.BackgroundPath.empty()) {
        const std::string name = LastPathPartGbk(page.BackgroundFileName);
        if (!name.empty())
            batch.AppendRecord(records::OrderingBackgroundRecord(page.CategoryCode, page.PageNo, name));
    }
    batch.DeleteRecordsByPrefix(records::OrderingPicturesPrefix(page.CategoryCode, page.PageNo));
    batch.DeleteRecordsByPrefix(records::OrderingTablesPrefix(page.CategoryCode, page.PageNo));
    std::vector<std::string> prefixes = records::OrderingCommonPrefixes();
    for (const std::string& prefix : prefixes) batch.DeleteRecordsByPrefix(prefix);
    prefixes.push_back(records::OrderingPicturesPrefix(page.CategoryCode, page.PageNo));
    prefixes.push_back(records::OrderingTablesPrefix(page.CategoryCode, page.PageNo));
    batch.DeleteRecordLines(RecordsBeyond(page.SourceRecords, prefixes));
    for (const std::string& record : OrderingPageRecords(page)) batch.AppendRecord(record);
    for (const std::string& record : page.SurplusRecords) batch.AppendRecord(record);
}

void FillPageBatch(records::RecordBatch& batch, const TMS& page) {
    if (page.Context().state.Mode() == EditorMode::Ordering) FillOrderingPageBatch(batch, page);
    else FillHomeLevelBatch(batch, page);
}

} // namespace

bool SaveHomeLevel(TMS* page) {
    if (!page || !page->Built) return false;
    const EditorState& state = page->Context().state;
    const records::RecordStore store(state.workspace);
    records::RecordBatch batch(store, state.CurrentRecordFile);
    FillHomeLevelBatch(batch, *page);
    batch.Commit();
    StackAsWritten(*page);
    return true;
}

bool SaveOrderingPage(TMS* page) {
    if (!page || !page->Built) return false;
    const EditorState& state = page->Context().state;
    const records::RecordStore store(state.workspace);
    records::RecordBatch batch(store, state.CurrentRecordFile);
    FillOrderingPageBatch(batch, *page);
    batch.Commit();
    StackAsWritten(*page);
    return true;
}

bool SavePage(TMS* page) {
    if (!page) return false;
    return page->Context().state.Mode() == EditorMode::Ordering ? SaveOrderingPage(page) : SaveHomeLevel(page);
}

bool PageDiffersFromRecords(const TMS& page) {
    if (!page.Built) return false;
    const EditorState& state = page.Context().state;
    const records::RecordStore store(state.workspace);
    try {
        records::RecordBatch batch(store, state.CurrentRecordFile);
        FillPageBatch(batch, page);
        return batch.Bytes() != store.LoadBytes(state.CurrentRecordFile);
    } catch (const std::exception&) {
        // A record file that cannot be read cannot be shown to hold the page.
        return true;
    }
}

} // namespace qv
