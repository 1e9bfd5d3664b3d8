/*
 * Checks a whole menu and reports what is wrong with it: both record files are cut into pages,
 * each page is read into elements, and problems become findings with, where one fits, a repair.
 * Checker runs its steps in a fixed order, since later ones use what earlier ones gather: the
 * pictures named are collected and measured first, then the pages fill the set of placed dishes,
 * and last come levels without a link, dishes not placed and picture files not used. PictureFolder
 * and Dishes are lookups built once per run. A cancelled run returns the findings made so far.
 */
#include "menucheck/menu_check.h"

#include "canvas/document/page_records.h"
#include "catalogue/QVMem.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/textfile.h"
#include "records/record_store.h"
#include "records/record_values.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qv::menucheck {

namespace {

namespace fs = std::filesystem;
namespace kind = records::element_kind;

// A table shows this many of its dishes; the rest are never seen.
constexpr size_t kShownTableRows = 10;

// Held text takes the place of the file of the same name. A file that fails to load counts as
// having no lines, so the rest of the menu is still checked.
std::vector<std::string> LinesOf(const records::RecordStore& store, const HeldRecords& held, std::string_view file) {
    if (auto it = held.find(std::string(file)); it != held.end()) return SplitLines(it->second);
    try {
        return store.LoadLines(file);
    } catch (const std::exception&) {
        return {};
    }
}

// std::tolower is undefined for negative values, so each byte, which may be part of a GBK or UTF-8
// character, goes through unsigned char.
std::string AsciiLower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A picture named like a dish ("12345.jpg") or a set meal ("01.jpg"): a
// picture of another name is a plain one and needs no catalogue entry.
bool NamesDish(std::string_view stem) { return (stem.size() == 5 || stem.size() == 2) && AllDigits(stem); }

// The pictures of TP, found once: names match without regard to letter
// case, as the workspace matches them.
class PictureFolder {
public:
    // Without TP the lists stay empty. Errors go into error codes instead of being thrown: a
    // failing walk stops and keeps what it has listed. Files in subfolders are not listed, and so
    // are never told as unused.
    explicit PictureFolder(const Workspace& ws) : mWs(ws) {
        auto tp = ws.Find("TP");
        std::error_code ec;
        if (!tp || !fs::is_directory(*tp, ec)) return;
        for (auto it = fs::directory_iterator(*tp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code fe;
            if (!it->is_regular_file(fe)) continue;
            const std::string name = it->path().filename().string();
            mFiles.push_back(it->path());
            mExact.emplace(name, it->path());
            // emplace keeps the first entry: of two files that differ just in letter case, the one
            // the directory gives first stands for the lower-case name. The exact spelling still
            // finds its own file through mExact.
            mLower.emplace(AsciiLower(name), it->path());
        }
    }

    // The file a record's picture name stands for, if TP holds it.
    std::optional<fs::path> Find(const std::string& nameGbk) const {
        // A bare name is answered from the two maps, the exact spelling first. A name with a
        // separator leads out of the listed folder itself, so the workspace resolves it.
        if (nameGbk.find_first_of("\\/") == std::string::npos) {
            const std::string name = GbkNameToFileSystem(nameGbk);
            if (auto it = mExact.find(name); it != mExact.end()) return it->second;
            if (auto it = mLower.find(AsciiLower(name)); it != mLower.end()) return it->second;
            return std::nullopt;
        }
        auto found = mWs.FindGbk("TP\\" + nameGbk);
        std::error_code ec;
        if (!found || !fs::is_regular_file(*found, ec)) return std::nullopt;
        return found;
    }

    const std::vector<fs::path>& Files() const { return mFiles; }

private:
    const Workspace& mWs;
    std::vector<fs::path> mFiles;
    std::unordered_map<std::string, fs::path> mExact, mLower;
};

struct PictureInfo {
    std::optional<fs::path> path;
    PictureFacts facts;
    std::uintmax_t bytes = 0;
    bool sizeTold = false;  // its size findings are listed once, at its first use
};

// The catalogue read once: the check looks up far more dishes than a page.
class Dishes {
public:
    // An id listed twice keeps its first line, and mOrder holds each id once, in catalogue order.
    // The two tables load in separate try blocks, so set meals are still known when the dishes
    // fail; what was taken in before a failure stays.
    Dishes(const Workspace& ws, std::string_view appVersion) : mCatalogue(ws, std::string(appVersion)) {
        try {
            for (const std::string& line : mCatalogue.DishLines("all")) {
                catalogue::DishFields d = catalogue::ParseDishLine(line, appVersion);
                if (mDishes.contains(d.Id)) continue;
                mOrder.push_back(d.Id);
                mDishes.emplace(d.Id, std::move(d));
            }
        } catch (const std::exception&) {
        }
        try {
            for (const catalogue::SetMealEntry& m : mCatalogue.SetMeals()) mMeals.emplace(m.Id, m.Rest.substr(0, 10));
        } catch (const std::exception&) {
        }
    }

    struct Item {
        bool found = false;
        bool priceIsNumber = true;
        std::string caption;  // name and price as the device's caption shows them
    };

    // The answer, even "not found", is worked out once per id and kept in mItems. The id's length
    // picks the table: "01" is sought among the set meals, "10001" among the dishes. An unreadable
    // price leaves the item found but its caption incomplete, so callers must test priceIsNumber
    // first.
    Item LookUp(const std::string& id) {
        if (auto it = mItems.find(id); it != mItems.end()) return it->second;
        Item item;
        std::string name, price, unit;
        if (id.size() == 2) {
            if (auto m = mMeals.find(id); m != mMeals.end()) {
                item.found = true;
                name = m->second;
                unit = Gbk("份");
                try {
                    price = mCatalogue.SetMealPrice(id);
                } catch (const std::exception&) {
                    item.priceIsNumber = false;
                }
            }
        } else if (auto d = mDishes.find(id); d != mDishes.end()) {
            item.found = true;
            name = d->second.Name;
            price = d->second.Price;
            unit = d->second.Unit;
        }
        if (item.found && item.priceIsNumber) {
            std::string pricePart;
            try {
                // A price of just "0" is left out and the caption is the name alone; otherwise the
                // formatted price, "元/" and the unit follow the name without a blank.
                if (TrimBlanks(price) != "0")
                    pricePart = std::string(
                        TrimBlanks(catalogue::FormatPrice(catalogue::ParsePrice(price)) + Gbk("元/") + unit));
            } catch (const std::exception&) {
                item.priceIsNumber = false;
            }
            item.caption = std::string(TrimBlanks(name)) + pricePart;
        }
        return mItems.emplace(id, item).first->second;
    }

    bool Knows(const std::string& id) const { return mDishes.contains(id) || (id.size() == 2 && mMeals.contains(id)); }
    const std::vector<std::string>& InOrder() const { return mOrder; }

private:
    catalogue::Catalogue mCatalogue;
    std::unordered_map<std::string, catalogue::DishFields> mDishes;
    std::unordered_map<std::string, std::string> mMeals;
    std::unordered_map<std::string, Item> mItems;
    std::vector<std::string> mOrder;
};

// One page to check: its location and the lines that belong to it (its own
// and the common ones), in file order.
struct PageLines {
    Location at;
    std::vector<std::string> lines;
};

// Merges the page's own lines with the common ones by their place in the file.
std::vector<std::string> InFileOrder(const std::vector<std::string>& all, const std::vector<size_t>& own,
                                     const std::vector<size_t>& common) {
    // Both index lists must be ascending, as std::merge requires: own {2, 5} and common {0, 3}
    // give {0, 2, 3, 5}. The order matters because CheckPage takes a later record to lie above an
    // earlier one and the last background to be the one shown.
    std::vector<size_t> idx;
    idx.reserve(own.size() + common.size());
    std::merge(own.begin(), own.end(), common.begin(), common.end(), std::back_inserter(idx));
    std::vector<std::string> out;
    out.reserve(idx.size());
    for (size_t i : idx) out.push_back(all[i]);
    return out;
}

// The root level comes first and is there even without lines; other levels follow in the order
// they first appear. Common lines are gathered over the whole file before a page is put together,
// so one at the file's end still joins the first page.
std::vector<PageLines> HomePages(const std::vector<std::string>& lines) {
    std::vector<size_t> common;
    std::vector<std::string> order{std::string(records::kRootLevel)};
    std::unordered_map<std::string, std::vector<size_t>> own{{std::string(records::kRootLevel), {}}};
    for (size_t i = 0; i < lines.size(); ++i) {
        const records::HomeRecord r = records::CutHomeLine(lines[i]);
        if (records::IsBlankLine(lines[i])) continue;
        if (r.Kind == kind::Common) {
            common.push_back(i);
            continue;
        }
        auto [it, fresh] = own.try_emplace(r.ScreenId);
        if (fresh) order.push_back(r.ScreenId);
        it->second.push_back(i);
    }
    std::vector<PageLines> pages;
    for (const std::string& level : order) pages.push_back({HomeLevelAt(level), InFileOrder(lines, own[level], common)});
    return pages;
}

// Unlike the root level, an ordering page exists only through a line of its own: common lines
// alone make none. The map sorts pages by category code, then by page number, whatever their order
// in the file.
std::vector<PageLines> OrderingPages(const std::vector<std::string>& lines) {
    std::vector<size_t> common;
    std::map<std::pair<std::string, int>, std::vector<size_t>> own;
    for (size_t i = 0; i < lines.size(); ++i) {
        const records::OrderingRecord r = records::CutOrderingLine(lines[i]);
        if (r.ScreenId != records::kOrderingScreen) continue;
        if (r.Kind == kind::Common) {
            common.push_back(i);
            continue;
        }
        int pageNo = 0;
        try {
            pageNo = records::ToInteger(r.PageNo);
        } catch (const std::exception&) {
            continue;  // no page number: the page is never shown
        }
        // A page reads back only from the number it is written as.
        if (records::FormatPageNo(pageNo) != r.PageNo) continue;
        own[{r.CategoryCode, pageNo}].push_back(i);
    }
    std::vector<PageLines> pages;
    for (const auto& [key, idx] : own)
        pages.push_back({OrderingPageAt(key.first, key.second), InFileOrder(lines, idx, common)});
    return pages;
}

// Right and bottom lie just outside: left 10 and width 20 give l 10 and r 30. A width or height of
// 0 or less makes it empty.
struct Rect {
    long l, t, r, b;
    bool Empty() const { return l >= r || t >= b; }
};

Rect RectOf(const records::Bounds& b) {
    return {b.Left, b.Top, long(b.Left) + b.Width, long(b.Top) + b.Height};
}

// Whether the rectangles cover `r` whole: what is left of it after each is
// cut away, as pieces.
bool Covered(const Rect& r, const std::vector<Rect>& above) {
    // left holds the pieces of r still uncovered. A cutter splits a piece it meets into at most
    // four: strips above and below, then the sides between them. With r (0, 0, 100, 100), a first
    // cutter (0, 0, 50, 100) leaves the piece (50, 0, 100, 100); a second one of just that size
    // leaves nothing, so r is covered though neither hides it alone.
    std::vector<Rect> left{r}, next;
    for (const Rect& a : above) {
        next.clear();
        for (const Rect& p : left) {
            if (a.r <= p.l || a.l >= p.r || a.b <= p.t || a.t >= p.b) {
                next.push_back(p);
                continue;
            }
            if (p.t < a.t) next.push_back({p.l, p.t, p.r, a.t});
            if (a.b < p.b) next.push_back({p.l, a.b, p.r, p.b});
            const long t = std::max(p.t, a.t), b = std::min(p.b, a.b);
            if (p.l < a.l) next.push_back({p.l, t, a.l, b});
            if (a.r < p.r) next.push_back({a.r, t, p.r, b});
        }
        std::swap(left, next);
        if (left.empty()) return true;
    }
    return left.empty();
}

bool OnScreen(const records::Bounds& b) {
    return b.Left >= 0 && b.Top >= 0 && long(b.Left) + b.Width <= kScreenWidth &&
           long(b.Top) + b.Height <= kScreenHeight;
}

// Holds the state of one run: Run moves the findings out, so a Checker is used once. The
// workspace, the probe and the held records are kept by reference and must outlive it; the
// progress pointer may be null.
class Checker {
public:
    Checker(const Workspace& ws, const MenuCheckProbe& probe, CheckProgress* progress, std::string_view appVersion,
            const HeldRecords& held)
        : mProbe(probe), mProgress(progress), mHeld(held), mStore(ws), mFolder(ws), mDishes(ws, appVersion) {}

    CheckReport Run() {
        const std::vector<std::string> home = LinesOf(mStore, mHeld, records::kHomeFile);
        const std::vector<std::string> ordering = LinesOf(mStore, mHeld, records::kOrderingFile);
        std::vector<PageLines> pages = HomePages(home);
        // Home pages come first, so an index from homeCount on is an ordering page.
        const size_t homeCount = pages.size();
        for (PageLines& p : OrderingPages(ordering)) pages.push_back(std::move(p));

        std::vector<PageRead> reads;
        reads.reserve(pages.size());
        // Every record is read as an element, also past the editor's slots:
        // the device shows them all.
        constexpr size_t kAll = std::numeric_limits<size_t>::max();
        for (const PageLines& p : pages) reads.push_back(ReadPage(p.lines, p.at, {kAll, kAll}));
        CollectPictures(reads);
        // One step per picture, found or not, one per page and one for the closing checks: 40
        // pictures and 12 pages give 53, which a run that is not cancelled reaches exactly.
        if (mProgress) mProgress->SetTotal(static_cast<int>(mPictures.size() + reads.size() + 1));
        if (!ProbePictures()) return Cancelled();

        for (size_t i = 0; i < reads.size(); ++i) {
            if (Stopped()) return Cancelled();
            CheckPage(reads[i], i >= homeCount);
            if (mProgress) mProgress->Step();
        }
        CheckLevels(home);
        CheckDishesPlaced();
        CheckUnusedPictures();
        if (mProgress) mProgress->Step();
        return {std::move(mFindings), false};
    }

private:
    bool Stopped() const { return mProgress && mProgress->Cancelled(); }
    CheckReport Cancelled() { return {std::move(mFindings), true}; }

    // Every picture a page names, each once, with the file it stands for.
    void CollectPictures(const std::vector<PageRead>& reads) {
        for (const PageRead& read : reads)
            for (const ReadRecord& r : read.records) {
                // Backgrounds that a later one replaces are collected too, so their files do not
                // count as unused, though CheckPage examines only the last.
                const std::string* name = PictureName(read, r);
                if (!name || name->empty() || mPictures.contains(*name)) continue;
                auto& info = mPictures.emplace(*name, PictureInfo{mFolder.Find(*name), {}, 0, false}).first->second;
                if (info.path) mUsedFiles.insert(*info.path);
            }
    }

    // An unreadable record still names its picture: the file is not unused.
    static const std::string* PictureName(const PageRead& read, const ReadRecord& r) {
        if (r.took == ReadRecord::Took::Background || r.took == ReadRecord::Took::Unreadable) return &r.fileName;
        if (r.took != ReadRecord::Took::Element || r.row != SlotKind::Picture) return nullptr;
        return &read.page.Row(r.row)[r.index].fileName;
    }

    // Reads the pictures' sizes on several threads: opening thousands of
    // files one after the other is most of the check's time.
    bool ProbePictures() {
        std::vector<PictureInfo*> todo;
        for (auto& [name, info] : mPictures) {
            // A picture without a file needs no probing but still counts as a step, or the
            // progress would fall short of its total.
            if (info.path) todo.push_back(&info);
            else if (mProgress) mProgress->Step();
        }
        std::atomic<size_t> next{0};
        auto work = [&] {
            // The atomic counter hands each index to one thread, so no two write the same
            // PictureInfo; mPictures itself must not change meanwhile. The probe and the progress
            // object are called from several threads at once.
            for (size_t i; (i = next++) < todo.size();) {
                if (Stopped()) return;
                PictureInfo& info = *todo[i];
                std::error_code ec;
                info.bytes = fs::file_size(*info.path, ec);
                if (ec) info.bytes = 0;
                info.facts = mProbe.Picture(*info.path);
                if (mProgress) mProgress->Step();
            }
        };
        // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, and
        // the calling thread works alone. The loop starts at 1 because that thread always takes
        // part: with n 8 and 3 files, two more are started.
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        std::vector<std::thread> threads;
        for (unsigned t = 1; t < n && t < todo.size(); ++t) threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
        return !Stopped();
    }

    // The reference points into mFindings and holds only until the next finding is added, so
    // callers fill in the rest at once. Without a record the finding is about the page; row, index
    // and bounds are set only for a record that became an element.
    Finding& Add(Problem problem, const PageRead& read, const ReadRecord* r) {
        Finding f{problem, read.page.at, std::nullopt, 0, {}, {}, {}, 0, 0, 0, {}, Repair::None};
        if (r) {
            f.record = r->line;
            if (r->took == ReadRecord::Took::Element) {
                f.row = r->row;
                f.index = r->index;
                f.bounds = read.page.Row(r->row)[r->index].bounds;
            }
        }
        mFindings.push_back(std::move(f));
        return mFindings.back();
    }

    void CheckPicture(const PageRead& read, const ReadRecord& r, const std::string& name) {
        if (name.empty()) return;
        PictureInfo& info = mPictures.at(name);
        if (!info.path) {
            Finding& f = Add(Problem::PictureMissing, read, &r);
            f.subject = name;
            f.repair = Repair::RemoveRecord;
            return;
        }
        if (!info.facts.decodable) {
            Add(Problem::PictureUndecodable, read, &r).subject = name;
            return;
        }
        // The flag is set for later uses, not for this one, so a picture can be told here as both
        // too large and too heavy. Missing and undecodable pictures return earlier, so those are
        // told again for each further record checked.
        if (std::exchange(info.sizeTold, true)) return;
        auto told = [&](Problem p, Repair repair) {
            Finding& f = Add(p, read, &r);
            f.subject = name;
            f.picturePath = *info.path;
            f.pictureWidth = info.facts.width;
            f.pictureHeight = info.facts.height;
            f.pictureBytes = info.bytes;
            f.repair = repair;
        };
        if (info.facts.width > kScreenWidth || info.facts.height > kScreenHeight)
            told(Problem::PictureTooLarge, Repair::ScalePictureDown);
        if (info.bytes > kMaxPictureBytes) told(Problem::PictureTooHeavy, Repair::None);
    }

    // The dish an element shows: there, priced, its caption fitting.
    void CheckDish(const PageRead& read, const ReadRecord& r, const std::string& id, int captionWidth) {
        // Noted before the tests, so a dish with an unreadable price or too wide a caption still
        // counts as placed.
        mPlaced.insert(id);
        const Dishes::Item item = mDishes.LookUp(id);
        if (!item.found) {
            Finding& f = Add(Problem::DishGone, read, &r);
            f.subject = id;
            // A picture stands for one dish and can go with it; a table's record may hold other
            // dishes, so no repair is offered.
            if (r.row == SlotKind::Picture) f.repair = Repair::RemoveRecord;
            return;
        }
        if (!item.priceIsNumber) {
            Add(Problem::PriceNotNumber, read, &r).subject = id;
            return;
        }
        if (CaptionWidth(item.caption) > captionWidth) Add(Problem::CaptionTooWide, read, &r).subject = id;
    }

    // A dish's caption is measured once however many elements show it.
    int CaptionWidth(const std::string& caption) {
        auto [it, fresh] = mWidths.try_emplace(caption, 0);
        if (fresh) it->second = mProbe.TextWidth(caption);
        return it->second;
    }

    // Tells first what is wrong with each record alone while stacking the elements' places; hidden
    // ones can be found only afterwards, once all that lies above is known. Backgrounds, and
    // common records on the root level, never enter the stack, so they neither hide an element nor
    // count as hidden.
    void CheckPage(const PageRead& read, bool ordering) {
        const Location& at = read.page.at;
        const bool root = !ordering && at.screenId == records::kRootLevel;
        struct Placed {
            const ReadRecord* record;
            Rect rect;
        };
        std::vector<Placed> stack;
        for (const ReadRecord& r : read.records) {
            const bool common = r.took == ReadRecord::Took::Element &&
                                read.page.Row(r.row)[r.index].kind == kind::Common;
            // A common record stands on every page: its picture is told
            // once, at its first page, and its place at its first page that
            // shows it (the root level has it but does not show it).
            const bool pictureTold = common && !mCommonPictures.insert(r.line).second;
            if (r.took == ReadRecord::Took::Unreadable) {
                Add(Problem::RecordUnreadable, read, &r).subject = r.fileName;
                continue;
            }
            if (r.took == ReadRecord::Took::Surplus) continue;
            if (r.took == ReadRecord::Took::Background) {
                // Only the last background of a page is shown.
                if (&r == LastBackground(read)) CheckPicture(read, r, r.fileName);
                continue;
            }
            const Element& e = read.page.Row(r.row)[r.index];
            if (r.row == SlotKind::Picture && !pictureTold) CheckPicture(read, r, e.fileName);
            if (root && common) continue;
            // A common record placed on an earlier page skips the dish and screen checks but still
            // goes on the stack: on each page it can cover other elements or be covered.
            if (common && !mCommonsPlaced.insert(r.line).second) {
                stack.push_back({&r, RectOf(e.bounds)});
                continue;
            }
            if (r.row == SlotKind::Picture) {
                const std::string stem = DishCodeOf(e.fileName);
                // Elsewhere a picture named like a dish is an ordinary one. An element 120 wide
                // leaves 110 for the caption: one of 110 fits, one of 111 is told.
                if (ordering && e.kind == kind::Dish && NamesDish(stem)) CheckDish(read, r, stem, e.bounds.Width - 10);
            } else {
                // Dishes past the tenth are not marked as placed either: of a table with 12, the
                // last two are told as not placed if the catalogue has them and no other element
                // shows them.
                for (size_t i = 0; i < e.dishIds.size() && i < kShownTableRows; ++i)
                    CheckDish(read, r, e.dishIds[i], e.bounds.Width - 10);
            }
            if (!OnScreen(e.bounds)) Add(Problem::OffScreen, read, &r).repair = Repair::MoveOntoScreen;
            stack.push_back({&r, RectOf(e.bounds)});
        }
        // Each element is tested against those after it, which together may hide it; the last one
        // cannot be hidden. Empty ones are passed over, having no area to cover.
        for (size_t i = 0; i < stack.size(); ++i) {
            const Placed& p = stack[i];
            if (p.rect.Empty()) continue;
            std::vector<Rect> above;
            for (size_t j = i + 1; j < stack.size(); ++j) above.push_back(stack[j].rect);
            if (Covered(p.rect, above)) Add(Problem::Hidden, read, p.record);
        }
        if (read.failure) {
            Finding& f = Add(Problem::RecordUnreadable, read, nullptr);
            f.record = read.failedLine;
        }
    }

    static const ReadRecord* LastBackground(const PageRead& read) {
        const ReadRecord* last = nullptr;
        for (const ReadRecord& r : read.records)
            if (r.took == ReadRecord::Took::Background) last = &r;
        return last;
    }

    // The whole file is gathered first, so a link may stand after the level it opens, which its
    // ElementId names. The root level needs no link; any other level is told at most once, in file
    // order.
    void CheckLevels(const std::vector<std::string>& home) {
        std::unordered_set<std::string> opened;
        std::vector<std::string> levels;
        std::unordered_set<std::string> seen;
        for (const std::string& line : home) {
            const records::HomeRecord r = records::CutHomeLine(line);
            if (r.Kind == kind::Link) opened.insert(r.ElementId);
            if (r.Kind != kind::Common && !records::IsBlankLine(line) && r.ScreenId != records::kRootLevel &&
                seen.insert(r.ScreenId).second)
                levels.push_back(r.ScreenId);
        }
        for (const std::string& level : levels) {
            if (opened.contains(level)) continue;
            Finding f{Problem::LevelNotOpened, HomeLevelAt(level), std::nullopt, 0, {}, level, {}, 0, 0, 0, {},
                      Repair::None};
            mFindings.push_back(std::move(f));
        }
    }

    void CheckDishesPlaced() {
        // Set meals are not in mOrder, so one that is not placed is not told.
        for (const std::string& id : mDishes.InOrder()) {
            if (mPlaced.contains(id)) continue;
            mFindings.push_back({Problem::DishNotPlaced, std::nullopt, std::nullopt, 0, {}, id, {}, 0, 0, 0, {},
                                 Repair::None});
        }
    }

    void CheckUnusedPictures() {
        // A directory is listed in no particular order; sorting keeps the order of the findings
        // the same from run to run.
        std::vector<fs::path> files = mFolder.Files();
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (mUsedFiles.contains(file)) continue;
            const std::string name = Utf8ToGbk(file.filename().string());
            if (IsDefaultPicture(name)) continue;
            // A dish's own picture waits in TP for the dish to be placed.
            if (mDishes.Knows(DishCodeOf(name))) continue;
            mFindings.push_back({Problem::PictureUnused, std::nullopt, std::nullopt, 0, {}, name, {}, 0, 0, 0, file,
                                 Repair::RemoveUnusedPicture});
        }
    }

    const MenuCheckProbe& mProbe;
    CheckProgress* mProgress;
    const HeldRecords& mHeld;
    records::RecordStore mStore;
    PictureFolder mFolder;
    Dishes mDishes;
    std::unordered_map<std::string, PictureInfo> mPictures;
    std::unordered_set<std::string> mPlaced, mCommonPictures, mCommonsPlaced;
    std::unordered_map<std::string, int> mWidths;
    std::set<fs::path> mUsedFiles;
    std::vector<Finding> mFindings;
};

} // namespace

CheckReport CheckMenu(const Workspace& workspace, const MenuCheckProbe& probe, CheckProgress* progress,
                      std::string_view appVersion, const HeldRecords& held) {
    return Checker(workspace, probe, progress, appVersion, held).Run();
}

// Moves without resizing: an element 100 wide that starts 30 before the right edge goes 70 to the
// left, flush with the edge. The outer max puts an element larger than the screen at 0, where the
// inner min would give a negative place.
records::Bounds OntoScreen(const records::Bounds& b) {
    records::Bounds out = b;
    out.Left = std::max(0, std::min(b.Left, kScreenWidth - b.Width));
    out.Top = std::max(0, std::min(b.Top, kScreenHeight - b.Height));
    return out;
}

// The list is in lower case and the name is lowered first, so "HSY.PNG" matches too; the extension
// is part of the match. CheckUnusedPictures passes these over even when no record names them.
bool IsDefaultPicture(std::string_view fileNameGbk) {
    static const std::set<std::string> defaults{"hsy.png",   "syj.png",     "ydcp.png",   "dh_meal.png",
                                                "enter.png", "cp_item.png", "noimage.jpg"};
    return defaults.contains(AsciiLower(std::string(fileNameGbk)));
}

} // namespace qv::menucheck
