// The page readers (the collect phase of a page build) and the page writers.
#include "canvas/document/page_records.h"

#include "catalogue/QVMem.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/record_values.h"

#include <algorithm>
#include <unordered_map>

namespace qv {

namespace {

namespace kind = records::element_kind;

// Adds an element read from `line` to its row, or keeps the line as a
// surplus record when the row has no room left.
class PageReader {
public:
    PageReader(const Location& at, std::array<size_t, 2> room) : mRoom(room) { mRead.page.at = at; }

    bool HasRoom(SlotKind row) const { return mRoom[static_cast<size_t>(row)] > 0; }
    // Each call overwrites the page's background, so the last record wins, but every line joins
    // the sources and a save can delete them all.
    void Background(const std::string& line, std::string fileName) {
        mRead.page.background = fileName;
        mRead.page.sources.push_back(line);
        mRead.records.push_back({ReadRecord::Took::Background, line, SlotKind::Picture, 0, std::move(fileName)});
    }
    // Uses up no room. The line goes into both lists: as a source it is deleted by a save, as
    // surplus it is appended again.
    void Keep(const std::string& line, ReadRecord::Took took = ReadRecord::Took::Surplus, std::string fileName = {}) {
        mRead.page.surplus.push_back(line);
        mRead.page.sources.push_back(line);
        mRead.records.push_back({took, line, SlotKind::Picture, 0, std::move(fileName)});
    }
    // Call only after HasRoom said yes for this row: the count is unsigned, and taking one from
    // zero would wrap round to a huge room.
    void Take(SlotKind row, Element element, const std::string& line) {
        std::vector<Element>& r = mRead.page.Row(row);
        // The row's size before the push is the index the element is about to get.
        mRead.records.push_back({ReadRecord::Took::Element, line, row, r.size(), {}});
        r.push_back(std::move(element));
        mRead.page.sources.push_back(line);
        --mRoom[static_cast<size_t>(row)];
    }
    // Must be called from inside a catch handler, since std::current_exception gives null anywhere
    // else and the read would then look successful.
    void Stop(const std::string& line) {
        mRead.failure = std::current_exception();
        mRead.failedLine = line;
    }
    PageRead& Result() { return mRead; }

private:
    PageRead mRead;
    std::array<size_t, 2> mRoom;
};

PageRead ReadHomeLevel(const std::vector<std::string>& lines, const Location& at, std::array<size_t, 2> room) {
    PageReader reader(at, room);
    for (const std::string& line : lines) {
        records::HomeRecord r = records::CutHomeLine(line);
        if (!records::BelongsToHomeLevel(r, at.screenId)) continue;
        if (r.Kind == kind::Background) {
            reader.Background(line, r.FileName);
            continue;
        }
        // Room is checked before the geometry is parsed, so a record beyond the slots becomes
        // surplus even if its numbers are unreadable, and does not stop the read.
        if (!reader.HasRoom(SlotKind::Picture)) {
            reader.Keep(line);
            continue;
        }
        Element e{r.Kind, r.ElementId, r.BackLink, {}, r.FileName, ThumbState::None, {}};
        try {
            e.bounds = records::HomeBounds(r);
        } catch (const std::exception&) {
            reader.Stop(line);
            // The lines after this one are neither sources nor surplus. Check `failure` before
            // writing such a page: the writer deletes by prefix and would drop records that were
            // never read.
            break;
        }
        reader.Take(SlotKind::Picture, std::move(e), line);
    }
    // Result() returns a reference, so without the move the whole read would be copied.
    return std::move(reader.Result());
}

// Differs from the home reader on bad geometry: a table still stops the read, but a picture is
// kept as a surplus record and the read goes on.
PageRead ReadOrderingPage(const std::vector<std::string>& lines, const Location& at, std::array<size_t, 2> room) {
    PageReader reader(at, room);
    PageRead& read = reader.Result();
    for (const std::string& line : lines) {
        records::OrderingRecord r = records::CutOrderingLine(line);
        if (r.ScreenId != at.screenId) continue;
        if (!records::BelongsToOrderingPage(r, at.category, at.pageNo)) continue;
        if (r.Kind == kind::Background) {
            reader.Background(line, r.FileName);
            continue;
        }
        // Every kind that is not a table counts as a picture, so a record with an unusual letter
        // takes up a picture slot.
        const SlotKind row = SlotKindOf(r.Kind);
        if (!reader.HasRoom(row)) {
            reader.Keep(line);
            continue;
        }
        Element e{r.Kind, r.ElementId, {}, {}, {}, ThumbState::None, {}};
        if (row == SlotKind::Table) {
            e.dishIds = catalogue::SplitDishIds(r.FileName);
            try {
                e.bounds = records::OrderingBounds(r);
            } catch (const std::exception&) {
                reader.Stop(line);
                break;
            }
        } else {
            // The name is split before the bounds are parsed so that an unreadable record can
            // still report it: "bad.jpgN" is reported as "bad.jpg", while the kept line retains
            // its flag.
            records::PictureName name = records::SplitThumbFlag(r.FileName);
            e.fileName = std::move(name.FileName);
            e.thumb = name.NoThumb ? ThumbState::Hidden : ThumbState::Shown;
            try {
                e.bounds = records::OrderingBounds(r);
            } catch (const std::exception&) {
                // A picture record that cannot be placed is kept as it is.
                reader.Keep(line, ReadRecord::Took::Unreadable, e.fileName);
                continue;
            }
        }
        reader.Take(row, std::move(e), line);
    }
    return std::move(read);
}

// The source records that none of the prefixes the writer deletes reaches.
std::vector<std::string> RecordsBeyond(const std::vector<std::string>& sources,
                                       const std::vector<std::string>& prefixes) {
    // Compares whole prefixes with the raw lines. A line listed twice in the sources is also
    // returned twice.
    std::vector<std::string> out;
    for (const std::string& line : sources) {
        const bool reached = std::any_of(prefixes.begin(), prefixes.end(),
                                         [&](const std::string& p) { return line.starts_with(p); });
        if (!reached) out.push_back(line);
    }
    return out;
}

// Deletes the level's old records and appends only the background; WritePage appends the elements
// and surplus records afterwards.
void WriteHomeLevel(records::RecordBatch& batch, const Page& page) {
    const std::string& id = page.at.screenId;
    batch.DeleteRecordsByPrefix(records::HomeBackgroundPrefix(id));
    if (page.background) {
        const std::string name = LastPathPartGbk(*page.background);
        // A name with nothing left after its last separator writes no record, so the level ends up
        // without a background.
        if (!name.empty()) batch.AppendRecord(records::HomeBackgroundRecord(id, name));
    }
    std::vector<std::string> prefixes{records::HomePicturesPrefix(id), std::string(records::kHomeCommonPrefix)};
    for (const std::string& prefix : prefixes) batch.DeleteRecordsByPrefix(prefix);
    // The background written above is reached by its prefix: a source line
    // of the same bytes must not take it away again.
    prefixes.push_back(records::HomeBackgroundPrefix(id));
    batch.DeleteRecordLines(RecordsBeyond(page.sources, prefixes));
}

void WriteOrderingPage(records::RecordBatch& batch, const Page& page) {
    const std::string& category = page.at.category;
    const int pageNo = page.at.pageNo;
    batch.DeleteRecordsByPrefix(records::OrderingBackgroundPrefix(category, pageNo));
    if (page.background) {
        const std::string name = LastPathPartGbk(*page.background);
        if (!name.empty()) batch.AppendRecord(records::OrderingBackgroundRecord(category, pageNo, name));
    }
    batch.DeleteRecordsByPrefix(records::OrderingPicturesPrefix(category, pageNo));
    batch.DeleteRecordsByPrefix(records::OrderingTablesPrefix(category, pageNo));
    // These prefixes take neither category nor page number, so saving one ordering page replaces
    // the common records whichever page is being saved.
    std::vector<std::string> prefixes = records::OrderingCommonPrefixes();
    for (const std::string& prefix : prefixes) batch.DeleteRecordsByPrefix(prefix);
    // Added only after the loop above has run. The list now serves to tell which source lines are
    // already covered; had the background prefix been in the loop, it would have deleted the
    // record just appended.
    prefixes.push_back(records::OrderingPicturesPrefix(category, pageNo));
    prefixes.push_back(records::OrderingTablesPrefix(category, pageNo));
    prefixes.push_back(records::OrderingBackgroundPrefix(category, pageNo));
    batch.DeleteRecordLines(RecordsBeyond(page.sources, prefixes));
}

std::string PictureRecord(const Page& page, const Element& e, const std::string& name) {
    if (page.at.mode == EditorMode::Home)
        return records::HomeElementRecord(e.kind, page.at.screenId, e.elementId, e.backLink, e.bounds, name);
    const bool noThumb = e.thumb == ThumbState::Hidden;
    // The element id is chosen from the name as written, flag included.
    if (e.kind == kind::Common) return records::OrderingCommonRecord(e.bounds, noThumb ? name + "N" : name, false);
    return records::OrderingPictureRecord(e.kind, page.at.category, page.at.pageNo, e.bounds, name, noThumb);
}

} // namespace

// Any mode other than Home, None included, is read by the ordering rules.
PageRead ReadPage(const std::vector<std::string>& lines, const Location& at, std::array<size_t, 2> room) {
    return at.mode == EditorMode::Home ? ReadHomeLevel(lines, at, room) : ReadOrderingPage(lines, at, room);
}

// Later elements of the row move up, so the indexes stored in a PageRead's records no longer fit
// that row. The sources stay as they are, so a save still deletes the old line before the surplus
// puts it back.
void KeepAsRecord(Page& page, SlotKind row, size_t index, const std::string& line) {
    DeleteElement(page, row, index);
    page.surplus = SurplusWith(page.sources, page.surplus, line);
}

// Counts how often each line is to be kept, then hands the copies out while walking the sources.
// With sources A, B, A, C, surplus C and line A, the counts are A 1 and C 1: the first A and the C
// are taken, the second A is skipped, and the result is A, C.
std::vector<std::string> SurplusWith(const std::vector<std::string>& sources, const std::vector<std::string>& surplus,
                                     const std::string& line) {
    // The keys are views into `surplus` and `line`, which both outlive the map.
    std::unordered_map<std::string_view, size_t> kept;
    for (const std::string& s : surplus) ++kept[s];
    ++kept[line];
    std::vector<std::string> out;
    auto take = [&](const std::string& s) {
        auto found = kept.find(s);
        if (found == kept.end() || found->second == 0) return;
        --found->second;
        out.push_back(s);
    };
    // In the sources' order; what they do not hold (an element added after
    // the read) comes last, in the order given: a record is never dropped
    // for want of a place.
    for (const std::string& s : sources) take(s);
    // Lines already placed have a count of zero by now, so these two passes add only what the
    // sources lacked.
    for (const std::string& s : surplus) take(s);
    take(line);
    return out;
}

std::vector<std::string> ElementRecords(const Page& page) {
    std::vector<std::string> out;
    for (const Element& e : page.Pictures()) {
        const std::string name = LastPathPartGbk(e.fileName);
        if (!name.empty()) out.push_back(PictureRecord(page, e, name));
    }
    // Tables are written for ordering pages alone; a home page's table row would be left out
    // without notice.
    if (page.at.mode == EditorMode::Ordering)
        for (const Element& e : page.Tables())
            out.push_back(records::OrderingTableRecord(page.at.category, page.at.pageNo, e.bounds,
                                                       catalogue::JoinDishIds(e.dishIds)));
    return out;
}

// The deletes must come before the appends. Surplus lines are themselves sources, so if they were
// appended first, the deletion by prefix or by line would remove them again.
void WritePage(records::RecordBatch& batch, const Page& page) {
    if (page.at.mode == EditorMode::Home) WriteHomeLevel(batch, page);
    else WriteOrderingPage(batch, page);
    for (const std::string& record : ElementRecords(page)) batch.AppendRecord(record);
    for (const std::string& record : page.surplus) batch.AppendRecord(record);
}

// Works on a batch made from the bytes and returns the new contents; storing them is up to the
// caller.
std::string WritePage(std::string_view fileBytes, const Page& page) {
    records::RecordBatch batch(fileBytes);
    WritePage(batch, page);
    return batch.Bytes();
}

} // namespace qv
