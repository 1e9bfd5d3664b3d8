// Copy and paste of pictures and tables: onto the same page, another page,
// another category and another level, and as one step of the history; the
// slot limit of dropped files.
#include "commands/tests/command_fixture.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/edit_history.h"
#include "records/record_grammar.h"

namespace qv::commands::testing {
namespace {

using records::Bounds;

// One dish picture and one table on page 1 of category 01, with bounds as x, y, width, height. The
// table's ids run together, five digits each: 01003, 01004, 01005. The picture is recorded with
// its thumbnail hidden, which a paste has to carry over.
const std::vector<std::string> kOrderingRecords = {
    records::OrderingPictureRecord("V", "01", 1, {10, 100, 300, 180}, "01001.png", true),
    records::OrderingTableRecord("01", 1, {400, 300, 300, 300}, "010030100401005"),
};

class ClipboardTest : public CommandTest {
protected:
    // The picture record names this file, and the fixture's default pictures do not include it.
    ClipboardTest() { MakePicture("TP/01001.png"); }

    // Copies the element of category 01's page 1 as the operator would:
    // clicked, so that its delete command is on.
    void CopyFromFirstPage(bool table) {
        // The records must be in the file before the page is entered, since the page is built from
        // them. A failed ASSERT leaves just this helper, so source would stay empty and the
        // calling test would run on.
        WriteLines("TXT/layout.txt", kOrderingRecords);
        TMS* page = EnterOrdering(0);
        CanvasElement* e = table ? static_cast<CanvasElement*>(page->Tables.Live().at(0))
                                 : static_cast<CanvasElement*>(page->Pictures.Live().at(0));
        e->Select();
        CommandContext ctx = Ctx(page);
        ASSERT_TRUE(CanCopy(ctx));
        CopyCommand(ctx, clipboard);
        source = e->Bounds();
    }

    // The page a case pastes onto, built as a page step would build it.
    TMS* Target(int where) {
        // The same page is found through the selection that CopyFromFirstPage left. The other
        // targets enter ordering mode again, which destroys the page copied from, so the paste
        // must work from the clipboard alone.
        if (where == 0) return state.SelectedKind == SelectionKind::Table ? &state.SelectedTable->Page() : &state.SelectedPicture->Page();
        TMS* page = EnterOrdering(where == 2 ? 1 : 0);
        if (where == 1) {
            // The page is emptied and renumbered before it is built, because the build takes the
            // records of the page number it finds. Page 2 has none, so it starts empty.
            ClearPage(*page);
            page->Frame.at.pageNo = 2;
            BuildOrderingPage(*page);
        }
        return page;
    }

    ElementClipboard clipboard;
    QRect source;
};

struct PasteCase {
    const char* name;
    bool table;
    int where;  // 0 the same page, 1 page 2 of the category, 2 another category
    int pastes;
    QPoint shiftOfLast;
};

class PasteTest : public ClipboardTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteTest, ThePasteIsTheCopiedElementAtAFreePlace) {
    const PasteCase& c = GetParam();
    CopyFromFirstPage(c.table);
    TMS* page = Target(c.where);
    EditHistory history;
    CommandContext ctx = Ctx(page);
    ctx.history = &history;
    for (int i = 0; i < c.pastes; ++i) ASSERT_TRUE(PasteCommand(ctx, clipboard));
    EXPECT_EQ(history.Stack().count(), c.pastes);
    EXPECT_TRUE(host.failures.empty());

    // A paste keeps the copied place if it is free and otherwise moves on by 10, 10. The table at
    // 400, 300 lands on its own page at 410, 310 and then at 420, 320; on another page the first
    // paste stays at 400, 300.
    const QRect expected = source.translated(c.shiftOfLast);
    const std::string category = c.where == 2 ? "02" : "01";
    const int pageNo = c.where == 1 ? 2 : 1;
    // The expected record is made from the target's category and page number, so a paste that kept
    // those of the source would not be found in the file.
    const Bounds b{expected.x(), expected.y(), expected.width(), expected.height()};
    if (c.table) {
        TB* pasted = state.SelectedTable;
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->Bounds(), expected);
        EXPECT_EQ(pasted->Record().dishIds, (std::vector<std::string>{"01003", "01004", "01005"}));
        // The pasted element is left selected with its delete command on, the same condition a
        // copy asks for.
        EXPECT_TRUE(host.IsControlEnabled(CanvasControl::DeleteTable));
    } else {
        TA* pasted = state.SelectedPicture;
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->Bounds(), expected);
        EXPECT_TRUE(pasted->HasCaptionGroup());
        EXPECT_EQ(pasted->Record().thumb, ThumbState::Hidden);
        EXPECT_TRUE(host.IsControlEnabled(CanvasControl::DeletePicture));
    }
    // Saved before the undo below, which takes the pasted elements off the page again.
    ASSERT_TRUE(SaveShownPage(ctx, page));
    const std::string record =
        c.table ? records::OrderingTableRecord(category, pageNo, b, "010030100401005")
                : records::OrderingPictureRecord("V", category, pageNo, b, "01001.png", true);
    const auto lines = ReadLines("TXT/layout.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(), record), lines.end()) << record;

    // Each paste is one step of the page it landed on.
    while (history.CanUndo()) history.Undo();
    // On the source's own page the original is left; the other targets had no element of this kind
    // before the paste.
    EXPECT_EQ(c.table ? page->Tables.Live().size() : page->Pictures.Live().size(), c.where == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Pastes, PasteTest,
    ::testing::Values(PasteCase{"TableOnItsOwnPage", true, 0, 1, {10, 10}},
                      PasteCase{"TableTwiceOnItsOwnPage", true, 0, 2, {20, 20}},
                      PasteCase{"TableOnTheNextPage", true, 1, 1, {0, 0}},
                      PasteCase{"TableInAnotherCategory", true, 2, 1, {0, 0}},
                      PasteCase{"DishPictureOnItsOwnPage", false, 0, 1, {10, 10}},
                      PasteCase{"DishPictureOnTheNextPage", false, 1, 1, {0, 0}},
                      PasteCase{"DishPictureInAnotherCategory", false, 2, 2, {10, 10}}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(ClipboardTest, AHomePictureGetsANewIdThatOpensAnEmptyLevel) {
    // The first picture is on level 00001 and opens level 30000; the second is on level 30000,
    // whose parent is 00001. The target level therefore has a picture of its own before the paste.
    const std::vector<std::string> records = {
        "T0000130000" "00000" "10  10  100 100 hsy.png",
        "T3000031000" "00001" "0   0   100 100 syj.png",
    };
    WriteLines("TXT/process.txt", records);
    TMS* page = EnterHome();
    TA* original = page->Pictures.Live().at(0);
    original->Select();
    CommandContext copyCtx = Ctx(page);
    CopyCommand(copyCtx, clipboard);

    // Pasted one level down.
    page = EnterHome("30000");
    // Set after EnterHome, which resets the parent to 00000; the saved record is expected to name
    // 00001 as its parent.
    state.ParentScreenId = "00001";
    CommandContext ctx = Ctx(page);
    ASSERT_TRUE(PasteCommand(ctx, clipboard));
    TA* pasted = state.SelectedPicture;
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Record().kind, "T");
    // The copied id would make the pasted picture open level 30000, the very level it is on.
    EXPECT_NE(pasted->Record().elementId, "30000");
    EXPECT_EQ(pasted->Record().elementId.size(), 5u);
    // A y of 10 in the record stands at 71 on the page, an offset of 61. The picture already
    // there, at another corner, overlaps this place but does not push the paste away.
    EXPECT_EQ(pasted->Bounds(), QRect(10, 71, 100, 100));
    EXPECT_EQ(state.NextScreenId, pasted->Record().elementId);
    // Read before the save, so these are the earlier records: none may already belong to the level
    // the new id opens.
    for (const std::string& line : ReadLines("TXT/process.txt"))
        EXPECT_NE(records::CutHomeLine(line).BackLink, pasted->Record().elementId) << "the new level is not empty: " << line;
    ASSERT_TRUE(SaveHomeLevel(page));
    const auto lines = ReadLines("TXT/process.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        records::HomeElementRecord("T", "30000", pasted->Record().elementId, "00001", {10, 71, 100, 100},
                                                   "hsy.png")),
              lines.end());
}

TEST_F(ClipboardTest, PasteWaitsForAPageOfTheModeItWasCopiedIn) {
    CopyFromFirstPage(false);
    TMS* home = EnterHome();
    CommandContext ctx = Ctx(home);
    EXPECT_FALSE(CanPaste(ctx, clipboard));
    // The refusal must hold in the command too, not just in CanPaste, and must use up no picture
    // slot.
    const int last = home->Pictures.Last;
    EXPECT_FALSE(PasteCommand(ctx, clipboard));
    EXPECT_EQ(home->Pictures.Last, last);
}

TEST_F(ClipboardTest, NothingIsCopiedThatTheOperatorDidNotSelect) {
    WriteLines("TXT/layout.txt", kOrderingRecords);
    TMS* page = EnterOrdering(0);
    CommandContext ctx = Ctx(page);
    // A picture named as the selection that no click picked: its commands
    // are off until one does.
    state.SelectedPicture = page->Pictures.Live().back();
    // Sets the selection fields directly and leaves out Select(), the step that turns the delete
    // command on and that CanCopy depends on.
    state.SelectedKind = SelectionKind::Picture;
    EXPECT_FALSE(CanCopy(ctx));
    CopyCommand(ctx, clipboard);
    EXPECT_EQ(clipboard.content, ElementClipboard::Content::Nothing);
    EXPECT_FALSE(CanPaste(ctx, clipboard));
}

TEST_F(ClipboardTest, AFullPageRefusesThePasteWithTheAddMessage) {
    CopyFromFirstPage(false);
    TMS* page = &state.SelectedPicture->Page();
    // The limit is tested on the last index, so setting it to 20 makes the page full without
    // twenty pictures.
    page->Pictures.Last = 20;
    CommandContext ctx = Ctx(page);
    EXPECT_FALSE(PasteCommand(ctx, clipboard));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"超过最大图片数量!"});
}

TEST_F(ClipboardTest, ADropStopsAtTheSlotLimitWithTheAddMessage) {
    WriteLines("TXT/layout.txt", kOrderingRecords);
    TMS* page = EnterOrdering(0);
    // Leaves one slot of twenty: a.png takes it, b.png meets the limit and ends the drop, so the
    // message comes once for the two files left over. The limit is checked before the copy, which
    // is why b.png does not reach TP.
    page->Pictures.Last = 19;
    QStringList files;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        MakePicture(std::string("photos/") + name);
        files << QPath(std::string("photos/") + name);
    }
    EditHistory history;
    CommandContext ctx = Ctx(page);
    ctx.history = &history;
    EXPECT_EQ(DropPictureFiles(ctx, files, QPoint(300, 300)), 1);
    EXPECT_EQ(page->Pictures.Last, 20);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"超过最大图片数量!"});
    EXPECT_TRUE(Exists("TP/a.png"));
    EXPECT_FALSE(Exists("TP/b.png"));
    EXPECT_EQ(history.Stack().count(), 1);
}

} // namespace
} // namespace qv::commands::testing
