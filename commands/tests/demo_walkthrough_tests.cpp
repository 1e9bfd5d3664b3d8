// A new operator's session on the demo workspace: dish pictures, a plain
// background, a table, the thumbnail switch and save in ordering mode; the
// administrator entry, a picture added and deleted and save in home mode.
// The record files must hold exactly the lines of the record shapes.
#include "commands/tests/command_fixture.h"
#include "canvas/selection.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/Unit2.h"
#include "commands/Unit5.h"
#include "commands/edit_history.h"
#include "commands/navigation_commands.h"
#include "demo/demo_menu.h"
#include "demo/demo_workspace.h"
#include "records/record_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

namespace qv::commands::testing {
namespace {

class DemoWalkthrough : public CommandTest {
protected:
    DemoWalkthrough() { demo::WriteDemoWorkspace(root); }

    static void Select(QComboBox& box, const std::string& gbkPrefix) {
        for (int i = 0; i < box.count(); ++i) {
            if (TForm2::ItemGbk(box, i).starts_with(gbkPrefix)) {
                box.setCurrentIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << gbkPrefix;
    }

    void RunEditDialog(TMS* page, TForm2& form, const std::function<void()>& fill) {
        prompt.dialogs.push_back([&form, fill](QDialog&) {
            fill();
            form.Button2Click();
            return form.result();
        });
        CommandContext ctx = Ctx(page);
        AddPictureCommand(ctx, form);
    }

    TA* Picture(TMS* page, const std::string& name) {
        for (TA* e : page->Pictures.Live())
            if (e->PicturePath.filename() == name) return e;
        return nullptr;
    }
};

TEST_F(DemoWalkthrough, OrderingPageThenHomeLevel) {
    // Ordering mode, category "01热菜".
    state.CurrentRecordFile = "layout.txt";
    records::RecordStore(state.workspace).SeedDefaultRecords("layout.txt");
    TMS* page = EnterOrdering(0);
    TForm2 form(state, prompt);

    // A dish with its own picture already in TP: chosen as it is.
    RunEditDialog(page, form, [&] {
        form.PageControl1->setCurrentIndex(0);
        Select(*form.ComboBox1, "01");
        form.ComboBox1Change();
        Select(*form.ComboBox2, "10001");
        form.RadioButton4->setChecked(true);
        form.RadioButton1->setChecked(true);
        prompt.files.push_back(QPath("TP/10001.jpg"));
        form.Button1Click();
    });
    ASSERT_NE(Picture(page, "10001.jpg"), nullptr);
    Picture(page, "10001.jpg")->SetBounds(20, 100, 300, 180);

    // A dish without a picture gets the default one under its id.
    ASSERT_FALSE(Exists("TP/10007.jpg"));
    RunEditDialog(page, form, [&] {
        Select(*form.ComboBox2, "10007");
        form.RadioButton3->setChecked(true);
    });
    EXPECT_EQ(ReadBytes("TP/10007.jpg"), ReadBytes("TP/noimage.jpg"));
    ASSERT_NE(Picture(page, "10007.jpg"), nullptr);

    // The page background from the picture tab.
    RunEditDialog(page, form, [&] {
        form.PageControl1->setCurrentIndex(1);
        prompt.files.push_back(QPath("TP/bg_order.jpg"));
        form.Button1Click();
        form.CheckBox1->setChecked(true);
        form.RadioGroup1Items->button(0)->setChecked(true);
    });
    EXPECT_EQ(page->BackgroundPath, Path("TP/bg_order.jpg"));

    // A table of the first three dishes of the category.
    TForm5 picker(state, prompt);
    prompt.dialogs.push_back([&](QDialog&) {
        for (int i = 0; i < 3; ++i) {
            picker.ListBox1->setCurrentRow(0);
            picker.Button1Click();
        }
        picker.Button5Click();
        return picker.result();
    });
    CommandContext ctx = Ctx(page);
    AddTableCommand(ctx, picker);
    ASSERT_EQ(page->Tables.Live().size(), 1u);

    // The first dish's thumbnail switched off.
    SetSelection(state, Picture(page, "10001.jpg"));
    ThumbnailCommand(ctx);
    SaveCommand(ctx);
    EXPECT_EQ(prompt.shown.back().text, QStringLiteral("数据保存完成！"));
    EXPECT_EQ(ReadLines("TXT/layout.txt"), (std::vector<std::string>{
        "002B00201001" "0000111122223333" "bg_order.jpg",
        "002C00100000" "220 143 120 45  " "hsy.png",
        "002C00300000" "513 143 120 45  " "ydcp.png",
        "002V00201001" "20  39  300 180 " "10001.jpgN",
        "002V00201001" "0   1   300 180 " "10007.jpg",
        "002G00201001" "100 139 300 500 " "100011000210003",
    }));
    // Built again, the page shows what was saved.
    ClearPage(*page);
    BuildOrderingPage(*page);
    EXPECT_EQ(page->Pictures.Live().size(), 4u);
    EXPECT_EQ(page->Tables.Live().size(), 1u);
    EXPECT_EQ(Picture(page, "10001.jpg")->Record().thumb, ThumbState::Hidden);

    // Home mode on the seeded top level.
    state.CurrentRecordFile = "process.txt";
    records::RecordStore(state.workspace).SeedDefaultRecords("process.txt");
    TMS* home = EnterHome();
    CommandContext homeCtx = Ctx(home);
    AddAdminCommand(homeCtx);
    prompt.files.push_back(QPath("TP/syj.png"));
    AddPictureCommand(homeCtx, form);
    TA* added = state.SelectedPicture;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Record().kind, "T");
    DeletePictureCommand(homeCtx);
    SaveCommand(homeCtx);
    EXPECT_EQ(ReadLines("TXT/process.txt"), (std::vector<std::string>{
        "C0000150000" "00000" "100 40  160 60  " "hsy.png",
        "C0000160000" "00000" "400 40  160 60  " "syj.png",
        "T0000120000" "00000" "150 200 213 307 " "dh_meal.png",
        "T0000110000" "00000" "0   0   110 110 " "enter.png",
    }));
    // Every record file line ends in CR LF.
    const std::string bytes = ReadBytes("TXT/process.txt");
    EXPECT_TRUE(bytes.ends_with("enter.png\r\n"));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), std::count(bytes.begin(), bytes.end(), '\r'));
}

// The operator deletes a dish picture, steps to the next page and to another
// category, and presses Ctrl+Z: the first page is shown again with the
// picture back, and layout.txt holds its bytes from before the delete.
TEST_F(DemoWalkthrough, ADeleteIsTakenBackAfterAPageStepAndACategory) {
    WriteLines("TXT/layout.txt", demo::DemoOrderingRecords());
    WriteLines("TXT/process.txt", demo::DemoHomeRecords());
    host.notices = &state;
    EditHistory history;
    auto nav = [&] {
        NavigationContext ctx{Ctx(ShownPage(*pageControl)), host, *pageControl};
        ctx.history = &history;
        return ctx;
    };
    history.SetPageShower([&](const StepPlace& place) {
        auto ctx = nav();
        return ShowLocation(ctx, place.at, place.parent, false);
    });
    {
        auto ctx = nav();
        ASSERT_TRUE(EnterOrderingMode(ctx));
    }
    TMS* first = ShownPage(*pageControl);
    ASSERT_NE(first, nullptr);
    const std::string before = ReadBytes("TXT/layout.txt");
    TA* dish = nullptr;
    for (TA* e : first->Pictures.Live())
        if (e->Record().kind == "V" && e->HasCaptionGroup()) dish = e;
    ASSERT_NE(dish, nullptr);
    const std::string name = dish->FileNamePart();
    const size_t count = first->Pictures.Live().size();
    dish->Select();
    {
        auto ctx = nav();
        DeletePictureCommand(ctx);
        NextPageCommand(ctx);
        ShowCategory(ctx, 1, {});
    }
    ASSERT_NE(ShownPage(*pageControl), first);
    ASSERT_NE(ReadBytes("TXT/layout.txt"), before);

    history.Undo();
    ASSERT_EQ(ShownPage(*pageControl), first);
    EXPECT_EQ(first->Frame.at.pageNo, 1);
    EXPECT_EQ(first->Pictures.Live().size(), count);
    const auto live = first->Pictures.Live();
    EXPECT_TRUE(std::any_of(live.begin(), live.end(), [&](TA* e) { return e->FileNamePart() == name; }));
    EXPECT_EQ(ReadBytes("TXT/layout.txt"), before);
    EXPECT_TRUE(host.failures.empty());
}

} // namespace
} // namespace qv::commands::testing
