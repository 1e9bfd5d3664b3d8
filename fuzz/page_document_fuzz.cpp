// libFuzzer target: the page reader and writer of the document on any
// record file. The input is read as the root level of the home file, as the
// first page of category "01" and as every other page its records name. A
// page never holds more elements than its slots, its surplus and source
// records are lines of the file; from the second write on, a page reads back
// as it was written and writing it again changes no byte (but for tables
// whose dish ids the reader's trim cuts); a page changed by
// the document's operations writes the records it holds.
#include "canvas/document/page_records.h"
#include "catalogue/QVMem.h"
#include "fuzz/fuzz_support.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/record_values.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace qv;
using qv::fuzz::Guarded;

namespace {

// Every page whose records the lines hold, but no more than a few.
std::vector<Location> LocationsIn(const std::vector<std::string>& lines) {
    std::vector<Location> out{HomeLevelAt(std::string(records::kRootLevel)), OrderingPageAt("01", 1)};
    std::set<std::string> levels;
    std::set<std::pair<std::string, int>> pages;
    for (const std::string& line : lines) {
        levels.insert(records::CutHomeLine(line).ScreenId);
        const records::OrderingRecord o = records::CutOrderingLine(line);
        if (o.ScreenId != records::kOrderingScreen) continue;
        Guarded([&] { pages.emplace(o.CategoryCode, records::ToInteger(o.PageNo)); });
    }
    for (const std::string& level : levels)
        if (out.size() < 8) out.push_back(HomeLevelAt(level));
    for (const auto& [category, pageNo] : pages)
        if (out.size() < 12) out.push_back(OrderingPageAt(category, pageNo));
    return out;
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

PageRead Read(std::string_view bytes, const Location& at) {
    PageRead read;
    QV_FUZZ_CHECK(Guarded([&] { read = ReadPage(SplitLines(bytes), at); }));
    return read;
}

std::string Write(std::string_view bytes, const Page& page) {
    std::string out;
    QV_FUZZ_CHECK(Guarded([&] { out = WritePage(bytes, page); }));
    return out;
}

// Whether every table's dish ids read back as written: ids ending in blanks
// or control bytes lose them to the reader's trim, and a final piece of one
// byte is dropped, so such a table loses a little more on every save.
bool IdsReadBack(const Page& page) {
    for (const Element& e : page.Tables()) {
        const std::string joined = catalogue::JoinDishIds(e.dishIds);
        if (catalogue::SplitDishIds(records::TrimField(joined)) != e.dishIds) return false;
    }
    return true;
}

Page Shown(Page page) {
    page.sources.clear();
    return page;
}

void CheckPage(const std::vector<std::string>& lines, const PageRead& read) {
    for (SlotKind row : kSlotKinds) {
        QV_FUZZ_CHECK(read.page.Row(row).size() <= Page::kSlotCount);
    }
    for (const std::string& line : read.page.sources) QV_FUZZ_CHECK(Holds(lines, line));
    for (const std::string& line : read.page.surplus) QV_FUZZ_CHECK(Holds(read.page.sources, line));
    size_t taken = 0;
    for (const ReadRecord& r : read.records) {
        QV_FUZZ_CHECK(Holds(read.page.sources, r.line));
        if (r.took != ReadRecord::Took::Element) continue;
        QV_FUZZ_CHECK(r.index < read.page.Row(r.row).size());
        ++taken;
    }
    QV_FUZZ_CHECK(taken == read.page.Pictures().size() + read.page.Tables().size());
}

void RoundTrip(std::string_view text, const Location& at) {
    const std::vector<std::string> lines = SplitLines(text);
    const PageRead first = Read(text, at);
    CheckPage(lines, first);
    if (first.failure) return;
    const std::string once = Write(text, first.page);
    const PageRead second = Read(once, at);
    QV_FUZZ_CHECK(!second.failure);
    if (!IdsReadBack(second.page)) return;
    const std::string twice = Write(once, second.page);
    const PageRead third = Read(twice, at);
    QV_FUZZ_CHECK(!third.failure);
    QV_FUZZ_CHECK(Shown(third.page) == Shown(second.page));
    QV_FUZZ_CHECK(Write(twice, third.page) == twice);

    // An edit: the first picture deleted, the last element of each row put
    // where the first one stood, the background taken away.
    Page edited = third.page;
    std::optional<records::Bounds> first0;
    if (!edited.Pictures().empty()) {
        first0 = edited.Pictures().front().bounds;
        DeleteElement(edited, SlotKind::Picture, 0);
    }
    for (SlotKind row : kSlotKinds)
        if (first0 && !edited.Row(row).empty()) MoveElement(edited, row, edited.Row(row).size() - 1, *first0);
    SetBackground(edited, std::nullopt);
    const std::string changed = Write(twice, edited);
    const PageRead after = Read(changed, at);
    QV_FUZZ_CHECK(!after.failure);
    QV_FUZZ_CHECK(!after.page.background);
    QV_FUZZ_CHECK(ElementRecords(after.page) == ElementRecords(edited));
    QV_FUZZ_CHECK(after.page.surplus == edited.surplus);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const Location& at : LocationsIn(SplitLines(text))) RoundTrip(text, at);
    return 0;
}
