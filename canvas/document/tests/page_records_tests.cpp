// Pages read from record files and written back: the reading rules (slots,
// surplus records, unreadable records) and the round trips over every record
// file at hand.
#include "canvas/document/page_records.h"

#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/record_values.h"

#if defined(QV_WITH_DEMO)
#include "demo/demo_menu.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace qv {

// Pages in failure messages: their records.
void PrintTo(const Page& page, std::ostream* os) {
    *os << "background " << GbkToUtf8(page.background.value_or("(none)")) << "\n";
    for (const std::string& r : ElementRecords(page)) *os << "  [" << GbkToUtf8(r) << "]\n";
    for (const std::string& r : page.surplus) *os << "  surplus [" << GbkToUtf8(r) << "]\n";
    for (const std::string& r : page.sources) *os << "  source [" << GbkToUtf8(r) << "]\n";
}

namespace {

std::string Lines(const std::vector<std::string>& lines) { return JoinLinesCrlf(lines); }

// Every location the lines hold a record of, read as home and as ordering
// records.
std::vector<Location> LocationsIn(const std::vector<std::string>& lines) {
    std::set<std::string> levels;
    std::set<std::pair<std::string, int>> pages;
    for (const std::string& line : lines) {
        const records::HomeRecord h = records::CutHomeLine(line);
        if (!h.ScreenId.empty()) levels.insert(h.ScreenId);
        const records::OrderingRecord o = records::CutOrderingLine(line);
        if (o.ScreenId != records::kOrderingScreen) continue;
        try {
            pages.emplace(o.CategoryCode, records::ToInteger(o.PageNo));
        } catch (const std::exception&) {
        }
    }
    std::vector<Location> out;
    for (const std::string& level : levels) out.push_back(HomeLevelAt(level));
    for (const auto& [category, pageNo] : pages) out.push_back(OrderingPageAt(category, pageNo));
    return out;
}

// What a page shows and writes; the record lines it came from aside.
Page Shown(Page page) {
    page.sources.clear();
    return page;
}

struct RecordFile {
    std::string name;
    std::string bytes;
};

std::vector<RecordFile> RecordFiles() {
    std::vector<RecordFile> files;
    for (const char* corpus : {"page_build_fuzz", "record_fuzz"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QV_CORPUS_DIR) / corpus)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            std::string name = std::string(corpus) + "_" + entry.path().filename().string();
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            files.push_back({name, bytes.str()});
        }
    }
#if defined(QV_WITH_DEMO)
    files.push_back({"demo_process", Lines(demo::DemoHomeRecords())});
    files.push_back({"demo_layout", Lines(demo::DemoOrderingRecords())});
#endif
    return files;
}

void PrintTo(const RecordFile& file, std::ostream* os) { *os << file.name; }

class PageRoundTrip : public ::testing::TestWithParam<RecordFile> {};

// A page the editor wrote reads back as the page it wrote, and writing it
// again changes no byte; so does every page of the file in turn.
TEST_P(PageRoundTrip, EveryPageReadsBackAsWrittenAndKeepsItsBytes) {
    const std::vector<std::string> lines = SplitLines(GetParam().bytes);
    const std::vector<Location> locations = LocationsIn(lines);
    ASSERT_FALSE(locations.empty());
    size_t written = 0;
    for (const Location& at : locations) {
        SCOPED_TRACE(GbkToUtf8(at.screenId + " " + at.category + " " + std::to_string(at.pageNo)));
        const PageRead first = ReadPage(lines, at);
        if (first.failure) continue;
        const std::string once = WritePage(GetParam().bytes, first.page);
        const PageRead second = ReadPage(SplitLines(once), at);
        ASSERT_FALSE(second.failure);
        const std::string twice = WritePage(once, second.page);
        const PageRead third = ReadPage(SplitLines(twice), at);
        ASSERT_FALSE(third.failure);
        EXPECT_EQ(Shown(third.page), Shown(second.page));
        EXPECT_EQ(WritePage(twice, third.page), twice);
        ++written;
    }
    EXPECT_GT(written, 0u);
}

std::string CaseName(const ::testing::TestParamInfo<RecordFile>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(RecordFiles, PageRoundTrip, ::testing::ValuesIn(RecordFiles()), CaseName);

// ---- The reading rules ---------------------------------------------------------

std::string HomePicture(int n) {
    char line[64];
    std::snprintf(line, sizeof line, "T00001%05d00000%-4d0   30  30  p%d.png", 100 + n, n, n);
    return line;
}

TEST(ReadPage, PicturesBeyondTheSlotsAreKeptAsSurplusInFileOrder) {
    std::vector<std::string> lines;
    for (int i = 0; i < 23; ++i) lines.push_back(HomePicture(i));
    const PageRead read = ReadPage(lines, HomeLevelAt("00001"), {3, 0});
    ASSERT_FALSE(read.failure);
    ASSERT_EQ(read.page.Pictures().size(), 3u);
    EXPECT_EQ(read.page.Pictures()[2].fileName, "p2.png");
    ASSERT_EQ(read.page.surplus.size(), 20u);
    EXPECT_EQ(read.page.surplus.front(), lines[3]);
    EXPECT_EQ(read.page.sources, lines);
    // Written back, the surplus records follow the page's own.
    const std::vector<std::string> written = SplitLines(WritePage(Lines(lines), read.page));
    EXPECT_EQ(written, lines);
}

TEST(ReadPage, AHomePictureWhoseGeometryIsNoNumberStopsTheRead) {
    const std::vector<std::string> lines{HomePicture(1), "T0000100200000000x1 0   30  30  bad.png", HomePicture(2)};
    const PageRead read = ReadPage(lines, HomeLevelAt("00001"));
    ASSERT_TRUE(read.failure);
    EXPECT_EQ(read.failedLine, lines[1]);
    EXPECT_EQ(read.page.Pictures().size(), 1u);
}

TEST(ReadPage, AnOrderingPictureWhoseGeometryIsNoNumberIsKeptAsItIs) {
    const std::vector<std::string> lines{"002V0020100120  19  300 180 10001.jpg", "002V00201001x0  19  300 180 bad.jpgN",
                                         "002G0020100120  239 400 300 1000110002"};
    const PageRead read = ReadPage(lines, OrderingPageAt("01", 1));
    ASSERT_FALSE(read.failure);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[1].took, ReadRecord::Took::Unreadable);
    EXPECT_EQ(read.records[1].fileName, "bad.jpg");
    EXPECT_EQ(read.page.surplus, std::vector<std::string>{lines[1]});
    ASSERT_EQ(read.page.Tables().size(), 1u);
    EXPECT_EQ(read.page.Tables()[0].dishIds, (std::vector<std::string>{"10001", "10002"}));
    EXPECT_EQ(read.page.Pictures()[0].thumb, ThumbState::Shown);
}

// A background record with an element id of its own is no page's prefix; a
// save replaces it all the same, so that the page never reads back the
// background it gave up.
TEST(WritePage, ABackgroundRecordThePrefixesMissIsReplaced) {
    const std::vector<std::string> lines{"002B0p2010010000111122223333old.jpg", "002V0020100120  19  300 180 10001.jpg"};
    PageRead read = ReadPage(lines, OrderingPageAt("01", 1));
    ASSERT_EQ(read.page.background, "old.jpg");
    SetBackground(read.page, "new.jpg");
    const std::string bytes = WritePage(Lines(lines), read.page);
    EXPECT_EQ(bytes.find("old.jpg"), std::string::npos);
    EXPECT_EQ(ReadPage(SplitLines(bytes), OrderingPageAt("01", 1)).page.background, "new.jpg");
    SetBackground(read.page, std::nullopt);
    EXPECT_FALSE(ReadPage(SplitLines(WritePage(Lines(lines), read.page)), OrderingPageAt("01", 1)).page.background);
}

// The reader trims a name's blanks and control bytes: the writer leaves
// them out, so that the name reads back as written.
TEST(WritePage, APictureNameIsWrittenAsItReadsBack) {
    Page page;
    page.at = HomeLevelAt("00001");
    ASSERT_TRUE(AddElement(page, SlotKind::Picture,
                           Element{"T", "00200", "00000", {0, 61, 30, 30}, std::string("TP\\\0 a.png ", 11), {}, {}}));
    SetBackground(page, "x\\\tbg.png");
    const PageRead read = ReadPage(SplitLines(WritePage("", page)), page.at);
    ASSERT_EQ(read.page.Pictures().size(), 1u);
    EXPECT_EQ(read.page.Pictures()[0].fileName, "a.png");
    EXPECT_EQ(read.page.background, "bg.png");
    EXPECT_EQ(WritePage("", read.page), WritePage("", page));
}

TEST(KeepAsRecord, TheRecordJoinsTheSurplusInFileOrder) {
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(HomePicture(i));
    PageRead read = ReadPage(lines, HomeLevelAt("00001"), {3, 0});
    KeepAsRecord(read.page, SlotKind::Picture, 1, read.records[1].line);
    EXPECT_EQ(read.page.surplus, (std::vector<std::string>{lines[1], lines[3]}));
    EXPECT_EQ(read.page.Pictures().size(), 2u);
}

// A page value built anew (an undo's page) holds elements added after its
// records were read: their lines are no sources, and must still be kept.
TEST(KeepAsRecord, ARecordTheSourcesDoNotHoldIsKeptAfterThem) {
    std::vector<std::string> lines;
    for (int i = 0; i < 3; ++i) lines.push_back(HomePicture(i));
    PageRead read = ReadPage(lines, HomeLevelAt("00001"), {2, 0});
    Element picture = read.page.Pictures()[0];
    picture.fileName = "added.png";
    AddElement(read.page, SlotKind::Picture, picture);
    const std::string addedLine = ElementRecords(read.page).back();
    KeepAsRecord(read.page, SlotKind::Picture, 2, addedLine);
    EXPECT_EQ(read.page.surplus, (std::vector<std::string>{lines[2], addedLine}));
    EXPECT_NE(WritePage("", read.page).find(addedLine), std::string::npos);
}

} // namespace
} // namespace qv
