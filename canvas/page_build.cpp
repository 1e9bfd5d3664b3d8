// The page builders: the records of a home level or an ordering page made
// into elements in three phases (collect, prepare on worker threads, place).
#include "canvas/page_io.h"

#include "canvas/document/page_records.h"

#include "canvas/canvas_texts.h"
#include "canvas/canvas_state.h"
#include "canvas/parallel.h"
#include "canvas/picture_renderer.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "canvas/written_page.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/gbk_text.h"
#include "platform/gbk.h"
#include "platform/version.h"
#include "records/record_grammar.h"
#include "records/record_store.h"


#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>

namespace qv {

namespace {

std::string PictureRelative(std::string_view fileNameGbk) { return "TP\\" + std::string(fileNameGbk); }

// The picture file a record names, if it exists as a file.
std::optional<std::filesystem::path> FindPicture(const Workspace& ws, std::string_view fileNameGbk) {
    auto found = ws.FindGbk(PictureRelative(fileNameGbk));
    std::error_code ec;
    if (!found || !std::filesystem::is_regular_file(*found, ec)) return std::nullopt;
    return found;
}

// What a build works out ahead for one picture element (off the page's
// thread); failures are kept and raised where the build would meet them.
struct PreparedPicture {
    bool wanted = false;
    const DecodedPicture* decoded = nullptr;  // in the build's batch; null: not decoded
    bool exists = false;
    std::exception_ptr existsFailure;
    std::optional<catalogue::CatalogueItem> item;
    std::exception_ptr itemFailure;
};

struct PreparedTable {
    bool wanted = false;
    std::vector<catalogue::CatalogueItem> items;
    std::exception_ptr failure;
};

// The renderer rectangle a picture element of this record will first have.
std::optional<QRect> FirstPictureRect(const std::optional<records::Bounds>& b, const std::string& kind,
                                      bool drawsCaption) {
    if (!b) return std::nullopt;
    const bool v = kind == element_kind::Dish;
    const int w = std::max(b->Width, v ? 300 : 30), h = std::max(b->Height, v ? 180 : 30);
    return drawsCaption ? QRect(5, 5, w - 10, h - 30) : QRect(5, 5, w - 10, h - 10);
}

// The operator's words for a picture a record names that cannot be shown.
QString UnshownPictureLine(const std::string& fileNameGbk, PictureFault fault) {
    const QString name = FromGbk(fileNameGbk);
    switch (fault) {
    case PictureFault::Missing: return name + CanvasTexts::tr("图片文件不存在!");
    case PictureFault::Unreadable: return name + CanvasTexts::tr("图片文件不能读取!");
    case PictureFault::Empty: return name + CanvasTexts::tr("无效图片!");
    case PictureFault::None:
    case PictureFault::Undecodable: break;
    }
    return name + CanvasTexts::tr("图片格式错误!");
}

PictureFault FaultOf(const PreparedPicture& p) {
    return p.decoded ? p.decoded->fault : PictureFault::Missing;
}

// The picture into the element, or, when it cannot be shown, a placeholder
// that keeps the record and a line for the operator.
void LoadPrepared(TMS& page, TA& element, const std::filesystem::path& path, const std::string& fileName,
                  const PreparedPicture& prepared) {
    if (prepared.decoded && prepared.decoded->Ok()) {
        element.SetPicture(path, fileName, *prepared.decoded);
        return;
    }
    element.SetUnshownPicture(path, fileName);
    page.TellUnshownPicture(UnshownPictureLine(fileName, FaultOf(prepared)));
}

// A background record's picture, or its placeholder.
void PlaceBackground(TMS& page, const std::filesystem::path& path, const std::string& fileName,
                     const PreparedPicture& prepared) {
    if (prepared.decoded && prepared.decoded->Ok()) {
        page.SetBackgroundPicture(path, fileName, *prepared.decoded);
    } else {
        page.KeepMissingBackground(path, fileName);
        page.TellUnshownPicture(UnshownPictureLine(fileName, FaultOf(prepared)));
    }
    toolbar::OnBackgroundShown(page.Context().host);
}

void Place(CanvasElement& e, const records::Bounds& b) { e.SetBounds(b.Left, b.Top, b.Width, b.Height); }

} // namespace

// ---- Home level: read, prepare, place ------------------------------------------

namespace {

// The free slots of the page's rows: the document reads as many elements.
std::array<size_t, 2> FreeSlots(const TMS& page) {
    auto free = [](int last) { return static_cast<size_t>(std::max(0, TMS::kSlotCount - 1 - last)); };
    return {free(page.Pictures.Last), free(page.Tables.Last)};
}

Location LocationOf(const TMS& page, EditorMode mode) {
    return Location{mode, page.Frame.at.screenId, page.Frame.at.category, page.Frame.at.pageNo};
}

// A picture or background record of the page being built, with what the
// build found for it.
struct PictureItem {
    const ReadRecord* record;
    const Element* element;  // null for a background
    const std::string* fileName;
    std::optional<std::filesystem::path> found;  // the file, if there
    std::filesystem::path path;                  // where it is or would be
    PreparedPicture prepared;
};

// The elements the read took, its backgrounds and the picture records it
// could not read, in file order, each picture with the file it names.
std::vector<PictureItem> PictureItems(const Workspace& ws, const PageRead& read) {
    std::vector<PictureItem> items;
    for (const ReadRecord& r : read.records) {
        if (r.took == ReadRecord::Took::Surplus) continue;
        PictureItem t{&r, nullptr, &r.fileName, {}, {}, {}};
        if (r.took == ReadRecord::Took::Element) {
            t.element = &read.page.Row(r.row)[r.index];
            t.fileName = &t.element->fileName;
        }
        t.prepared.wanted = r.took != ReadRecord::Took::Unreadable && !(t.element && r.row == SlotKind::Table);
        if (t.prepared.wanted) {
            t.found = FindPicture(ws, *t.fileName);
            t.path = t.found ? *t.found : ws.ResolveGbk(PictureRelative(*t.fileName));
        }
        items.push_back(std::move(t));
    }
    return items;
}

// Decodes the pictures on worker threads, each at the size it is first
// drawn.
void PrepareHomeLevel(std::vector<PictureItem>& items, const QRect& pageRect, PictureBatch& batch) {
    std::vector<std::function<void()>> tasks;
    for (PictureItem& t : items) {
        if (!t.found) continue;
        tasks.push_back([&t, pageRect, &batch] {
            if (!t.element) {
                t.prepared.decoded = &batch.Decoded(*t.found, {pageRect.size(), true});
                return;
            }
            auto rect = FirstPictureRect(t.element->bounds, t.element->kind, false);
            if (rect) t.prepared.decoded = &batch.Decoded(*t.found, {rect->size(), false});
        });
    }
    RunAll(tasks);
}

void PlaceHomePicture(TMS& page, PictureItem& t) {
    const Element& r = *t.element;
    TA* e = page.Pictures.New();
    const bool hidden = page.Frame.at.screenId == kRootLevel && r.kind == element_kind::Common;
    e->Removed = 0;
    e->SetRecord(r);
    if (r.kind == element_kind::Link) page.LinkedParent = r.backLink;
    LoadPrepared(page, *e, t.path, r.fileName, t.prepared);
    Place(*e, r.bounds);
    if (!hidden) e->show();
}

// Makes the elements in record order on the page's thread.
void PlaceHomeLevel(TMS& page, std::vector<PictureItem>& items) {
    for (PictureItem& t : items) {
        if (t.element) PlaceHomePicture(page, t);
        // A background picture that cannot be shown (one chosen from
        // another folder records only its name) must not stop the level
        // from being built, or the level could no longer be edited or saved.
        else PlaceBackground(page, t.path, *t.fileName, t.prepared);
    }
}

// The picture whose geometry stopped the read: a link still names the level
// the upper-level step returns to.
void StopHomeLevel(TMS& page, const PageRead& read) {
    const records::HomeRecord r = records::CutHomeLine(read.failedLine);
    if (r.Kind == element_kind::Link) page.LinkedParent = r.BackLink;
    std::rethrow_exception(read.failure);
}

} // namespace

namespace {

// Places a home level the read made: its pictures prepared and placed, the
// page built unless the read stopped at a record.
void PlaceHomeRead(TMS& page, const PageRead& read) {
    CanvasState& state = page.Context().state;
    page.Built = false;
    page.LinkedParent.reset();
    page.Frame.surplus = read.page.surplus;
    page.Frame.sources = read.page.sources;
    std::vector<PictureItem> items = PictureItems(state.workspace, read);
    PictureBatch batch;
    PrepareHomeLevel(items, TMS::ScreenRect(), batch);
    PlaceHomeLevel(page, items);
    if (read.failure) StopHomeLevel(page, read);
    StackAsBuilt(page);
    page.Built = true;
}

} // namespace

void BuildHomeLevel(TMS& page) {
    const CanvasState& state = page.Context().state;
    BuildHomeLevel(page, records::RecordStore(state.workspace).LoadLines(state.CurrentRecordFile));
}

void BuildHomeLevel(TMS& page, const std::vector<std::string>& lines) {
    page.Built = false;
    PlaceHomeRead(page, ReadPage(lines, LocationOf(page, EditorMode::Home), FreeSlots(page)));
}

// ---- Ordering page: read, prepare, place ------------------------------------------

namespace {

struct OrderingItem {
    PictureItem picture;
    PreparedTable table;
};

std::vector<OrderingItem> OrderingItems(const Workspace& ws, const PageRead& read) {
    std::vector<OrderingItem> items;
    for (PictureItem& t : PictureItems(ws, read)) {
        OrderingItem item{std::move(t), {}};
        item.table.wanted = item.picture.element && item.picture.record->row == SlotKind::Table;
        items.push_back(std::move(item));
    }
    return items;
}

void PrepareTable(OrderingItem& t, const catalogue::Catalogue& cat) {
    try {
        auto ids = t.picture.element->dishIds;
        ids.resize(std::min<size_t>(ids.size(), TB::kMaxRows));
        t.table.items = cat.LookUpCatalogueItems(ids);
    } catch (...) {
        t.table.failure = std::current_exception();
    }
}

// A dish picture's look-ups and its picture, decoded at the size it is
// first drawn.
void PrepareDishPicture(PictureItem& t, const catalogue::Catalogue& cat, bool ordering, PictureBatch& batch) {
    PreparedPicture& p = t.prepared;
    const std::string code = DishCodeOf(t.element->fileName);
    try {
        p.exists = cat.CatalogueItemExists(code);
        if (p.exists) {
            try {
                p.item = cat.LookUpCatalogueItem(code);
            } catch (...) {
                p.itemFailure = std::current_exception();
            }
        }
    } catch (...) {
        p.existsFailure = std::current_exception();
    }
    if (!t.found) return;
    const bool caption = ordering && t.element->kind == element_kind::Dish && p.exists;
    auto rect = FirstPictureRect(t.element->bounds, t.element->kind, caption);
    if (rect) p.decoded = &batch.Decoded(*t.found, {rect->size(), false});
}

// Reads the catalogue and decodes the pictures on worker threads.
void PrepareOrderingPage(std::vector<OrderingItem>& items, const QRect& pageRect, const catalogue::Catalogue& cat,
                         bool ordering, PictureBatch& batch) {
    std::vector<std::function<void()>> tasks;
    for (OrderingItem& t : items) {
        PictureItem& p = t.picture;
        if (t.table.wanted) {
            tasks.push_back([&t, &cat] { PrepareTable(t, cat); });
        } else if (!p.prepared.wanted) {
            continue;
        } else if (!p.element) {
            if (p.found)
                tasks.push_back([&p, pageRect, &batch] {
                    p.prepared.decoded = &batch.Decoded(*p.found, {pageRect.size(), true});
                });
        } else {
            tasks.push_back([&p, &cat, ordering, &batch] { PrepareDishPicture(p, cat, ordering, batch); });
        }
    }
    RunAll(tasks);
}

void PlaceOrderingTable(TMS& page, OrderingItem& t) {
    const Element& r = *t.picture.element;
    TB* e = page.Tables.New();
    try {
        e->SetRecord(r);
        e->SetOwnColour(page.PageColour());
        if (t.table.failure) std::rethrow_exception(t.table.failure);
        QStringList placeholders;
        for (const auto& item : t.table.items)
            placeholders << FromGbk(item.Name + std::string(21, ' ') + item.Price + Gbk("元/") + item.Unit);
        e->CreateRowGroup(placeholders, 1);
        e->SetPendingItems(std::move(t.table.items));
        Place(*e, r.bounds);
        e->show();
    } catch (...) {
        page.UnshownDish = e->UnshownDish;
        page.Tables.Discard(e);
        throw;
    }
}

// A picture that cannot be shown stands as a placeholder; a record whose
// dish the catalogue cannot tell is told and kept as it is.
void PlaceOrderingPicture(TMS& page, PictureItem& t) {
    const Element& r = *t.element;
    TA* e = page.Pictures.New();
    PreparedPicture& p = t.prepared;
    try {
        e->Removed = 0;
        e->SetRecord(r);
        if (p.existsFailure) std::rethrow_exception(p.existsFailure);
        LoadPrepared(page, *e, t.path, r.fileName, p);
        if (p.exists) {
            // Replaced by the dish's name and price when the element is placed.
            e->CreateCaptionGroup(FromGbk(r.fileName) + QStringLiteral("菜品名称"));
            if (p.itemFailure) e->SetPendingItemFailure(p.itemFailure);
            else if (p.item) e->SetPendingItem(std::move(*p.item));
        }
        Place(*e, r.bounds);
        e->show();
    } catch (const std::exception&) {
        page.Pictures.Discard(e);
        page.Frame.surplus = SurplusWith(page.Frame.sources, page.Frame.surplus, t.record->line);
        page.TellUnshownPicture(UnshownPictureLine(r.fileName, PictureFault::Undecodable));
    }
}

// A picture record the read could not make into an element: told.
void TellUnreadable(TMS& page, const std::string& fileName) {
    page.TellUnshownPicture(UnshownPictureLine(fileName, PictureFault::Undecodable));
}

// Makes the elements in record order on the page's thread.
void PlaceOrderingPage(TMS& page, std::vector<OrderingItem>& items) {
    for (OrderingItem& t : items) {
        PictureItem& p = t.picture;
        if (p.record->took == ReadRecord::Took::Unreadable) TellUnreadable(page, *p.fileName);
        else if (!p.element) PlaceBackground(page, p.path, *p.fileName, p.prepared);
        else if (t.table.wanted) PlaceOrderingTable(page, t);
        else PlaceOrderingPicture(page, p);
    }
}

} // namespace

namespace {

void PlaceOrderingRead(TMS& page, const PageRead& read) {
    CanvasState& state = page.Context().state;
    const Workspace& ws = state.workspace;
    const catalogue::Catalogue cat(ws, kAppVersion);
    const bool ordering = state.Mode() == EditorMode::Ordering;
    page.Built = false;
    page.UnshownDish.clear();
    page.Frame.surplus = read.page.surplus;
    page.Frame.sources = read.page.sources;
    std::vector<OrderingItem> items = OrderingItems(ws, read);
    PictureBatch batch;
    PrepareOrderingPage(items, TMS::ScreenRect(), cat, ordering, batch);
    PlaceOrderingPage(page, items);
    if (read.failure) std::rethrow_exception(read.failure);
    StackAsBuilt(page);
    page.Built = true;
}

// The records of a page value as a read of its record file would give them:
// its background, then its pictures and its tables in slot order, each
// named as the writers name it.
PageRead ReadOfPage(const Page& value) {
    PageRead read;
    read.page = value;
    Page& page = read.page;
    if (page.background) {
        page.background = LastPathPartGbk(*page.background);
        read.records.push_back({ReadRecord::Took::Background, {}, SlotKind::Picture, 0, *page.background});
    }
    for (SlotKind row : kSlotKinds) {
        std::vector<Element>& elements = page.Row(row);
        for (size_t i = 0; i < elements.size(); ++i) {
            if (row == SlotKind::Picture) elements[i].fileName = LastPathPartGbk(elements[i].fileName);
            Page single;
            single.at = page.at;
            single.Row(row).push_back(elements[i]);
            const std::vector<std::string> lines = ElementRecords(single);
            read.records.push_back(
                {ReadRecord::Took::Element, lines.empty() ? std::string() : lines.front(), row, i, {}});
        }
    }
    return read;
}

} // namespace

void BuildOrderingPage(TMS& page) {
    const CanvasState& state = page.Context().state;
    BuildOrderingPage(page, records::RecordStore(state.workspace).LoadLines(state.CurrentRecordFile));
}

void BuildOrderingPage(TMS& page, const std::vector<std::string>& lines) {
    page.Built = false;
    PlaceOrderingRead(page, ReadPage(lines, LocationOf(page, EditorMode::Ordering), FreeSlots(page)));
}

void BuildPageFrom(TMS& page, const Page& value) {
    ClearPage(page);
    page.Frame.at = value.at;
    const PageRead read = ReadOfPage(value);
    if (value.at.mode == EditorMode::Home) PlaceHomeRead(page, read);
    else PlaceOrderingRead(page, read);
}

} // namespace qv
