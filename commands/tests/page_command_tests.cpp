// Delete, the thumbnail switch, the administrator entry, the font command
// and save.
#include "commands/tests/command_fixture.h"
#include "canvas/selection.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/Unit6.h"
#include "platform/errors.h"
#include "platform/tests/child_process.h"
#include "records/record_store.h"

#include <QComboBox>

namespace qv::commands::testing {
namespace {

// Compares only the file name part of PicturePath, so the folder does not matter. With two
// elements of the same name the first live one wins. Tests rely on the null result to show that an
// element is gone.
TA* PictureNamed(TMS* page, const std::string& fileName) {
    for (TA* e : page->Pictures.Live())
        if (e->PicturePath.filename() == fileName) return e;
    return nullptr;
}

TEST_F(CommandTest, HomeDeleteRemovesTheRecordAndEveryLevelBelowAtOnce) {
    // These lines must survive in this order. The 40000 branch has the same shape as the deleted
    // 30000 branch, so a delete that matches too widely would take T4000041000 as well.
    const std::vector<std::string> kept = {
        "C0000150000" "00000" "100 40  160 60  hsy.png",
        "T0000140000" "00000" "300 10  100 100 syj.png",
        "T4000041000" "00001" "0   0   100 100 syj.png",
    };
    // After the letter, the first five digits give the level a record stands on and the next five
    // the level it opens. Deleting 00001/30000 must therefore follow 30000 to 31000 and 32000,
    // then 31000 to 31100, and take the B records met on the way.
    WriteLines("TXT/process.txt", {
        kept[0],
        "T0000130000" "00000" "10  10  100 100 dh_meal.png",  // the picture deleted
        kept[1],
        "B3000030000" "00000" "0000111122223333syj.png",
        "T3000031000" "00001" "0   0   100 100 hsy.png",      // level 30000 opens 31000 and 32000
        "T3000032000" "00001" "0   0   100 100 hsy.png",
        "T3100031100" "30000" "0   0   100 100 hsy.png",      // 31000 opens 31100
        "B3110031100" "31000" "0000111122223333syj.png",
        kept[2],
    });
    TMS* page = EnterHome();
    TA* element = PictureNamed(page, "dh_meal.png");
    ASSERT_NE(element, nullptr);
    SetSelection(state, element);
    // The key works only while DeletePicture is enabled, so the test switches it on. NextPage is
    // switched on too, so that finding it off later proves the command did it.
    host.SetControlEnabled(CanvasControl::DeletePicture, true);
    host.SetControlEnabled(CanvasControl::NextPage, true);
    CommandContext ctx = Ctx(page);
    DeleteKeyCommand(ctx);

    // Nothing has called SaveCommand here: in home mode the delete itself rewrites the file.
    // Comparing whole vectors also checks that the remaining lines keep their order.
    EXPECT_EQ(ReadLines("TXT/process.txt"), kept);
    EXPECT_EQ(PictureNamed(page, "dh_meal.png"), nullptr);
    // The selection must be dropped together with the element, or later commands would work on a
    // picture that is no longer on the page.
    EXPECT_EQ(state.SelectedPicture, nullptr);
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::NextPage));
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::DeletePicture));
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::SetBackground));
}

TEST_F(CommandTest, TheDeleteKeyDoesNothingWhileDeleteIsDisabled) {
    WriteLines("TXT/process.txt", {"T0000130000" "00000" "10  10  100 100 hsy.png"});
    TMS* page = EnterHome();
    SetSelection(state, page->Pictures.Live().at(0));
    // A picture is selected, so the disabled control is the one thing that can stop the command.
    host.SetControlEnabled(CanvasControl::DeletePicture, false);
    CommandContext ctx = Ctx(page);
    DeleteKeyCommand(ctx);
    EXPECT_EQ(page->Pictures.Live().size(), 1u);
    EXPECT_EQ(ReadLines("TXT/process.txt").size(), 1u);
}

// Unlike the home page, an ordering page changes only in memory on delete. The record stays on
// disk until SaveCommand writes the live pictures back, which here leaves no lines at all.
TEST_F(CommandTest, OrderingDeleteWritesNothingUntilTheSave) {
    WriteLines("TXT/layout.txt", {"002V00201001" "10  10  300 180 hsy.png"});
    TMS* page = EnterOrdering();
    SetSelection(state, page->Pictures.Live().at(0));
    CommandContext ctx = Ctx(page);
    DeletePictureCommand(ctx);
    EXPECT_TRUE(page->Pictures.Live().empty());
    EXPECT_EQ(ReadLines("TXT/layout.txt").size(), 1u);
    SaveCommand(ctx);
    EXPECT_TRUE(ReadLines("TXT/layout.txt").empty());
}

TEST_F(CommandTest, ThumbnailSwitchIsWrittenAsN) {
    MakePicture("TP/01001.png");
    WriteLines("TXT/layout.txt", {"002V00201001" "10  10  300 180 01001.png"});
    TMS* page = EnterOrdering();
    TA* element = page->Pictures.Live().at(0);
    ASSERT_EQ(element->Record().thumb, ThumbState::Shown);
    SetSelection(state, element);
    CommandContext ctx = Ctx(page);
    ThumbnailCommand(ctx);
    // The caption offers the next action, not the present state: once the thumbnail is hidden it
    // reads "显示" (show), and once it is shown again "不显示".
    EXPECT_EQ(host.thumbSwitchCaption, QStringLiteral("显示"));
    EXPECT_EQ(element->Record().thumb, ThumbState::Hidden);
    SaveCommand(ctx);
    // Hidden is stored as an N directly behind the file name, while Shown adds nothing. Switching
    // twice and saving must therefore give back the line the test started from.
    EXPECT_EQ(ReadLines("TXT/layout.txt"), std::vector<std::string>{"002V00201001" "10  10  300 180 01001.pngN"});

    ThumbnailCommand(ctx);
    EXPECT_EQ(host.thumbSwitchCaption, QStringLiteral("不显示"));
    EXPECT_EQ(element->Record().thumb, ThumbState::Shown);
    SaveCommand(ctx);
    EXPECT_EQ(ReadLines("TXT/layout.txt"), std::vector<std::string>{"002V00201001" "10  10  300 180 01001.png"});

    // With no picture selected nothing changes.
    state.SelectedPicture = nullptr;
    // The caption is emptied first, so that any text written by the command would be noticed.
    host.thumbSwitchCaption.clear();
    ThumbnailCommand(ctx);
    EXPECT_TRUE(host.thumbSwitchCaption.isEmpty());
}

TEST_F(CommandTest, ThumbnailSwitchLeavesCommonPicturesAlone) {
    // The fourth character is C here, where the pictures the switch does work on have V. The
    // picture is selected before the command runs, so its kind and not a missing selection must
    // keep the state at Shown and the saved line unchanged.
    const std::string ydcp = "002C00300000" "513 143 120 45  ydcp.png";
    WriteLines("TXT/layout.txt", {ydcp});
    TMS* page = EnterOrdering();
    TA* common = page->Pictures.Live().at(0);
    SetSelection(state, common);
    CommandContext ctx = Ctx(page);
    ThumbnailCommand(ctx);
    EXPECT_EQ(common->Record().thumb, ThumbState::Shown);
    SaveCommand(ctx);
    EXPECT_EQ(ReadLines("TXT/layout.txt"), std::vector<std::string>{ydcp});
}

TEST_F(CommandTest, DeletingThePictureSwitchesOffTheThumbnailSwitch) {
    MakePicture("TP/01001.png");
    WriteLines("TXT/layout.txt", {"002V00201001" "10  10  300 180 01001.png"});
    TMS* page = EnterOrdering();
    SetSelection(state, page->Pictures.Live().at(0));
    // Switched on by hand, because the final check would otherwise pass even if the delete never
    // touched the control.
    host.SetControlEnabled(CanvasControl::ThumbSwitch, true);
    CommandContext ctx = Ctx(page);
    DeletePictureCommand(ctx);
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::ThumbSwitch));
}

TEST_F(CommandTest, AdministratorEntryIsRecordedAfterSave) {
    records::RecordStore(state.workspace).SeedDefaultRecords("process.txt");
    const auto seeded = ReadLines("TXT/process.txt");
    TMS* page = EnterHome();
    int stops = 0;
    // Counts the calls, so the test can tell that one save stops the preview server exactly once
    // and that adding the entry does not do so in addition.
    state.StopPreviewServer = [&] { ++stops; };
    CommandContext ctx = Ctx(page);
    AddAdminCommand(ctx);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QString::fromStdString(Path("TP/enter.png").string()));
    TA* entry = PictureNamed(page, "enter.png");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(state.SelectedPicture, entry);
    EXPECT_TRUE(HasAdminEntry(*page));

    // The second request must be answered with the message alone. That it adds no second element
    // shows further down, where the saved file is just one line longer than the seeded one.
    AddAdminCommand(ctx);
    EXPECT_EQ(prompt.shown.back().text, QStringLiteral("已经添加管理员!"));

    SaveCommand(ctx);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(host.serverButtonCaption, QStringLiteral("开启服务"));
    EXPECT_EQ(prompt.shown.back().text, QStringLiteral("数据保存完成！"));
    EXPECT_EQ(prompt.shown.back().caption, QStringLiteral("完成"));
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Information);
    const auto lines = ReadLines("TXT/process.txt");
    // The entry stands on level 00001 and opens 10000. Its position 0,0 and size 110 by 110 are
    // written as four columns of four characters, padded with blanks on the right, and the file
    // name follows.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "T0000110000" "00000" "0   0   110 110 enter.png"), lines.end());
    EXPECT_EQ(lines.size(), seeded.size() + 1);

    // After deleting the entry it can be added again.
    SetSelection(state, entry);
    DeletePictureCommand(ctx);
    EXPECT_FALSE(HasAdminEntry(*page));
    prompt.shown.clear();
    AddAdminCommand(ctx);
    EXPECT_TRUE(HasAdminEntry(*page));
}

TEST_F(CommandTest, AdministratorEntryIsOnlyForHomeModeAndWithinTheSlots) {
    TMS* ordering = EnterOrdering();
    CommandContext ctx = Ctx(ordering);
    // Outside home mode the command gives up silently: no element and no message either.
    AddAdminCommand(ctx);
    EXPECT_EQ(PictureNamed(ordering, "enter.png"), nullptr);
    EXPECT_TRUE(prompt.shown.empty());

    std::vector<std::string> records;
    // Twenty-one records fill slots 0 to 20. Each gets its own level number, 21000 to 21020, and
    // %-4d pads every coordinate to its four columns, so i = 7 gives "7   0   50  50  " before the
    // file name.
    for (int i = 0; i < 21; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "T00001%05d00000%-4d%-4d%-4d%-4dhsy.png", 21000 + i, i, 0, 50, 50);
        records.push_back(line);
    }
    WriteLines("TXT/process.txt", records);
    TMS* home = EnterHome();
    // Last is the index of the highest slot in use and not a count, so 21 pictures give 20. This
    // precondition makes sure that the refusal below comes from the full page.
    ASSERT_EQ(home->Pictures.Last, 20);
    CommandContext homeCtx = Ctx(home);
    AddAdminCommand(homeCtx);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"超过最大图片数量!"});
}

TEST_F(CommandTest, AnEnterPictureThatCannotBeLoadedLeavesNoElement) {
    // The file exists but holds no image, so opening it succeeds and decoding fails. The failure
    // must leave Last, the admin entry check and the selection as they were before the command.
    WriteBytes("TP/enter.png", "broken");
    TMS* page = EnterHome();
    const int lastBefore = page->Pictures.Last;
    CommandContext ctx = Ctx(page);
    EXPECT_THROW(AddAdminCommand(ctx), EInvalidGraphic);
    EXPECT_EQ(page->Pictures.Last, lastBefore);
    EXPECT_FALSE(HasAdminEntry(*page));
    EXPECT_EQ(state.SelectedPicture, nullptr);
}

TEST_F(CommandTest, AMissingEnterPictureIsAnOpenFailureAndLeavesNoElement) {
    TMS* page = EnterHome();
    // Removed only after the page is built. A missing file has to raise EFOpenError and not the
    // EInvalidGraphic of a damaged one, so the two causes stay distinguishable.
    std::filesystem::remove(Path("TP/enter.png"));
    const int lastBefore = page->Pictures.Last;
    CommandContext ctx = Ctx(page);
    EXPECT_THROW(AddAdminCommand(ctx), EFOpenError);
    EXPECT_EQ(page->Pictures.Last, lastBefore);
    EXPECT_FALSE(HasAdminEntry(*page));
    EXPECT_EQ(state.SelectedPicture, nullptr);
}

TEST_F(CommandTest, FontChangeSavesPageThreeAndShowsPageOne) {
    MakePicture("TP/01001.png");
    MakePicture("TP/01002.png");
    // The two keys differ in their last digit, which is the page number: 01001.png is on page 1
    // and 01002.png on page 3.
    WriteLines("TXT/layout.txt", {
        "002V00201001" "0   0   300 180 01001.png",
        "002V00201003" "0   0   300 180 01002.png",
    });
    TMS* page = EnterOrdering();
    // Moves to page 3 by hand. The page number must be set before BuildOrderingPage, which picks
    // the records by it, and ClearPage must come first so that the elements of page 1 do not stay
    // among the new ones.
    page->PageCount = 3;
    page->Frame.at.pageNo = 3;
    ClearPage(*page);
    BuildOrderingPage(*page);
    ASSERT_NE(PictureNamed(page, "01002.png"), nullptr);
    PictureNamed(page, "01002.png")->SetBounds(40, 100, 320, 200);

    TForm6 fontDialog;
    // The queued function plays the operator while the dialog is up, and its return value is the
    // dialog's result. It captures fontDialog by reference, so the dialog has to outlive the
    // command.
    prompt.dialogs.push_back([&](QDialog&) {
        fontDialog.ComboBox1->setCurrentText(QStringLiteral("隶书"));
        fontDialog.Button1Click();
        return fontDialog.result();
    });
    CommandContext ctx = Ctx(page);
    FontCommand(ctx, fontDialog);

    // The message shows the name that was picked, while the stored family is expected to be 宋体.
    // Storing the picked name instead would break this check and the one in the home page test.
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"隶书"});
    ASSERT_TRUE(state.CaptionFont.has_value());
    EXPECT_EQ(state.CaptionFont->family(), QStringLiteral("宋体"));
    EXPECT_EQ(page->Frame.at.pageNo, 1);
    EXPECT_EQ(host.pageNo, 1);
    EXPECT_EQ(host.pageCount, 3);
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::PreviousPage));
    EXPECT_NE(PictureNamed(page, "01001.png"), nullptr);
    EXPECT_EQ(PictureNamed(page, "01002.png"), nullptr);
    const auto lines = ReadLines("TXT/layout.txt");
    // The picture was moved on page 3 without a save, so its new place is on disk only if
    // FontCommand saves before it turns to page 1. Screen y 100 becomes 39 in the record, 61 less.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "002V00201003" "40  39  320 200 01002.png"), lines.end());

    // "默认" keeps the face; "取消" changes nothing.
    prompt.shown.clear();
    prompt.dialogs.push_back([&](QDialog&) {
        fontDialog.ComboBox1->setCurrentText(QStringLiteral("默认"));
        fontDialog.Button1Click();
        return fontDialog.result();
    });
    FontCommand(ctx, fontDialog);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(state.CaptionFont->family(), QStringLiteral("宋体"));
    prompt.dialogs.push_back([&](QDialog&) {
        fontDialog.ComboBox1->setCurrentText(QStringLiteral("楷体"));
        fontDialog.Button2Click();
        return fontDialog.result();
    });
    FontCommand(ctx, fontDialog);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(fontDialog.Choice(), QStringLiteral("楷体"));  // the list keeps its last choice
}

TEST_F(CommandTest, FontChangeOnTheHomePageBuildsNothing) {
    WriteLines("TXT/process.txt", {"T0000130000" "00000" "10  10  100 100 hsy.png"});
    TMS* page = EnterHome();
    // An ordering page would go back to page 1 on a font change. Starting from page 2 shows that
    // the home page stays where it is.
    page->Frame.at.pageNo = 2;
    page->PageCount = 2;
    const std::string before = ReadBytes("TXT/process.txt");
    CommandContext ctx = Ctx(page);
    UpdateFont(ctx, QStringLiteral("楷体"));
    EXPECT_EQ(state.CaptionFont->family(), QStringLiteral("宋体"));
    EXPECT_EQ(page->Pictures.Live().size(), 1u);
    EXPECT_EQ(page->Frame.at.pageNo, 2);
    EXPECT_EQ(ReadBytes("TXT/process.txt"), before);
    // Without a page only the font changes.
    CommandContext none = Ctx(nullptr);
    UpdateFont(none, QStringLiteral("默认"));
}

TEST_F(CommandTest, SaveDoesNothingWithoutABuiltPageAndConfirmsOnlyAWrite) {
    int stops = 0;
    state.StopPreviewServer = [&] { ++stops; };
    CommandContext none = Ctx(nullptr);
    // Without a page the command must return before it stops the server or shows anything.
    SaveCommand(none);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(prompt.shown.empty());

    WriteLines("TXT/layout.txt", {"002V00201001" "10  10  300 180 hsy.png"});
    TMS* page = EnterOrdering();
    ClearPage(*page);  // shown but not built: its records must stay
    CommandContext ctx = Ctx(page);
    SaveCommand(ctx);
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(ReadLines("TXT/layout.txt").size(), 1u);

    // The page has to be built while the record file still exists. A directory is then put in its
    // place, so that the write fails whatever rights the user has.
    BuildOrderingPage(*page);
    std::filesystem::remove(Path("TXT/layout.txt"));
    std::filesystem::create_directory(Path("TXT/layout.txt"));  // cannot be written
    EXPECT_ANY_THROW(SaveCommand(ctx));
    // The server is stopped before the write is tried, so the count is 1 even though the save
    // throws. The confirmation comes after the write and must be absent.
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(prompt.shown.empty());
}

// Whoever runs the editor: an ordinary user, and the test's own user (root
// on kiosks and in CI), who could write the file but must not.
class ReadOnlySaveTest : public CommandTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlySaveTest, SaveOverAReadOnlyRecordFileChangesNoByteAndConfirmsNothing) {
    WriteLines("TXT/layout.txt", {"002V00201001" "10  10  300 180 hsy.png"});
    TMS* page = EnterOrdering();
    // By the 61 pixel offset, y 80 would be saved as 19 and the line would differ from the one on
    // disk. Unchanged bytes therefore mean that the save was refused.
    page->Pictures.Live().at(0)->SetBounds(QRect(20, 80, 300, 180));  // a change the save would write
    prompt.shown.clear();
    const std::string before = ReadBytes("TXT/layout.txt");
    // The ordinary user may reach the workspace and replace files in TXT,
    // but may not write the record file itself.
    namespace fs = std::filesystem;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    // Full rights on the folder let any user swap the file for a new one. A save that writes a
    // temporary file and renames it over the old one would get past the read-only bit, and this
    // test would catch it.
    fs::permissions(Path("TXT"), fs::perms::all);
    fs::permissions(Path("TXT/layout.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CommandContext ctx = Ctx(page);
    const auto confirmed = [&] {
        return std::any_of(prompt.shown.begin(), prompt.shown.end(),
                           [](const auto& s) { return s.text == QStringLiteral("数据保存完成！"); });
    };
    // The child tells a confirmation by its own exit code, whether or not
    // the save failed.
    constexpr int kConfirmed = 50;
    // The child works on its own copy of prompt, so the parent cannot look at prompt.shown
    // afterwards and depends on the exit code. _exit leaves without running destructors or exit
    // handlers that belong to the parent's test run.
    const int seen = qv::testing::RunInChild(0, GetParam(), [&] {
        try {
            SaveCommand(ctx);
        } catch (...) {
            // Checked before rethrowing, since a save that confirms first and fails afterwards
            // would otherwise end with the same code as a proper refusal.
            if (confirmed()) ::_exit(kConfirmed);
            throw;
        }
        if (confirmed()) ::_exit(kConfirmed);
    });
    EXPECT_EQ(seen, 1);  // refused as a write failure, for the reporter
    EXPECT_EQ(ReadBytes("TXT/layout.txt"), before);
}

// Bool() yields false and true. The value goes to RunInChild, where true stands for the ordinary
// user and false for the user running the tests.
INSTANTIATE_TEST_SUITE_P(Users, ReadOnlySaveTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OrdinaryUser" : "EditorsOwnUser"; });

} // namespace
} // namespace qv::commands::testing
