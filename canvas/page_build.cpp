// The page builders: the records of a home level or an ordering page made
// into elements in three phases (collect, prepare on worker threads, place).
#include "canvas/page_io.h"

#include "canvas/editor_state.h"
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

template <typename F>
std::optional<records::Bounds> TryBounds(F f) {
    try {
        return f();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The operator's words for a picture a record names that cannot be shown.
QString UnshownPictureLine(const std::string& fileNameGbk, PictureFault fault) {
    const QString name = FromGbk(fileNameGbk);
    switch (fault) {
    case PictureFault::Missing: return name + QStringLiteral("图片文件不存在!");
    case PictureFault::Unreadable: return name + QStringLiteral("图片文件不能读取!");
    case PictureFault::Empty: return name + QStringLiteral("无效图片!");
    case PictureFault::None:
    case PictureFault::Undecodable: break;
    }
    return name + QStringLiteral("图片格式错误!");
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

std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t sep = name.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return name;
    return name.substr(0, dot);
}

} // namespace

// ---- Home level: collect, prepare, place --------------------------------------

namespace {

// One record of the level being built, with what the build found for it.
struct HomeItem {
    const std::string* line;
    records::HomeRecord r;
    std::optional<std::filesystem::path> found;
    std::filesystem::path picture;
    PreparedPicture prepared;
};

// The level's records in file order; only as many pictures are prepared
// as the page has free slots (backgrounds take none).
std::vector<HomeItem> CollectHomeLevel(const TMS& page, const std::vector<std::string>& lines) {
    const EditorState& state = page.Context().state;
    const Workspace& ws = state.workspace;
    std::vector<HomeItem> items;
    int freeSlots = TMS::kSlotCount - 1 - page.PictureLast;
    for (const std::string& line : lines) {
        records::HomeRecord r = records::CutHomeLine(line);
        if (!records::BelongsToHomeLevel(r, state.CurrentScreenId)) continue;
        HomeItem t{&line, std::move(r), {}, {}, {}};
        t.found = FindPicture(ws, t.r.FileName);
        t.picture = t.found ? *t.found : ws.ResolveGbk(PictureRelative(t.r.FileName));
        t.prepared.wanted = t.r.Kind == element_kind::Background || freeSlots-- > 0;
        items.push_back(std::move(t));
    }
    return items;
}

// Decodes the wanted pictures on worker threads, each at the size it is
// first drawn.
void PrepareHomeLevel(std::vector<HomeItem>& items, const QRect& pageRect, PictureBatch& batch) {
    std::vector<std::function<void()>> tasks;
    for (HomeItem& t : items) {
        if (!t.prepared.wanted || !t.found) continue;
        tasks.push_back([&t, pageRect, &batch] {
            if (t.r.Kind == element_kind::Background) {
                t.prepared.decoded = &batch.Decoded(t.picture, {pageRect.size(), true});
                return;
            }
            auto rect = FirstPictureRect(TryBounds([&] { return records::HomeBounds(t.r); }), t.r.Kind, false);
            if (rect) t.prepared.decoded = &batch.Decoded(t.picture, {rect->size(), false});
        });
    }
    RunAll(tasks);
}

void PlaceHomePicture(TMS& page, HomeItem& t) {
    EditorState& state = page.Context().state;
    const records::HomeRecord& r = t.r;
    TA* e = page.NewPicture();
    if (!e) {
        page.SurplusRecords.push_back(*t.line);
        page.SourceRecords.push_back(*t.line);
        return;
    }
    state.SelectedPicture = e;
    try {
        const bool hidden = state.CurrentScreenId == kRootLevel && r.Kind == element_kind::Common;
        e->Removed = 0;
        e->Kind = r.Kind;
        e->ElementId = r.ElementId;
        e->BackLink = r.BackLink;
        if (r.Kind == element_kind::Link) state.ParentScreenId = r.BackLink;
        const records::Bounds bounds = records::HomeBounds(r);
        LoadPrepared(page, *e, t.picture, r.FileName, t.prepared);
        Place(*e, bounds);
        if (!hidden) e->show();
        page.SourceRecords.push_back(*t.line);
    } catch (...) {
        page.DiscardPicture(e);
        throw;
    }
}

// Makes the elements in record order on the page's thread.
void PlaceHomeLevel(TMS& page, std::vector<HomeItem>& items) {
    for (HomeItem& t : items) {
        if (t.r.Kind != element_kind::Background) PlaceHomePicture(page, t);
        // A background picture that cannot be shown (one chosen from
        // another folder records only its name) must not stop the level
        // from being built, or the level could no longer be edited or saved.
        else PlaceBackground(page, t.picture, t.r.FileName, t.prepared);
    }
}

} // namespace

void BuildHomeLevel(TMS& page) {
    EditorState& state = page.Context().state;
    const records::RecordStore store(state.workspace);
    const std::vector<std::string> lines = store.LoadLines(state.CurrentRecordFile);
    page.Built = false;
    page.SurplusRecords.clear();
    page.SourceRecords.clear();
    std::vector<HomeItem> items = CollectHomeLevel(page, lines);
    PictureBatch batch;
    PrepareHomeLevel(items, page.rect(), batch);
    PlaceHomeLevel(page, items);
    StackAsBuilt(page);
    page.Built = true;
}

// ---- Ordering page: collect, prepare, place -------------------------------------

namespace {

struct OrderingItem {
    const std::string* line;
    records::OrderingRecord r;
    records::PictureName name;
    std::optional<std::filesystem::path> picture;  // the file, if there
    std::filesystem::path path;                    // where it is or would be
    PreparedPicture prepared;
    PreparedTable table;
};

// The page's records in file order; only as many pictures and tables are
// prepared as the page has free slots (backgrounds take none).
std::vector<OrderingItem> CollectOrderingPage(const TMS& page, const std::vector<std::string>& lines) {
    const EditorState& state = page.Context().state;
    const Workspace& ws = state.workspace;
    std::vector<OrderingItem> items;
    int freePictures = TMS::kSlotCount - 1 - page.PictureLast;
    int freeTables = TMS::kSlotCount - 1 - page.TableLast;
    for (const std::string& line : lines) {
        records::OrderingRecord r = records::CutOrderingLine(line);
        if (r.ScreenId != state.CurrentScreenId) continue;
        if (!records::BelongsToOrderingPage(r, page.CategoryCode, page.PageNo)) continue;
        OrderingItem t{&line, std::move(r), {}, {}, {}, {}, {}};
        if (t.r.Kind == element_kind::Background) {
            t.picture = FindPicture(ws, t.r.FileName);
            t.prepared.wanted = true;
        } else if (t.r.Kind == element_kind::Table) {
            t.table.wanted = freeTables-- > 0;
        } else {
            t.name = records::SplitThumbFlag(t.r.FileName);
            t.picture = FindPicture(ws, t.name.FileName);
            t.prepared.wanted = freePictures-- > 0;
        }
        t.path = t.picture ? *t.picture
                           : ws.ResolveGbk(PictureRelative(t.r.Kind == element_kind::Background ? t.r.FileName
                                                                                                : t.name.FileName));
        items.push_back(std::move(t));
    }
    return items;
}

void PrepareTable(OrderingItem& t, const catalogue::Catalogue& cat) {
    try {
        auto ids = catalogue::SplitDishIds(t.r.FileName);
        ids.resize(std::min<size_t>(ids.size(), TB::kMaxRows));
        t.table.items = cat.LookUpCatalogueItems(ids);
    } catch (...) {
        t.table.failure = std::current_exception();
    }
}

// A dish picture's look-ups and its picture, decoded at the size it is
// first drawn.
void PrepareDishPicture(OrderingItem& t, const catalogue::Catalogue& cat, bool ordering, PictureBatch& batch) {
    PreparedPicture& p = t.prepared;
    const std::string code = WithoutExtension(t.name.FileName);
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
    if (!t.picture) return;
    const bool caption = ordering && t.r.Kind == element_kind::Dish && p.exists;
    auto rect = FirstPictureRect(TryBounds([&] { return records::OrderingBounds(t.r); }), t.r.Kind, caption);
    if (rect) p.decoded = &batch.Decoded(*t.picture, {rect->size(), false});
}

// Reads the catalogue and decodes the wanted pictures on worker threads.
void PrepareOrderingPage(std::vector<OrderingItem>& items, const QRect& pageRect, const catalogue::Catalogue& cat,
                         bool ordering, PictureBatch& batch) {
    std::vector<std::function<void()>> tasks;
    for (OrderingItem& t : items) {
        if (t.table.wanted) tasks.push_back([&t, &cat] { PrepareTable(t, cat); });
        if (t.prepared.wanted && t.r.Kind == element_kind::Background) {
            if (t.picture)
                tasks.push_back([&t, pageRect, &batch] {
                    t.prepared.decoded = &batch.Decoded(*t.picture, {pageRect.size(), true});
                });
        } else if (t.prepared.wanted) {
            tasks.push_back([&t, &cat, ordering, &batch] { PrepareDishPicture(t, cat, ordering, batch); });
        }
    }
    RunAll(tasks);
}

void PlaceOrderingTable(TMS& page, OrderingItem& t) {
    const records::OrderingRecord& r = t.r;
    TB* e = page.NewTable();
    if (!e) {
        page.SurplusRecords.push_back(*t.line);
        page.SourceRecords.push_back(*t.line);
        return;
    }
    page.Context().state.SelectedTable = e;
    try {
        e->DishIds = catalogue::SplitDishIds(r.FileName);
        e->SetOwnColour(page.PageColour());
        if (t.table.failure) std::rethrow_exception(t.table.failure);
        QStringList placeholders;
        for (const auto& item : t.table.items)
            placeholders << FromGbk(item.Name + std::string(21, ' ') + item.Price + Gbk("元/") + item.Unit);
        e->CreateRowGroup(placeholders, 1);
        e->SetPendingItems(std::move(t.table.items));
        Place(*e, records::OrderingBounds(r));
        e->show();
        page.SourceRecords.push_back(*t.line);
    } catch (...) {
        page.UnshownDish = e->UnshownDish;
        page.DiscardTable(e);
        throw;
    }
}

// A picture that cannot be shown stands as a placeholder; a record that
// cannot be made into an element at all (a number field that is not a
// number, a catalogue that cannot be read) is told and kept as it is.
void PlaceOrderingPicture(TMS& page, OrderingItem& t) {
    EditorState& state = page.Context().state;
    const records::OrderingRecord& r = t.r;
    const std::string& name = t.name.FileName;
    TA* e = page.NewPicture();
    if (!e) {
        page.SurplusRecords.push_back(*t.line);
        page.SourceRecords.push_back(*t.line);
        return;
    }
    state.SelectedPicture = e;
    PreparedPicture& p = t.prepared;
    try {
        e->DishCode = WithoutExtension(name);
        e->ShowState = t.name.NoThumb ? ThumbState::Hidden : ThumbState::Shown;
        e->Removed = 0;
        e->Kind = r.Kind;
        e->ElementId = r.ElementId;
        const records::Bounds bounds = records::OrderingBounds(r);
        if (p.existsFailure) std::rethrow_exception(p.existsFailure);
        LoadPrepared(page, *e, t.path, name, p);
        if (p.exists) {
            const QString chosen =
                QString::fromStdString(std::filesystem::path(state.PendingPicturePath).filename().string());
            e->CreateCaptionGroup(chosen + QStringLiteral("菜品名称"));
            if (p.itemFailure) e->SetPendingItemFailure(p.itemFailure);
            else if (p.item) e->SetPendingItem(std::move(*p.item));
        }
        Place(*e, bounds);
        e->show();
        page.SourceRecords.push_back(*t.line);
    } catch (const std::exception&) {
        page.DiscardPicture(e);
        page.SurplusRecords.push_back(*t.line);
        page.SourceRecords.push_back(*t.line);
        page.TellUnshownPicture(UnshownPictureLine(name, PictureFault::Undecodable));
    }
}

// Makes the elements in record order on the page's thread.
void PlaceOrderingPage(TMS& page, std::vector<OrderingItem>& items) {
    for (OrderingItem& t : items) {
        if (t.r.Kind == element_kind::Background) PlaceBackground(page, t.path, t.r.FileName, t.prepared);
        else if (t.r.Kind == element_kind::Table) PlaceOrderingTable(page, t);
        else PlaceOrderingPicture(page, t);
    }
}

} // namespace

void BuildOrderingPage(TMS& page) {
    EditorState& state = page.Context().state;
    const Workspace& ws = state.workspace;
    const records::RecordStore store(ws);
    const catalogue::Catalogue cat(ws, kAppVersion);
    const std::vector<std::string> lines = store.LoadLines(state.CurrentRecordFile);
    const bool ordering = state.Mode() == EditorMode::Ordering;
    page.Built = false;
    page.SurplusRecords.clear();
    page.SourceRecords.clear();
    page.UnshownDish.clear();
    std::vector<OrderingItem> items = CollectOrderingPage(page, lines);
    PictureBatch batch;
    PrepareOrderingPage(items, page.rect(), cat, ordering, batch);
    PlaceOrderingPage(page, items);
    StackAsBuilt(page);
    page.Built = true;
}

} // namespace qv
