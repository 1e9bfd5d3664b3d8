// Mode entries, category clicks and page steps, without a main window.
#include "canvas/page_io.h"
#include "canvas/tms.h"
#include "commands/navigation_commands.h"
#include "commands/tests/command_fixture.h"
#include "platform/errors.h"
#include "records/record_grammar.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"

#include <filesystem>

namespace qv::commands::testing {
namespace {

using C = CanvasControl;

class NavigationTest : public CommandTest {
protected:
    NavigationTest() { host.notices = &state; }
    // The context carries no page; the commands find the one shown through the page control. One
    // context therefore stays usable across mode entries and page steps.
    NavigationContext Nav() { return NavigationContext{Ctx(nullptr), host, *pageControl}; }
    // Gives the page even when it is unbuilt, which the tests of failing pages rely on.
    TMS* Shown() const { return ShownPage(*pageControl); }
};

// What is expected after one step; the rows run in order, each starting from the page the last one
// left.
struct Step {
    bool next;  // else previous
    int pageNo, pageCount;
    bool previousEnabled;
};

TEST_F(NavigationTest, OrderingPagesStepWithTheCounterAndThePreviousButton) {
    auto ctx = Nav();
    ASSERT_TRUE(EnterOrderingMode(ctx));
    ASSERT_EQ(pageControl->count(), 4);  // the set meals and three categories
    // Comparing with a set optional also fails when the captions were never switched at all.
    EXPECT_EQ(host.homeCaptions, std::optional<bool>(false));
    EXPECT_EQ(host.stripBuilds, 1);
    EXPECT_EQ(host.stripPage, Shown());
    // Stepping past the last page adds one, so the count goes 2, 3 with the page number. Stepping
    // back keeps the pages made, so it stays 3 on pages 2 and 1. The previous button goes off only
    // on page 1.
    const Step steps[] = {{true, 2, 2, true}, {true, 3, 3, true}, {false, 2, 3, true}, {false, 1, 3, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.pageNo) + "/" + std::to_string(s.pageCount));
        if (s.next) NextPageCommand(ctx);
        else PreviousPageCommand(ctx);
        ASSERT_NE(Shown(), nullptr);
        EXPECT_TRUE(Shown()->Built);
        EXPECT_EQ(Shown()->Frame.at.pageNo, s.pageNo);
        EXPECT_EQ(host.pageNo, s.pageNo);
        EXPECT_EQ(host.pageCount, s.pageCount);
        EXPECT_EQ(host.IsControlEnabled(C::PreviousPage), s.previousEnabled);
        // The next button stays on even on the last page, since a step from there makes a new
        // page.
        EXPECT_TRUE(host.IsControlEnabled(C::NextPage));
        EXPECT_FALSE(host.IsControlEnabled(C::AddAdmin));
        // Ordering pages have no parent level, so the part before the colon is blank; a home level
        // shows both, as in "00001 : 00002".
        EXPECT_EQ(host.levelStep.toStdString(), " : 002");
    }
    EXPECT_TRUE(host.failures.empty());
}

TEST_F(NavigationTest, HomeLevelsStepDownAndBackUp) {
    auto ctx = Nav();
    ASSERT_TRUE(EnterHomeMode(ctx));
    EXPECT_EQ(state.CurrentRecordFile, "process.txt");
    EXPECT_EQ(state.CurrentScreenId, "00001");
    EXPECT_EQ(host.homeCaptions, std::optional<bool>(true));
    for (C on : {C::AddAdmin, C::Save, C::AddPicture}) EXPECT_TRUE(host.IsControlEnabled(on));
    for (C off : {C::NextPage, C::PreviousPage, C::DeletePicture, C::SetBackground, C::DeleteTable, C::ThumbSwitch})
        EXPECT_FALSE(host.IsControlEnabled(off));

    // NextPageCommand opens the level named here, so it has to be set before the call.
    state.NextScreenId = "00002";  // a picture of the root level was clicked
    NextPageCommand(ctx);
    EXPECT_EQ(state.CurrentScreenId, "00002");
    EXPECT_EQ(state.ParentScreenId, "00001");
    EXPECT_EQ(host.pageNo, 2);
    EXPECT_EQ(host.levelStep.toStdString(), "00001 : 00002");
    // The administrator entry can be added on the root level only: the button goes off here and
    // comes back on after the step up.
    EXPECT_FALSE(host.IsControlEnabled(C::AddAdmin));
    EXPECT_FALSE(host.IsControlEnabled(C::NextPage));
    EXPECT_TRUE(host.IsControlEnabled(C::PreviousPage));

    PreviousPageCommand(ctx);
    EXPECT_EQ(state.CurrentScreenId, "00001");
    EXPECT_EQ(host.pageNo, 1);
    EXPECT_TRUE(host.IsControlEnabled(C::AddAdmin));
    EXPECT_FALSE(host.IsControlEnabled(C::PreviousPage));
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(Shown()->Built);
    EXPECT_TRUE(host.failures.empty());
}

// The next level of the ordering entry picture is ordering mode; when its
// checks fail the root level is shown again.
class OrderingEntryStep : public NavigationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OrderingEntryStep, EntersOrderingOrGoesBackToTheRoot) {
    const bool catalogueComplete = GetParam();
    auto ctx = Nav();
    ASSERT_TRUE(EnterHomeMode(ctx));
    // Removed only after home mode was entered, so that the check that fails is the one made on
    // the way into ordering mode.
    if (!catalogueComplete) std::filesystem::remove(Path("TXT/菜品表.txt"));
    state.NextScreenId = "20000";
    NextPageCommand(ctx);
    // Holds for both outcomes: a missing file is told through a notice, not reported as a failure.
    EXPECT_TRUE(host.failures.empty());
    ASSERT_NE(Shown(), nullptr);
    if (catalogueComplete) {
        EXPECT_EQ(state.CurrentRecordFile, "layout.txt");
        EXPECT_EQ(state.CurrentScreenId, "002");
        // Ordering mode has a tab for each of its four categories, home mode a single one, so the
        // tab count also shows which mode the step ended in.
        EXPECT_EQ(pageControl->count(), 4);
        EXPECT_EQ(host.homeCaptions, std::optional<bool>(false));
        EXPECT_TRUE(host.noticeHeadings.empty());
    } else {
        EXPECT_EQ(state.CurrentRecordFile, "process.txt");
        EXPECT_EQ(state.CurrentScreenId, "00001");
        EXPECT_EQ(pageControl->count(), 1);
        EXPECT_EQ(Shown()->Frame.at.pageNo, 1);
        EXPECT_EQ(host.pageNo, 1);
        EXPECT_FALSE(host.IsControlEnabled(C::PreviousPage));
        // Going back must build the root level again, not just bring up its tab.
        EXPECT_TRUE(Shown()->Built);
        EXPECT_EQ(host.noticeHeadings, QStringList{QStringLiteral("以下文件缺失，程序无法运行！")});
    }
}

INSTANTIATE_TEST_SUITE_P(Navigation, OrderingEntryStep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Entered" : "ChecksFail"; });

// A page whose build meets a dish it cannot show (a blank price) stays
// unbuilt: the failure is reported, a message names the dish, and the strip
// is on the page shown, so that the other categories stay one click away.
enum class Reach {
    // Ordering mode is already entered here, with a first page that builds; the failure comes with
    // the click.
    CategoryClick,
    OrderingEntry,  // "点菜": the first page
    EntryPicture,   // the next level of the ordering entry picture: the first page
};

struct UnbuildableCase {
    const char* name;
    Reach reach;
    const char* category;  // of the page holding the failing table
    // The index of the tab expected to be shown at the end: 0 for category 99, the first page, and
    // 2 for category 02.
    int tab;
};

void PrintTo(const UnbuildableCase& c, std::ostream* os) { *os << c.name; }

class UnbuildablePage : public NavigationTest, public ::testing::WithParamInterface<UnbuildableCase> {};

TEST_P(UnbuildablePage, StillGetsTheStripAndNamesTheDish) {
    const UnbuildableCase& c = GetParam();
    // The first dish is complete and the second has a blank price. The table below lists both,
    // "0200102009" being 02001 followed by 02009, so the message has to name the second one and
    // not simply the first in the table.
    WriteLines("TXT/菜品表.txt", {DishLine("02001", "02", "宫保鸡丁", "28", "份"),
                                 DishLine("02009", "02", "时价鱼", "", "条")});
    WriteLines("TXT/layout.txt", {records::OrderingTableRecord(c.category, 1, {10, 100, 300, 200}, "0200102009")});
    auto ctx = Nav();
    const std::string label = G("热菜");
    switch (c.reach) {
    case Reach::CategoryClick:
        ASSERT_TRUE(EnterOrderingMode(ctx));
        // The failing table is on category 02, so entering on the first page must go well; this
        // proves that the failure counted later comes from the click.
        ASSERT_TRUE(host.failures.empty());
        // Messages of the entry are dropped, so that the exact comparison below sees only what the
        // click brought up.
        prompt.shown.clear();
        ShowCategory(ctx, 2, label);
        break;
    case Reach::OrderingEntry:
        // The entry succeeds although its first page cannot be built: an unbuildable page is
        // reported but does not keep the user out of the mode.
        EXPECT_TRUE(EnterOrderingMode(ctx));
        EXPECT_EQ(host.stripBuilds, 1);
        break;
    case Reach::EntryPicture:
        ASSERT_TRUE(EnterHomeMode(ctx));
        prompt.shown.clear();
        state.NextScreenId = "20000";
        NextPageCommand(ctx);
        EXPECT_EQ(host.stripBuilds, 1);
        break;
    }
    ASSERT_EQ(host.failures.size(), 1u);
    // The stored exception is thrown again to check its type: the blank price fails as a number
    // conversion.
    EXPECT_THROW(std::rethrow_exception(host.failures[0]), EConvertError);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"菜品02009时价鱼未能显示！"});
    EXPECT_EQ(state.CurrentRecordFile, "layout.txt");
    EXPECT_EQ(state.CurrentScreenId, "002");
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(pageControl->currentIndex(), c.tab);
    EXPECT_FALSE(Shown()->Built);
    // The strip must be on the very page that failed, as it is the way to the other categories.
    EXPECT_EQ(host.stripPage, Shown());
    if (c.reach == Reach::CategoryClick) {
        EXPECT_EQ(host.stripSelection, label);
    }
    EXPECT_EQ(host.pageNo, 1);

    // Leaves the unbuilt page for one without the failing dish. The count of failures stays at
    // one, so neither leaving nor the new page may add another, and the strip moves along.
    ShowCategory(ctx, 1, G("凉菜"));
    EXPECT_EQ(host.failures.size(), 1u);
    EXPECT_TRUE(Shown()->Built);
    EXPECT_EQ(host.stripPage, Shown());
}

INSTANTIATE_TEST_SUITE_P(Navigation, UnbuildablePage,
                         ::testing::Values(UnbuildableCase{"CategoryClick", Reach::CategoryClick, "02", 2},
                                           UnbuildableCase{"OrderingEntry", Reach::OrderingEntry, "99", 0},
                                           UnbuildableCase{"EntryPicture", Reach::EntryPicture, "99", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every road away from an ordering page writes it first: a dish list added
// there is in layout.txt afterwards, and nothing stays selected.
enum class Away { HomeMode, OrderingMode, Category, ZeroLabel, Next, Previous, Font };

struct AwayCase {
    const char* name;
    Away road;
};
void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class LeavingAPage : public NavigationTest, public ::testing::WithParamInterface<AwayCase> {};

// Each case adds a table, selects it, notes the page's records and then leaves by one road. The
// records are compared as text with layout.txt, so nothing needs the old page once it has been
// left.
TEST_P(LeavingAPage, WritesItFirst) {
    const AwayCase& c = GetParam();
    auto ctx = Nav();
    ASSERT_TRUE(EnterOrderingMode(ctx));
    // Page 1 has no previous page, so this case starts from page 2.
    if (c.road == Away::Previous) NextPageCommand(ctx);
    TMS* page = Shown();
    ASSERT_TRUE(page && page->Built);
    // Editing commands need the page in their context, unlike the navigation commands, which look
    // it up themselves.
    CommandContext edit = Ctx(page);
    ASSERT_TRUE(AddTable(edit, {"02001", "02002"}, 2, 1, 0));
    // Selected on purpose: the checks at the end that nothing is selected would mean little
    // otherwise.
    page->Tables.Live().at(0)->Select();
    ASSERT_NE(SelectedElement(state), nullptr);
    const std::vector<std::string> shown = OrderingPageRecords(*page);
    // The table just added is the page's last record. Without this check the test could pass while
    // the list being saved lacks it.
    ASSERT_EQ(shown.back().substr(0, 4), "002G");

    switch (c.road) {
    case Away::HomeMode: ASSERT_TRUE(EnterHomeMode(ctx)); break;
    case Away::OrderingMode: ASSERT_TRUE(EnterOrderingMode(ctx)); break;
    case Away::Category: ShowCategory(ctx, 1, G("凉菜")); break;
    // A label reading "00..." is a category like any other.
    case Away::ZeroLabel: ShowCategory(ctx, 2, G("00特价")); break;
    case Away::Next: NextPageCommand(ctx); break;
    case Away::Previous: PreviousPageCommand(ctx); break;
    // A font change is not a navigation command, but it takes the same road: the page is written
    // before it is redone.
    case Away::Font: UpdateFont(edit, QStringLiteral("默认")); break;
    }
    EXPECT_TRUE(host.failures.empty());
    // Each record is looked for by itself, so the order of the file and the lines of other pages
    // do not matter.
    const std::vector<std::string> lines = ReadLines("TXT/layout.txt");
    for (const std::string& record : shown)
        EXPECT_NE(std::find(lines.begin(), lines.end(), record), lines.end()) << record;
    EXPECT_EQ(SelectedElement(state), nullptr);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Nothing);
    EXPECT_TRUE(host.pictureName.isEmpty());
    EXPECT_GT(host.statusClears, 0);
    EXPECT_FALSE(host.IsControlEnabled(C::DeleteTable));
}

INSTANTIATE_TEST_SUITE_P(Navigation, LeavingAPage,
                         ::testing::Values(AwayCase{"HomeMode", Away::HomeMode},
                                           AwayCase{"OrderingMode", Away::OrderingMode},
                                           AwayCase{"Category", Away::Category},
                                           AwayCase{"ZeroLabel", Away::ZeroLabel},
                                           AwayCase{"NextPage", Away::Next},
                                           AwayCase{"PreviousPage", Away::Previous},
                                           AwayCase{"FontChange", Away::Font}),
                         [](const auto& info) { return std::string(info.param.name); });

// A page write that fails stops the mode entry: the page and its edits stay.
TEST_F(NavigationTest, AModeEntryWhoseWriteFailsLeavesThePage) {
    auto ctx = Nav();
    ASSERT_TRUE(EnterOrderingMode(ctx));
    TMS* page = Shown();
    CommandContext edit = Ctx(page);
    ASSERT_TRUE(AddTable(edit, {"02001"}, 1, 1, 0));
    // With its record file gone the page cannot be written, which makes the entry below fail at
    // its first step.
    std::filesystem::remove(Path("TXT/layout.txt"));
    // The exception leaves EnterHomeMode itself instead of being collected in the host's failures,
    // so the caller learns that the mode did not change.
    EXPECT_THROW(EnterHomeMode(ctx), std::exception);
    EXPECT_EQ(state.CurrentRecordFile, "layout.txt");
    // The same page object is still shown, not one built again from the records, so the unsaved
    // table is still on it.
    EXPECT_EQ(Shown(), page);
    EXPECT_EQ(page->Tables.Live().size(), 1u);
}

} // namespace
} // namespace qv::commands::testing
