#include "canvas/page_io.h"

#include "canvas/captions.h"
#include "canvas/editor_state.h"
#include "canvas/picture_renderer.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/prompt.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/version.h"
#include "records/record_grammar.h"
#include "records/record_store.h"

#include <QTabWidget>

#include <atomic>
#include <optional>
#include <thread>

namespace qv {

namespace {

QString FromGbk(std::string_view gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

std::string PictureRelative(std::string_view fileNameGbk) { return "TP\\" + std::string(fileNameGbk); }

// The picture file a record names, if it exists as a file.
std::optional<std::filesystem::path> FindPicture(const Workspace& ws, std::string_view fileNameGbk) {
    auto found = ws.FindGbk(PictureRelative(fileNameGbk));
    std::error_code ec;
    if (!found || !std::filesystem::is_regular_file(*found, ec)) return std::nullopt;
    return found;
}

// Decodes the pictures of a page side by side: a page of 21 large pictures
// is otherwise dominated by decoding. Null images for files that fail.
std::vector<QImage> DecodeAll(const std::vector<std::filesystem::path>& paths) {
    std::vector<QImage> images(paths.size());
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(paths.size(), std::min(8u, cores));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < paths.size();) {
            try {
                images[i] = DecodePicture(paths[i]);
            } catch (...) {
                images[i] = QImage();  // decoded again on the page's thread, failing there
            }
        }
    };
    if (workers <= 1) {
        work();
        return images;
    }
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    return images;
}

void LoadDecoded(TA& element, const std::filesystem::path& path, const std::string& fileName, QImage image) {
    if (image.isNull()) element.SetPicture(path, fileName);  // raises the decoding failure
    else element.SetPicture(path, fileName, std::move(image));
}

records::Bounds BoundsOf(const CanvasElement& e) {
    const QRect g = e.Bounds();
    return {g.x(), g.y(), g.width(), g.height()};
}

void Place(CanvasElement& e, const records::Bounds& b) { e.SetBounds(b.Left, b.Top, b.Width, b.Height); }

std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t sep = name.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name;
    return name.substr(0, dot);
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
    state.SelectedPicture = nullptr;
    state.SelectedTable = nullptr;
}

TMS* ShownPage(const QTabWidget& pageControl) { return qobject_cast<TMS*>(pageControl.currentWidget()); }

void ClearPage(TMS& page) {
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
    page.Built = false;
    // The selection pointers clear themselves when their element dies.
}

void NextPageNumber(TMS& page) {
    CanvasHost& host = page.Context().host;
    ++page.PageNo;
    if (page.PageCount < page.PageNo) page.PageCount = page.PageNo;
    host.ShowPageCounter(page.PageNo, page.PageCount);
    host.SetControlEnabled(CanvasControl::PreviousPage, true);
    host.SetControlEnabled(CanvasControl::DeletePicture, false);
    host.SetControlEnabled(CanvasControl::SetBackground, false);
}

void PreviousPageNumber(TMS& page) {
    CanvasHost& host = page.Context().host;
    --page.PageNo;
    if (page.PageNo == 1) host.SetControlEnabled(CanvasControl::PreviousPage, false);
    host.ShowPageCounter(page.PageNo, page.PageCount);
    host.SetControlEnabled(CanvasControl::NextPage, true);
    host.SetControlEnabled(CanvasControl::DeletePicture, false);
    host.SetControlEnabled(CanvasControl::SetBackground, false);
}

void BuildHomeLevel(TMS& page) {
    EditorState& state = page.Context().state;
    CanvasHost& host = page.Context().host;
    const Workspace& ws = state.workspace;
    const records::RecordStore store(ws);
    const std::vector<std::string> lines = store.LoadLines(state.CurrentRecordFile);
    page.Built = false;
    page.SurplusRecords.clear();

    struct Taken {
        const std::string* line;
        records::HomeRecord r;
        std::filesystem::path picture;
        size_t decodeIndex = SIZE_MAX;
    };
    std::vector<Taken> taken;
    std::vector<std::filesystem::path> toDecode;
    int freeSlots = TMS::kSlotCount - 1 - page.PictureLast;
    for (const std::string& line : lines) {
        records::HomeRecord r = records::CutHomeLine(line);
        if (!records::BelongsToHomeLevel(r, state.CurrentScreenId)) continue;
        Taken t{&line, std::move(r), {}};
        auto found = FindPicture(ws, t.r.FileName);
        t.picture = found ? *found : ws.ResolveGbk(PictureRelative(t.r.FileName));
        if (t.r.Kind != "B" && freeSlots-- > 0 && found) {
            t.decodeIndex = toDecode.size();
            toDecode.push_back(t.picture);
        }
        taken.push_back(std::move(t));
    }
    std::vector<QImage> images = DecodeAll(toDecode);

    for (Taken& t : taken) {
        const records::HomeRecord& r = t.r;
        if (r.Kind == "B") {
            if (!FindPicture(ws, r.FileName)) throw EFOpenError("cannot open file " + t.picture.string());
            page.SetBackgroundPicture(t.picture, r.FileName);
            host.SetControlEnabled(CanvasControl::DeleteBackground, true);
            continue;
        }
        TA* e = page.NewPicture();
        if (!e) {
            page.SurplusRecords.push_back(*t.line);
            continue;
        }
        state.SelectedPicture = e;
        try {
            const bool hidden = state.CurrentScreenId == "00001" && r.Kind == "C";
            e->Removed = 0;
            e->Kind = r.Kind;
            e->ElementId = r.ElementId;
            e->BackLink = r.BackLink;
            if (r.Kind == "T") state.ParentScreenId = r.BackLink;
            if (t.decodeIndex == SIZE_MAX) {
                if (!FindPicture(ws, r.FileName)) throw EFOpenError("cannot open file " + t.picture.string());
                e->SetPicture(t.picture, r.FileName);
            } else {
                LoadDecoded(*e, t.picture, r.FileName, std::move(images[t.decodeIndex]));
            }
            Place(*e, records::HomeBounds(r));
            if (!hidden) e->show();
        } catch (...) {
            page.DiscardPicture(e);
            throw;
        }
    }
    page.Built = true;
}

void BuildOrderingPage(TMS& page) {
    EditorState& state = page.Context().state;
    CanvasHost& host = page.Context().host;
    Prompt& prompt = page.Context().prompt;
    const Workspace& ws = state.workspace;
    const records::RecordStore store(ws);
    const catalogue::Catalogue cat(ws, kAppVersion);
    const std::vector<std::string> lines = store.LoadLines(state.CurrentRecordFile);
    page.Built = false;
    page.SurplusRecords.clear();

    struct Taken {
        const std::string* line;
        records::OrderingRecord r;
        records::PictureName name;
        std::optional<std::filesystem::path> picture;
        size_t decodeIndex = SIZE_MAX;
    };
    std::vector<Taken> taken;
    std::vector<std::filesystem::path> toDecode;
    int freeSlots = TMS::kSlotCount - 1 - page.PictureLast;
    for (const std::string& line : lines) {
        records::OrderingRecord r = records::CutOrderingLine(line);
        if (r.ScreenId != state.CurrentScreenId) continue;
        if (!records::BelongsToOrderingPage(r, page.CategoryCode, page.PageNo)) continue;
        Taken t{&line, std::move(r), {}, {}};
        if (t.r.Kind == "B") {
            t.picture = FindPicture(ws, t.r.FileName);
        } else if (t.r.Kind != "G") {
            t.name = records::SplitThumbFlag(t.r.FileName);
            t.picture = FindPicture(ws, t.name.FileName);
            std::error_code ec;
            if (t.picture && std::filesystem::file_size(*t.picture, ec) > 0 && !ec && freeSlots-- > 0) {
                t.decodeIndex = toDecode.size();
                toDecode.push_back(*t.picture);
            }
        }
        taken.push_back(std::move(t));
    }
    std::vector<QImage> images = DecodeAll(toDecode);

    for (Taken& t : taken) {
        const records::OrderingRecord& r = t.r;
        if (r.Kind == "B") {
            if (!t.picture) throw EFOpenError("cannot open file " + GbkToUtf8(PictureRelative(r.FileName)));
            page.SetBackgroundPicture(*t.picture, r.FileName);
            host.SetControlEnabled(CanvasControl::DeleteBackground, true);
            continue;
        }
        if (r.Kind == "G") {
            TB* e = page.NewTable();
            if (!e) {
                page.SurplusRecords.push_back(*t.line);
                continue;
            }
            state.SelectedTable = e;
            try {
                e->DishIds = catalogue::SplitDishIds(r.FileName);
                e->SetOwnColour(page.PageColour());
                const size_t rows = std::min<size_t>(e->DishIds.size(), TB::kMaxRows);
                std::vector<std::string> shown(e->DishIds.begin(), e->DishIds.begin() + rows);
                std::vector<catalogue::CatalogueItem> items = cat.LookUpCatalogueItems(shown);
                QStringList placeholders;
                for (const auto& item : items)
                    placeholders << FromGbk(item.Name + std::string(21, ' ') + item.Price + Gbk("元/") + item.Unit);
                e->CreateRowGroup(placeholders, 1);
                e->SetPendingItems(std::move(items));
                Place(*e, records::OrderingBounds(r));
                e->show();
            } catch (...) {
                page.DiscardTable(e);
                throw;
            }
            continue;
        }
        const std::string& name = t.name.FileName;
        if (!t.picture) {
            prompt.ShowMessage(FromGbk(name) + QStringLiteral("图片格式错误!"));
            continue;
        }
        std::error_code ec;
        if (std::filesystem::file_size(*t.picture, ec) == 0 && !ec) {
            prompt.ShowMessage(FromGbk(name) + QStringLiteral("无效图片!"));
            continue;
        }
        TA* e = page.NewPicture();
        if (!e) {
            page.SurplusRecords.push_back(*t.line);
            continue;
        }
        state.SelectedPicture = e;
        try {
            e->DishCode = WithoutExtension(name);
            e->ShowState = t.name.NoThumb ? 11 : 10;
            e->Removed = 0;
            e->Kind = r.Kind;
            e->ElementId = r.ElementId;
            if (t.decodeIndex == SIZE_MAX) e->SetPicture(*t.picture, name);
            else LoadDecoded(*e, *t.picture, name, std::move(images[t.decodeIndex]));
            if (cat.CatalogueItemExists(e->DishCode)) {
                const QString chosen = QString::fromStdString(
                    std::filesystem::path(state.PendingPicturePath).filename().string());
                e->CreateCaptionGroup(chosen + QStringLiteral("菜品名称"));
            }
            Place(*e, records::OrderingBounds(r));
            e->show();
        } catch (const std::exception&) {
            page.DiscardPicture(e);
            prompt.ShowMessage(FromGbk(name) + QStringLiteral("图片格式错误!"));
        }
    }
    page.Built = true;
}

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
        const bool noThumb = e->ShowState == 11;
        if (e->Kind == "C") {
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

bool SaveHomeLevel(TMS* page) {
    if (!page || !page->Built) return false;
    const EditorState& state = page->Context().state;
    const std::string& id = state.CurrentScreenId;
    const records::RecordStore store(state.workspace);
    records::RecordBatch batch(store, state.CurrentRecordFile);
    batch.DeleteRecordsByPrefix(records::HomeBackgroundPrefix(id));
    if (!page->BackgroundPath.empty()) {
        const std::string name = LastPathPartGbk(page->BackgroundFileName);
        if (!name.empty()) batch.AppendRecord(records::HomeBackgroundRecord(id, name));
    }
    batch.DeleteRecordsByPrefix(records::HomePicturesPrefix(id));
    batch.DeleteRecordsByPrefix(records::kHomeCommonPrefix);
    for (const std::string& record : HomeLevelRecords(*page)) batch.AppendRecord(record);
    for (const std::string& record : page->SurplusRecords) batch.AppendRecord(record);
    batch.Commit();
    return true;
}

bool SaveOrderingPage(TMS* page) {
    if (!page || !page->Built) return false;
    const EditorState& state = page->Context().state;
    const records::RecordStore store(state.workspace);
    records::RecordBatch batch(store, state.CurrentRecordFile);
    batch.DeleteRecordsByPrefix(records::OrderingBackgroundPrefix(page->CategoryCode, page->PageNo));
    if (!page->BackgroundPath.empty()) {
        const std::string name = LastPathPartGbk(page->BackgroundFileName);
        if (!name.empty())
            batch.AppendRecord(records::OrderingBackgroundRecord(page->CategoryCode, page->PageNo, name));
    }
    batch.DeleteRecordsByPrefix(records::OrderingPicturesPrefix(page->CategoryCode, page->PageNo));
    batch.DeleteRecordsByPrefix(records::OrderingTablesPrefix(page->CategoryCode, page->PageNo));
    for (const std::string& prefix : records::OrderingCommonPrefixes()) batch.DeleteRecordsByPrefix(prefix);
    for (const std::string& record : OrderingPageRecords(*page)) batch.AppendRecord(record);
    for (const std::string& record : page->SurplusRecords) batch.AppendRecord(record);
    batch.Commit();
    return true;
}

} // namespace qv
