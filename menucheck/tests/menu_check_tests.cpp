// The menu check on workspaces made to hold one problem each.
#include "menucheck/menu_check.h"

#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace qv::menucheck {
namespace {

using records::Bounds;
using records::testing::TestWorkspace;

// Test pictures are text files "PIC <w>x<h>"; anything else does not decode.
// Captions are 10 pixels a byte.
class FakeProbe : public MenuCheckProbe {
public:
    // Only the first 16 bytes are read, so trailing padding in a file does not matter. For a
    // shorter file the read fails part way, but the bytes it got stay in head and the zeros behind
    // them end the text. A file that cannot be opened leaves head all zeros, so sscanf does not
    // fill both numbers and the picture counts as undecodable.
    PictureFacts Picture(const std::filesystem::path& path) const override {
        std::ifstream in(path, std::ios::binary);
        std::string head(16, '\0');
        in.read(head.data(), head.size());
        PictureFacts f;
        f.decodable = std::sscanf(head.c_str(), "PIC %dx%d", &f.width, &f.height) == 2;
        return f;
    }
    // The width counts GBK bytes, not characters: a Chinese character takes two bytes and so 20
    // pixels.
    int TextWidth(std::string_view gbk) const override { return static_cast<int>(gbk.size()) * 10; }
};

// Pads with spaces on the right up to n bytes and never cuts: a longer string comes back whole,
// which in DishLine would push every later field out of its column.
std::string Pad(std::string s, size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

// A dish line of the current layout (GBK).
std::string DishLine(const std::string& id, const std::string& nameUtf8, const std::string& price) {
    // The name is turned into GBK before it is padded because the columns are counted in bytes.
    // With a five-digit id the line is 5 + 2 + 18 + 9 + 23 + 2 = 59 bytes. The "01" is the
    // category that MenuWorkspace writes and V places on.
    return id + "01" + Pad(Gbk(nameUtf8), 18) + Pad(price, 9) + std::string(23, ' ') + Gbk("份");
}

// Writes the text that FakeProbe::Picture parses; the two formats must stay the same.
std::string Picture(int w, int h) { return "PIC " + std::to_string(w) + "x" + std::to_string(h); }

std::string V(const std::string& name, Bounds b, int page = 1) {
    return records::OrderingPictureRecord("V", "01", page, b, name, false) + "\r\n";
}

// A workspace without problems: one dish, placed on page 1 of its category
// with its picture.
struct MenuWorkspace {
    // The layout, the process records and the dishes stay in memory until Check writes them, so a
    // test may alter them freely beforehand. Pictures and the category table go straight to disk.
    TestWorkspace tw;
    std::vector<std::string> dishes{DishLine("10001", "鱼", "12")};
    std::string layout = V("10001.jpg", {10, 100, 300, 200});
    std::string process;

    MenuWorkspace() {
        tw.Write("TXT/菜品类别表.txt", Gbk("01热菜") + "\r\n");
        tw.Write("TP/10001.jpg", Picture(300, 200));
    }
    // Rewrites all three files on each call, so the result follows the fields as they stand now.
    // No progress is passed; tests that need it call CheckMenu themselves.
    CheckReport Check() {
        std::string d;
        for (const auto& line : dishes) d += line + "\r\n";
        tw.Write("TXT/菜品表.txt", d);
        tw.Write("TXT/layout.txt", layout);
        tw.Write("TXT/process.txt", process);
        return CheckMenu(tw.ws(), FakeProbe{});
    }
};

// The base for OneProblem: a finding in the untouched workspace would also break the count of one
// in its cases.
TEST(MenuCheck, AWorkspaceWithoutProblemsHasNoFindings) {
    MenuWorkspace m;
    EXPECT_TRUE(m.Check().findings.empty());
}

// One way to spoil a clean MenuWorkspace and the finding it must give. The subject is kept in
// UTF-8 and converted to GBK when compared. Since all the cases are also applied to one workspace
// together, make should add to the layout and dishes, not replace them.
struct Case {
    const char* name;
    std::function<void(MenuWorkspace&)> make;
    Problem problem;
    std::optional<Location> at;
    std::string subject;
    Repair repair;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Location kPage1 = OrderingPageAt("01", 1);
const Location kPage2 = OrderingPageAt("01", 2);
const Location kPage3 = OrderingPageAt("01", 3);

const Case kCases[] = {
    {"missing picture",
     [](MenuWorkspace& m) { m.layout += V("gone.jpg", {400, 100, 100, 100}, 2); },
     Problem::PictureMissing, kPage2, "gone.jpg", Repair::RemoveRecord},
    {"missing background",
     [](MenuWorkspace& m) { m.layout += records::OrderingBackgroundRecord("01", 1, "bg.jpg") + "\r\n"; },
     Problem::PictureMissing, kPage1, "bg.jpg", Repair::RemoveRecord},
    {"undecodable picture",
     [](MenuWorkspace& m) {
         m.tw.Write("TP/bad.jpg", "not a picture");
         m.layout += V("bad.jpg", {400, 100, 100, 100});
     },
     Problem::PictureUndecodable, kPage1, "bad.jpg", Repair::None},
    {"picture larger than the screen",
     [](MenuWorkspace& m) {
         // One pixel wider than the screen's 1024, while 700 stays within its 768: one side over
         // the limit is enough.
         m.tw.Write("TP/big.jpg", Picture(1025, 700));
         m.layout += V("big.jpg", {400, 100, 100, 100});
     },
     Problem::PictureTooLarge, kPage1, "big.jpg", Repair::ScalePictureDown},
    {"picture file too heavy",
     [](MenuWorkspace& m) {
         // One byte past the limit, reached with spaces after the header. At 100x100 pixels the
         // file is at fault for its weight alone.
         m.tw.Write("TP/heavy.jpg", Pad(Picture(100, 100), kMaxPictureBytes + 1));
         m.layout += V("heavy.jpg", {400, 100, 100, 100});
     },
     Problem::PictureTooHeavy, kPage1, "heavy.jpg", Repair::None},
    {"dish picture of a dish gone",
     [](MenuWorkspace& m) {
         // The file exists, so the picture is not missing. The record carries no dish id but the
         // one in the file name, and that id is not in the catalogue.
         m.tw.Write("TP/10009.jpg", Picture(100, 100));
         m.layout += V("10009.jpg", {400, 100, 300, 200});
     },
     Problem::DishGone, kPage1, "10009", Repair::RemoveRecord},
    {"table row of a dish gone",
     [](MenuWorkspace& m) {
         // Two five-digit ids run together: 10001 is in the catalogue and 10009 is not, so only
         // the second is told. No removal is offered here, and the record also holds the good row.
         m.layout += records::OrderingTableRecord("01", 1, {400, 400, 300, 200}, "1000110009") + "\r\n";
     },
     Problem::DishGone, kPage1, "10009", Repair::None},
    {"price that is not a number",
     [](MenuWorkspace& m) {
         // The dish gets a picture and a place as well; otherwise it would also be told as being
         // on no page.
         m.dishes.push_back(DishLine("10003", "虾", "12元"));
         m.tw.Write("TP/10003.jpg", Picture(100, 100));
         m.layout += V("10003.jpg", {400, 100, 300, 200});
     },
     Problem::PriceNotNumber, kPage1, "10003", Repair::None},
    {"element past the right edge",
     [](MenuWorkspace& m) { m.layout += V("10001.jpg", {800, 100, 300, 200}, 3); },
     Problem::OffScreen, kPage3, "", Repair::MoveOntoScreen},
    {"element above the top",
     [](MenuWorkspace& m) { m.layout += V("10001.jpg", {400, -5, 300, 200}, 3); },
     Problem::OffScreen, kPage3, "", Repair::MoveOntoScreen},
    {"hidden under one",
     [](MenuWorkspace& m) {
         // The later record lies on top. It spans 0 to 400 across and 90 to 390 down, around the
         // dish picture's 10 to 310 and 100 to 300.
         m.tw.Write("TP/cover.jpg", Picture(400, 300));
         m.layout += V("cover.jpg", {0, 90, 400, 300});
     },
     Problem::Hidden, kPage1, "", Repair::None},
    {"hidden under two",
     [](MenuWorkspace& m) {
         // The covers meet at x = 200, so neither hides the dish picture, which spans 10 to 310,
         // but together they do. This fails if elements are only compared pair by pair.
         m.tw.Write("TP/cover.jpg", Picture(400, 300));
         m.layout += V("cover.jpg", {0, 90, 200, 300}) + V("cover.jpg", {200, 90, 200, 300});
     },
     Problem::Hidden, kPage1, "", Repair::None},
    {"caption wider than its element",
     [](MenuWorkspace& m) {
         // The name is nine characters, 18 bytes, which just fills its column. It measures 180
         // pixels, less than the element's 200, so the case depends on what the check adds to the
         // bare name.
         m.dishes.push_back(DishLine("10004", "很长很长很长很长很", "12"));
         m.tw.Write("TP/10004.jpg", Picture(100, 100));
         m.layout += V("10004.jpg", {400, 100, 200, 200});
     },
     Problem::CaptionTooWide, kPage1, "10004", Repair::None},
    {"table row wider than its table",
     [](MenuWorkspace& m) {
         // At 10 pixels a byte, 90 pixels hold nine bytes at most.
         m.layout += records::OrderingTableRecord("01", 1, {400, 400, 90, 200}, "10001") + "\r\n";
     },
     Problem::CaptionTooWide, kPage1, "10001", Repair::None},
    {"unreadable record",
     [](MenuWorkspace& m) {
         m.tw.Write("TP/x.jpg", Picture(10, 10));  // named by the record, so not unused
         // Written out by hand because Bounds holds numbers and the record functions could not
         // produce the "ab" field.
         m.layout += "002V0020100140  ab  100 100 x.jpg\r\n";
     },
     Problem::RecordUnreadable, kPage1, "x.jpg", Repair::None},
    {"dish on no page",
     [](MenuWorkspace& m) { m.dishes.push_back(DishLine("10005", "蟹", "30")); },
     Problem::DishNotPlaced, std::nullopt, "10005", Repair::None},
    {"level no picture opens",
     [](MenuWorkspace& m) {
         // The picture exists and fits, which leaves the unopened level as the only problem.
         m.tw.Write("TP/lost.jpg", Picture(100, 100));
         m.process = records::HomeElementRecord("T", "00007", "00012", "00001", {10, 100, 100, 100}, "lost.jpg") + "\r\n";
     },
     Problem::LevelNotOpened, HomeLevelAt("00007"), "00007", Repair::None},
    {"picture nothing uses",
     [](MenuWorkspace& m) { m.tw.Write("TP/stray.jpg", Picture(10, 10)); },
     Problem::PictureUnused, std::nullopt, "stray.jpg", Repair::RemoveUnusedPicture},
};

class OneProblem : public ::testing::TestWithParam<Case> {};

TEST_P(OneProblem, IsTheOneFinding) {
    const Case& c = GetParam();
    MenuWorkspace m;
    c.make(m);
    const CheckReport report = m.Check();
    // Must be an ASSERT, since findings[0] is read next.
    ASSERT_EQ(report.findings.size(), 1u);
    const Finding& f = report.findings[0];
    EXPECT_EQ(f.problem, c.problem);
    EXPECT_EQ(f.at, c.at);
    EXPECT_EQ(f.subject, Gbk(c.subject));
    EXPECT_EQ(f.repair, c.repair);
    EXPECT_FALSE(report.cancelled);
}

INSTANTIATE_TEST_SUITE_P(MenuCheck, OneProblem, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // names must stay unique after the change: "hidden under one" becomes
                             // "hidden_under_one".
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Every problem at once in one workspace: each is found where it stands.
TEST(MenuCheck, AllProblemsInOneWorkspaceAreEachFound) {
    MenuWorkspace m;
    for (const Case& c : kCases) c.make(m);
    const CheckReport report = m.Check();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Looks for each finding instead of counting them: several cases put elements at 400, 100
        // on page 1, and where they pile up further ones can be hidden.
        const bool found = std::any_of(report.findings.begin(), report.findings.end(), [&](const Finding& f) {
            return f.problem == c.problem && f.at == c.at && f.subject == Gbk(c.subject) && f.repair == c.repair;
        });
        EXPECT_TRUE(found);
    }
}

TEST(MenuCheck, AnElementFindingNamesItsRecordAndPlace) {
    MenuWorkspace m;
    // Replaces the layout, so the record is the page's first, index 0. Its right edge is 800 + 300
    // = 1100; moved back, its left edge is 1024 - 300 = 724 and its top stays at 100.
    m.layout = V("10001.jpg", {800, 100, 300, 200});
    const CheckReport report = m.Check();
    ASSERT_EQ(report.findings.size(), 1u);
    const Finding& f = report.findings[0];
    EXPECT_EQ(f.record + "\r\n", m.layout);
    ASSERT_TRUE(f.row);
    EXPECT_EQ(*f.row, SlotKind::Picture);
    EXPECT_EQ(f.index, 0u);
    EXPECT_EQ(f.bounds, (Bounds{800, 100, 300, 200}));
    EXPECT_EQ(OntoScreen(f.bounds), (Bounds{724, 100, 300, 200}));
}

TEST(MenuCheck, ACommonPictureIsToldOnceNotOnEveryPage) {
    MenuWorkspace m;
    // The record on page 2 gives the common picture a second page to stand on. It reaches 900 +
    // 300 = 1200, past the edge on both.
    m.layout += V("10001.jpg", {10, 100, 300, 200}, 2) +
                records::OrderingCommonRecord({900, 100, 300, 60}, "hsy.png", false) + "\r\n";
    m.tw.Write("TP/hsy.png", Picture(300, 60));
    const CheckReport report = m.Check();
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].problem, Problem::OffScreen);
}

// A page may hold more records than the editor has slots for; the device
// shows them all, so the check reads them all.
TEST(MenuCheck, RecordsPastTheSlotsAreCheckedToo) {
    MenuWorkspace m;
    m.tw.Write("TP/plain.jpg", Picture(10, 10));
    // Placed 40 apart and 30 wide, so none hides another; the last of them ends at 870, clear of
    // the one at 900. Only the final record names a missing file, so it must be read for the test
    // to pass.
    for (int i = 0; i < 22; ++i) m.layout += V("plain.jpg", {i * 40, 600, 30, 30});
    m.layout += V("last.jpg", {900, 600, 30, 30});
    const CheckReport report = m.Check();
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].problem, Problem::PictureMissing);
    EXPECT_EQ(report.findings[0].subject, "last.jpg");
}

// The root level holds the home's common pictures without showing them:
// one off the screen is told at the first level that shows it.
TEST(MenuCheck, AHomeCommonPictureIsPlacedWhereALevelShowsIt) {
    MenuWorkspace m;
    m.tw.Write("TP/hsy.png", Picture(160, 60));
    m.tw.Write("TP/a.png", Picture(100, 100));
    // The common picture ends at 900 + 160 = 1060. Levels 00002 and 00003 are each opened from the
    // level before, so neither adds a finding of its own.
    m.process = records::HomeElementRecord("C", "00001", "50000", "00000", {900, 101, 160, 60}, "hsy.png") + "\r\n" +
                records::HomeElementRecord("T", "00001", "00002", "00000", {10, 100, 100, 100}, "a.png") + "\r\n" +
                records::HomeElementRecord("T", "00002", "00003", "00001", {10, 300, 100, 100}, "a.png") + "\r\n" +
                records::HomeElementRecord("T", "00003", "00004", "00002", {10, 300, 100, 100}, "a.png") + "\r\n";
    const CheckReport report = m.Check();
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].problem, Problem::OffScreen);
    EXPECT_EQ(report.findings[0].at, HomeLevelAt("00002"));
}

TEST(MenuCheck, ACancelledCheckSaysSo) {
    MenuWorkspace m;
    CheckProgress progress;
    // Cancelled before the check starts, so the outcome does not depend on timing.
    progress.Cancel();
    m.Check();  // writes the files
    const CheckReport report = CheckMenu(m.tw.ws(), FakeProbe{}, &progress);
    EXPECT_TRUE(report.cancelled);
}

TEST(MenuCheck, ProgressReachesItsTotal) {
    MenuWorkspace m;
    m.Check();
    CheckProgress progress;
    CheckMenu(m.tw.ws(), FakeProbe{}, &progress);
    // Without this, a check that never set a total would pass with 0 equal to 0. The next line
    // fails if the steps counted and the total announced drift apart.
    EXPECT_GT(progress.Total(), 0);
    EXPECT_EQ(progress.Done(), progress.Total());
}

} // namespace
} // namespace qv::menucheck
