// Backgrounds: "设为背景" with the picture-usage dialog, the edit dialog's
// check box, the other pages of the category, "删除背景".
#include "commands/tests/command_fixture.h"
#include "canvas/selection.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/Unit2.h"
#include "commands/Unit8.h"
#include "platform/errors.h"
#include "records/record_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace qv::commands::testing {
namespace {

const std::string kOldPage2 = "002B00201002" "0000111122223333" "old.jpg";
const std::string kOtherCategory = "002B00202002" "0000111122223333" "other.jpg";
const std::string kPicture = "002V00201001" "10  10  300 180 bg.jpg";
const std::string kNewPage2 = "002B00201002" "0000111122223333" "bg.jpg";
const std::string kNewPage3 = "002B00201003" "0000111122223333" "bg.jpg";

class BackgroundTest : public CommandTest {
protected:
    // Category 01 with pages 1 to 3 reached since ordering mode was entered,
    // page 1 shown; page 2 has a background, page 3 none.
    TMS* ThreeCreatedPages() {
        MakePicture("TP/bg.jpg", 80, 60, Qt::darkGreen);
        MakePicture("TP/old.jpg");
        WriteLines("TXT/layout.txt", {kOldPage2, kOtherCategory, kPicture});
        TMS* page = EnterOrdering(0);
        page->PageCount = 3;
        page->Frame.at.pageNo = 1;
        return page;
    }

    void ChooseScope(TForm8& usage, int scope) {
        prompt.dialogs.push_back([&usage, scope](QDialog&) {
            usage.RadioGroup1Items->button(scope)->setChecked(true);
            usage.Button1Click();
            return usage.result();
        });
    }
};

TEST_F(BackgroundTest, ScopeOneGivesEveryOtherCreatedPageOfTheCategoryThisBackground) {
    TMS* page = ThreeCreatedPages();
    ASSERT_EQ(page->Pictures.Live().size(), 1u);
    SetSelection(state, page->Pictures.Live()[0]);
    TForm8 usage;
    ChooseScope(usage, 1);
    CommandContext ctx = Ctx(page);
    SetBackgroundCommand(ctx, usage);

    EXPECT_EQ(page->BackgroundPath, Path("TP/bg.jpg"));
    EXPECT_TRUE(page->Pictures.Live().empty());
    EXPECT_EQ(state.SelectedPicture, nullptr);
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::DeleteBackground));
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::DeletePicture));
    EXPECT_EQ(ReadLines("TXT/layout.txt"),
              (std::vector<std::string>{kOtherCategory, kPicture, kNewPage2, kNewPage3}));

    // Page 1's own background reaches the file with the next save.
    ASSERT_TRUE(SaveOrderingPage(page));
    const auto lines = ReadLines("TXT/layout.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "002B00201001" "0000111122223333" "bg.jpg"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), kPicture), lines.end());
}

// The command takes the scope as a value: no dialog is needed to run it.
TEST_F(BackgroundTest, TheScopeIsAValueTheCommandTakes) {
    TMS* page = ThreeCreatedPages();
    SetSelection(state, page->Pictures.Live()[0]);
    const std::vector<std::string> before = ReadLines("TXT/layout.txt");
    CommandContext ctx = Ctx(page);
    SetBackground(ctx, 0);
    EXPECT_EQ(page->BackgroundPath, Path("TP/bg.jpg"));
    EXPECT_TRUE(page->Pictures.Live().empty());
    EXPECT_TRUE(prompt.shown.empty());
    // This page alone: the other pages' records are as they were.
    EXPECT_EQ(ReadLines("TXT/layout.txt"), before);
}

TEST_F(BackgroundTest, ScopeTwoFromTheEditDialogFillsOnlyPagesWithoutOne) {
    TMS* page = ThreeCreatedPages();
    const int lastBefore = page->Pictures.Last;
    TForm2 form(state, prompt);
    prompt.dialogs.push_back([&](QDialog&) {
        form.PageControl1->setCurrentIndex(1);
        prompt.files.push_back(QPath("TP/bg.jpg"));
        form.Button1Click();
        form.CheckBox1->setChecked(true);
        form.RadioGroup1Items->button(2)->setChecked(true);
        form.Button2Click();
        return form.result();
    });
    CommandContext ctx = Ctx(page);
    AddPictureCommand(ctx, form);

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(page->BackgroundPath, Path("TP/bg.jpg"));
    EXPECT_EQ(page->Pictures.Last, lastBefore);
    EXPECT_EQ(page->Pictures.Live().size(), 1u);  // no element made or removed
    EXPECT_EQ(ReadLines("TXT/layout.txt"), (std::vector<std::string>{kOldPage2, kOtherCategory, kPicture, kNewPage3}));
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::DeleteBackground));
}

TEST_F(BackgroundTest, PagesNeverSteppedThroughGetNothing) {
    TMS* page = ThreeCreatedPages();
    page->PageCount = 0;
    const std::string before = ReadBytes("TXT/layout.txt");
    SetSelection(state, page->Pictures.Live()[0]);
    TForm8 usage;
    ChooseScope(usage, 1);
    CommandContext ctx = Ctx(page);
    SetBackgroundCommand(ctx, usage);
    EXPECT_EQ(page->BackgroundPath, Path("TP/bg.jpg"));
    EXPECT_EQ(ReadBytes("TXT/layout.txt"), before);
}

TEST_F(BackgroundTest, CancellingTheUsageDialogChangesNothing) {
    TMS* page = ThreeCreatedPages();
    TA* element = page->Pictures.Live()[0];
    SetSelection(state, element);
    TForm8 usage;
    usage.BackgroundChoice = 2;
    prompt.dialogs.push_back([&](QDialog&) {
        // Each showing starts with the first item and no choice.
        EXPECT_EQ(usage.BackgroundChoice, -1);
        EXPECT_EQ(usage.RadioGroup1Items->checkedId(), 0);
        usage.RadioGroup1Items->button(1)->setChecked(true);
        usage.Button2Click();
        return usage.result();
    });
    CommandContext ctx = Ctx(page);
    SetBackgroundCommand(ctx, usage);
    EXPECT_EQ(usage.BackgroundChoice, -1);
    EXPECT_TRUE(page->BackgroundPath.empty());
    EXPECT_EQ(state.SelectedPicture, element);
    EXPECT_EQ(ReadLines("TXT/layout.txt"), (std::vector<std::string>{kOldPage2, kOtherCategory, kPicture}));
}

TEST_F(BackgroundTest, ABackgroundThatCannotBeLoadedKeepsTheEditDialogOpen) {
    TMS* page = ThreeCreatedPages();
    WriteBytes("elsewhere/bad.jpg", "no picture");
    TForm2 form(state, prompt);
    bool stillOpen = false;
    prompt.dialogs.push_back([&](QDialog& d) {
        form.PageControl1->setCurrentIndex(1);
        prompt.files.push_back(QPath("elsewhere/bad.jpg"));
        form.Button1Click();
        form.CheckBox1->setChecked(true);
        form.RadioGroup1Items->button(1)->setChecked(true);
        EXPECT_THROW(form.Button2Click(), EInvalidGraphic);
        stillOpen = d.isVisible();
        return QDialog::Rejected;
    });
    CommandContext ctx = Ctx(page);
    AddPictureCommand(ctx, form);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(page->BackgroundPath.empty());
    EXPECT_EQ(ReadLines("TXT/layout.txt"), (std::vector<std::string>{kOldPage2, kOtherCategory, kPicture}));

    // No picture chosen at all, the box ticked: the same, and the dialog
    // keeps the operator's settings for the next showing.
    stillOpen = false;
    prompt.dialogs.push_back([&](QDialog& d) {
        EXPECT_EQ(form.PageControl1->currentIndex(), 1);
        EXPECT_TRUE(form.CheckBox1->isChecked());
        EXPECT_EQ(form.RadioGroup1Items->checkedId(), 1);
        form.Edit2->clear();
        EXPECT_THROW(form.Button2Click(), EInvalidGraphic);
        stillOpen = d.isVisible();
        return QDialog::Rejected;
    });
    AddPictureCommand(ctx, form);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(page->BackgroundPath.empty());
}

TEST_F(BackgroundTest, APageFieldThatIsNotANumberStopsAtThatLine) {
    MakePicture("TP/bg.jpg");
    WriteLines("TXT/layout.txt", {"002B00201x2x0000111122223333old.jpg"});
    records::RecordStore store(state.workspace);
    EXPECT_THROW(SetCategoryBackground(store, "layout.txt", "bg.jpg", 1, "01", 3, 1), EConvertError);
    EXPECT_EQ(ReadLines("TXT/layout.txt"), std::vector<std::string>{"002B00201x2x0000111122223333old.jpg"});
    // Home mode writes nothing.
    WriteLines("TXT/process.txt", {});
    SetCategoryBackground(store, "process.txt", "bg.jpg", 1, "01", 3, 1);
    EXPECT_EQ(ReadBytes("TXT/process.txt"), "");
}

TEST_F(CommandTest, HomeBackgroundDeletesTheElementWithItsLevelsAndWritesNoOtherPage) {
    MakePicture("TP/bg.jpg");
    const std::vector<std::string> records = {
        "T0000130000" "00000" "10  10  100 100 bg.jpg",
        "B3000030000" "00000" "0000111122223333hsy.png",
        "T0000140000" "00000" "200 10  100 100 hsy.png",
    };
    WriteLines("TXT/process.txt", records);
    TMS* page = EnterHome();
    ASSERT_EQ(page->Pictures.Live().size(), 2u);
    SetSelection(state, page->Pictures.Live()[0]);
    TForm8 usage;
    prompt.dialogs.push_back([&](QDialog&) {
        usage.RadioGroup1Items->button(1)->setChecked(true);
        usage.Button1Click();
        return usage.result();
    });
    CommandContext ctx = Ctx(page);
    SetBackgroundCommand(ctx, usage);
    EXPECT_EQ(page->BackgroundPath, Path("TP/bg.jpg"));
    EXPECT_EQ(page->Pictures.Live().size(), 1u);
    EXPECT_EQ(ReadLines("TXT/process.txt"), std::vector<std::string>{records[2]});
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::NextPage));
}

TEST_F(CommandTest, DeleteBackgroundEmptiesThePathAndTheSaveDropsTheRecord) {
    MakePicture("TP/bg.jpg");
    WriteLines("TXT/layout.txt", {"002B00201001" "0000111122223333" "bg.jpg"});
    TMS* page = EnterOrdering(0);
    ASSERT_FALSE(page->BackgroundPath.empty());
    CommandContext ctx = Ctx(page);
    DeleteBackgroundCommand(ctx);
    EXPECT_TRUE(page->BackgroundPath.empty());
    EXPECT_FALSE(page->Background->HasPicture());
    // Without a save the record stays.
    EXPECT_EQ(ReadLines("TXT/layout.txt").size(), 1u);
    ASSERT_TRUE(SaveOrderingPage(page));
    for (const std::string& line : ReadLines("TXT/layout.txt")) EXPECT_FALSE(line.starts_with("002B00201001")) << line;
}

} // namespace
} // namespace qv::commands::testing
