// Dish tables: the dish picker, AddTable and its slot limit, delete.
#include "commands/tests/command_fixture.h"

#include "canvas/page_io.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/Unit5.h"
#include "platform/errors.h"
#include "platform/gbk.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>

namespace qv::commands::testing {
namespace {

// Keeps one picker for the whole test, tied to the fixture's state and prompt. Its lists survive
// from one showing to the next, which several tests depend on.
class TableTest : public CommandTest {
protected:
    TableTest() : picker(state, prompt) {}

    // Reads the dish id from the first five bytes of each GBK entry, so the padding inside the
    // entry does not matter.
    std::vector<std::string> Ids(const QListWidget& list) {
        std::vector<std::string> ids;
        for (int i = 0; i < list.count(); ++i) ids.push_back(TForm5::EntryGbk(list, i).substr(0, 5));
        return ids;
    }
    // Builds the ids 01001, 01002 and so on. Two digits are left for i, so n may go up to 99
    // before the ids grow past five characters.
    std::vector<std::string> FirstIds(int n) {
        std::vector<std::string> ids;
        for (int i = 1; i <= n; ++i) {
            char id[8];
            std::snprintf(id, sizeof id, "010%02d", i);
            ids.push_back(id);
        }
        return ids;
    }
    // Runs "添加菜品列表" with `operate` working the picker.
    void RunPicker(TMS* page, std::function<int(QDialog&)> operate) {
        // The function must be queued before the command runs, because the command opens the
        // picker and the queue is what answers it.
        prompt.dialogs.push_back(std::move(operate));
        CommandContext ctx = Ctx(page);
        AddTableCommand(ctx, picker);
    }

    TForm5 picker;
};

TEST_F(TableTest, PickerListsCategoriesOnceAndPadsEntriesTo240Pixels) {
    EnterOrdering();
    // Shown twice to prove that a second showing refills the categories instead of adding them
    // again.
    for (int showing = 0; showing < 2; ++showing) {
        picker.show();
        ASSERT_EQ(picker.ComboBox1->count(), 3);  // no "全部类别", no "99套餐"
        EXPECT_EQ(picker.ComboBox1->itemData(0).toByteArray().toStdString(), "01" + G("凉菜"));
        picker.hide();
    }
    ASSERT_EQ(picker.ListBox1->count(), 12);
    const QFontMetrics metrics(picker.Label2->font());
    const std::string line = DishLine("01001", "01", "凉拌黄瓜", "10", "份");
    // An entry is made of bytes 0 to 24 of the dish line, the padding, then bytes 25 to 33 and the
    // two bytes from 57. Whatever lies between head and tail must be blanks.
    const std::string head = line.substr(0, 25), tail = line.substr(25, 9) + line.substr(57, 2);
    const std::string entry = TForm5::EntryGbk(*picker.ListBox1, 0);
    ASSERT_TRUE(entry.starts_with(head));
    ASSERT_TRUE(entry.ends_with(tail));
    const std::string padding = entry.substr(head.size(), entry.size() - head.size() - tail.size());
    EXPECT_EQ(padding, std::string(padding.size(), ' '));
    auto width = [&](const std::string& gbk) { return metrics.horizontalAdvance(QString::fromStdString(GbkToUtf8(gbk))); };
    // The padding must be the shortest that reaches 240 with the extra 5. If the unpadded text
    // were 200 pixels wide and a blank 4, nine blanks would give 241 and eight only 237. Text that
    // is wide enough already gets no padding, so the second check is skipped.
    EXPECT_GE(width(entry) + 5, 240);
    if (!padding.empty()) {
        EXPECT_LT(width(head + padding.substr(1) + tail) + 5, 240);
    }

    // Another category; a category without dishes gives an empty list.
    picker.ComboBox1->setCurrentIndex(1);
    picker.ComboBox1Change();
    EXPECT_EQ(Ids(*picker.ListBox1), (std::vector<std::string>{"02001", "02002"}));
    picker.ComboBox1->setCurrentIndex(2);
    picker.ComboBox1Change();
    EXPECT_EQ(picker.ListBox1->count(), 0);
}

TEST_F(TableTest, MovingEntriesAppendsAtTheEnd) {
    EnterOrdering();
    picker.show();
    // Rows count from 0, so row 2 is 01003.
    picker.ListBox1->setCurrentRow(2);
    picker.Button1Click();  // ">" 01003
    picker.ListBox1->setCurrentRow(-1);
    picker.Button1Click();  // nothing selected: nothing moves
    EXPECT_EQ(Ids(*picker.ListBox2), std::vector<std::string>{"01003"});
    // Changing the category replaces the left list only. The dish chosen earlier stays on the
    // right, and ">>" appends behind it.
    picker.ComboBox1->setCurrentIndex(1);
    picker.ComboBox1Change();
    picker.Button3Click();  // ">>"
    EXPECT_EQ(Ids(*picker.ListBox2), (std::vector<std::string>{"01003", "02001", "02002"}));
    EXPECT_EQ(picker.ListBox1->count(), 0);
    picker.ListBox2->setCurrentRow(0);
    picker.Button2Click();  // "<": to the end, though it is of another category
    EXPECT_EQ(Ids(*picker.ListBox1), std::vector<std::string>{"01003"});
    picker.Button4Click();  // "<<"
    EXPECT_EQ(Ids(*picker.ListBox1), (std::vector<std::string>{"01003", "02001", "02002"}));
    EXPECT_EQ(picker.ListBox2->count(), 0);
    picker.hide();
}

TEST_F(TableTest, MoreThanTenDishesAskAndCancelKeepsThePickerOpen) {
    TMS* page = EnterOrdering();
    bool openAfterCancel = false;
    RunPicker(page, [&](QDialog& d) {
        picker.Button3Click();                         // 12 dishes of 01
        picker.ListBox2->setCurrentRow(11);
        // Row 11 is 01012, so 01001 to 01011 stay chosen: eleven, the smallest number that
        // triggers the question.
        picker.Button2Click();                         // 11 stay chosen
        // The answer must be waiting before the click, since Button5Click asks at once.
        prompt.answers.push_back(Prompt::Answer::Cancel);
        picker.Button5Click();
        openAfterCancel = d.isVisible();
        return d.result();
    });
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("当前菜品条数大于10条，只取前10条。"));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompt.shown[0].buttons, Prompt::Buttons::OkCancel);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(page->Tables.Live().size(), 0u);
    // Closing the picker keeps the choice for the next showing.
    EXPECT_EQ(picker.ListBox2->count(), 11);

    RunPicker(page, [&](QDialog& d) {
        EXPECT_EQ(picker.ListBox2->count(), 11);
        prompt.answers.push_back(Prompt::Answer::Ok);
        picker.Button5Click();
        return d.result();
    });
    ASSERT_EQ(page->Tables.Live().size(), 1u);
    TB* table = page->Tables.Live()[0];
    // Eleven dishes were chosen and the first ten are taken in list order, so 01011 is the one
    // dropped.
    EXPECT_EQ(table->Record().dishIds, FirstIds(10));
    EXPECT_EQ(table->RowCount(), 10);
    EXPECT_EQ(table->Bounds(), QRect(100, 200, 300, 500));
    EXPECT_EQ(table->OwnColour(), QColor(Qt::white));
    // Once a table is made the choice is used up, unlike after a cancel.
    EXPECT_EQ(picker.ListBox2->count(), 0);

    ASSERT_TRUE(SaveOrderingPage(page));
    std::string ids;
    for (const auto& id : FirstIds(10)) ids += id;
    const auto lines = ReadLines("TXT/layout.txt");
    // The table's screen y of 200 is saved as 139, the same 61 pixel offset that pictures have.
    // The ten ids follow as 50 digits without separators.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "002G00201001" "100 139 300 500 " + ids), lines.end());
}

TEST_F(TableTest, OkWithNothingChosenMakesNoTable) {
    TMS* page = EnterOrdering();
    RunPicker(page, [&](QDialog& d) {
        picker.Button5Click();
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    EXPECT_TRUE(page->Tables.Live().empty());
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(TableTest, ATwentySecondTableIsRefusedAndNoSlotPastTheLastIsUsed) {
    TMS* page = EnterOrdering();
    CommandContext ctx = Ctx(page);
    const auto ids = FirstIds(2);
    // Counts the tables really made. The limit of 30 in the loop keeps a failing AddTable from
    // running it forever, and the assertion on Last then reports the problem.
    int made = 0;
    while (page->Tables.Last < 20 && made < 30) made += AddTable(ctx, ids, 2, 1, 0) ? 1 : 0;
    ASSERT_EQ(page->Tables.Last, 20);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_FALSE(AddTable(ctx, ids, 2, 1, 0));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"超过最大菜品列表数量!"});
    EXPECT_EQ(page->Tables.Last, 20);
    // The refused call must leave no half-made table behind, so the live tables still equal the
    // successful calls.
    EXPECT_EQ(static_cast<int>(page->Tables.Live().size()), made);

    // Through the picker the refused choice stays chosen.
    prompt.shown.clear();
    RunPicker(page, [&](QDialog& d) {
        picker.ListBox1->setCurrentRow(0);
        picker.Button1Click();
        picker.Button5Click();
        return d.result();
    });
    EXPECT_EQ(picker.ListBox2->count(), 1);
}

TEST_F(TableTest, ATableWhosePriceIsNotANumberStaysAndUsesUpTheChoice) {
    // The only dish has a price that cannot be converted, so ">>" moves one entry and the error
    // appears when OK builds the table.
    WriteLines("TXT/菜品表.txt", {DishLine("01001", "01", "坏价格", "abc", "份")});
    TMS* page = EnterOrdering();
    bool closed = false;
    RunPicker(page, [&](QDialog& d) {
        picker.Button3Click();
        // Caught inside the queued function, so that the state of the picker can still be read.
        // Despite the error the picker closes, the table stays on the page and the choice is
        // emptied.
        EXPECT_THROW(picker.Button5Click(), EConvertError);
        closed = !d.isVisible();
        return d.result();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(page->Tables.Live().size(), 1u);
    EXPECT_EQ(picker.ListBox2->count(), 0);
}

TEST_F(TableTest, AddTableDoesNothingInHomeModeOrWithoutIds) {
    TMS* home = EnterHome();
    CommandContext ctx = Ctx(home);
    // The ids are valid here, so home mode alone causes the refusal. The second half turns this
    // round, with the right mode and no ids.
    EXPECT_FALSE(AddTable(ctx, FirstIds(3), 3, 1, 0));
    EXPECT_TRUE(home->Tables.Live().empty());
    TMS* page = EnterOrdering();
    CommandContext ordering = Ctx(page);
    EXPECT_FALSE(AddTable(ordering, {}, 0, 1, 0));
    EXPECT_TRUE(page->Tables.Live().empty());
}

TEST_F(TableTest, DeletingTheSelectedTableDropsItsRecordAtTheNextSave) {
    WriteLines("TXT/layout.txt", {"002G00201001" "100 139 300 500 0100101002"});
    TMS* page = EnterOrdering();
    ASSERT_EQ(page->Tables.Live().size(), 1u);
    // Selects through the table itself, as DeleteTableCommand works on the selected table.
    page->Tables.Live()[0]->Select();
    CommandContext ctx = Ctx(page);
    DeleteTableCommand(ctx);
    EXPECT_TRUE(page->Tables.Live().empty());
    EXPECT_EQ(state.SelectedTable, nullptr);
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::DeleteTable));
    // The record is still on disk after the delete. It goes when SaveOrderingPage writes the page
    // without the table.
    EXPECT_EQ(ReadLines("TXT/layout.txt").size(), 1u);
    ASSERT_TRUE(SaveOrderingPage(page));
    for (const std::string& line : ReadLines("TXT/layout.txt")) EXPECT_FALSE(line.starts_with("002G")) << line;
}

} // namespace
} // namespace qv::commands::testing
