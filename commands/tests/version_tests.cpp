// The version history seen from the editor: restoring a version of the
// menu, its undo and redo, the pictures of TP, and the dialog's pages.
#include "canvas/document/page_records.h"
#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/edit_history.h"
#include "commands/tests/command_fixture.h"
#include "commands/version_commands.h"
#include "platform/desktop/chosen_file.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <map>

namespace qv::commands::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::optional<std::string>>;

// The bounds are the same in every call, so two of these records differ just in page number and
// picture name.
std::string Dish(int pageNo, std::string_view picture) {
    return records::OrderingPictureRecord("V", "01", pageNo, {100, 161, 200, 150}, picture, false);
}

class VersionTest : public CommandTest {
protected:
    VersionTest() {
        // The store reads its time through this lambda, so a version's moment moves on just when a
        // test calls Minutes.
        store = std::make_shared<versions::VersionStore>(root, [this] { return now; });
        state.workspace.SetKeeper(store);
        // These files come straight from the fixture and make no version: the picture intake test
        // below counts one version in all, the one its own Commit causes.
        WriteLines("TXT/layout.txt", {Dish(1, "01001.png"), Dish(2, "01002.png")});
        MakePicture("TP/01001.png", 40, 30, Qt::red);
        MakePicture("TP/01002.png", 40, 30, Qt::blue);
        MakePicture("TP/unused.png", 20, 20, Qt::green);
    }

    // Built afresh at each call, because the page it names is the one shown at that moment; after
    // a page step an older context would still name the page before.
    NavigationContext Nav() {
        return NavigationContext{CommandContext{state, host, prompt, ShownPage(*pageControl), &history}, host,
                                 *pageControl};
    }
    // Moves the store's clock on, so that the next write begins a version of its own. Without a
    // gap writes share one: in the first test the removed picture and the page step after it, made
    // at the same minute, count as one version.
    void Minutes(int m) { now += std::chrono::minutes(m); }

    // Every file of TXT and TP with its bytes.
    Files Contents() const {
        // Compared as whole maps, so a file too many, a file missing or a single changed byte
        // makes two results unequal.
        Files out;
        for (const char* folder : {"TXT", "TP"})
            for (const auto& e : fs::directory_iterator(root / folder))
                out[std::string(folder) + "/" + e.path().filename().string()] = TryReadFile(e.path());
        return out;
    }
    // The shown page's one dish picture goes, then a page step writes it.
    void DeleteShownDishAndStep(bool next) {
        // The page step is what writes the record file, and that write makes the store keep the
        // earlier bytes. The test must therefore have exactly one dish on the shown page when it
        // calls this.
        TMS* page = ShownPage(*pageControl);
        ASSERT_EQ(page->Pictures.Live().size(), 1u);
        auto ctx = Nav();
        RemovePicture(ctx, page->Pictures.Live().front());
        if (next) NextPageCommand(ctx);
        else PreviousPageCommand(ctx);
    }
    size_t ShownPictures() const { return ShownPage(*pageControl)->Pictures.Live().size(); }

    // A fixed start instead of the real clock, so a run does not depend on when it is made.
    std::chrono::system_clock::time_point now{std::chrono::minutes(28'000'000)};
    std::shared_ptr<versions::VersionStore> store;
    EditHistory history;
};

TEST_F(VersionTest, RestoringAVersionPutsBackEveryFileAndItsUndoAndRedoTurnThemAgain) {
    EnterOrdering(0);
    const Files start = Contents();
    DeleteShownDishAndStep(true);  // page 1 written, page 2 shown
    Minutes(2);
    RemoveWorkspaceFile(state.workspace, Path("TP/unused.png"));
    DeleteShownDishAndStep(false);  // page 2 written, page 1 shown
    const Files today = Contents();
    // Without a real difference here the comparisons after the restore would hold even if it did
    // nothing.
    ASSERT_NE(today, start);
    const std::vector<versions::Version> versions = store->Versions();
    // Newest first: front holds the unused picture and the layout from before page 2 was written,
    // back the layout from before page 1 was written. Restoring back must therefore also return
    // the picture that went two minutes later.
    ASSERT_EQ(versions.size(), 2u);

    Minutes(10);
    auto ctx = Nav();
    RestoreVersion(ctx, versions.back().id);
    EXPECT_EQ(Contents(), start);
    EXPECT_EQ(ShownPictures(), 1u);  // the shown page built anew
    // The restore overwrites files like any other write, so what stood before it is kept as a
    // third version.
    EXPECT_EQ(store->Versions().size(), 3u);
    EXPECT_TRUE(host.failures.empty());

    ASSERT_TRUE(history.CanUndo());
    history.Undo();
    EXPECT_EQ(Contents(), today);
    // Page 1 is shown, and today's files have no dish on it; the widgets must follow the files at
    // undo and redo alike.
    EXPECT_EQ(ShownPictures(), 0u);
    history.Redo();
    EXPECT_EQ(Contents(), start);
    EXPECT_EQ(ShownPictures(), 1u);
    EXPECT_TRUE(host.failures.empty());
}

TEST_F(VersionTest, TheShownPageIsWrittenBeforeTheRestoreAndTheRestoreKeepsItsBytes) {
    TMS* page = EnterOrdering(0);
    const Files start = Contents();
    TA* dish = page->Pictures.Live().front();
    dish->SetBounds(QRect(300, 200, 200, 150));
    // This first save makes the version that holds the starting bytes, which the test restores
    // further down.
    SavePage(page);
    const versions::VersionId first = store->Versions().front().id;
    Minutes(2);
    dish->SetBounds(QRect(400, 300, 200, 150));  // not written yet
    // The expected bytes are worked out before the restore, from the file on disk and the moved
    // widget; afterwards neither of them holds the edit any more.
    const std::string edited = WritePage(ReadBytes("TXT/layout.txt"), PageOf(*page, EditorMode::Ordering));
    auto ctx = Nav();
    RestoreVersion(ctx, first);
    EXPECT_EQ(Contents(), start);
    // The edit was written before the restore, whose own version holds it.
    EXPECT_EQ(store->FileAt(store->Versions().front().id, "TXT/layout.txt"), std::optional(std::optional(edited)));
}

TEST_F(VersionTest, AnUndoOfARestoreStopsWhenAFileChangedSince) {
    EnterOrdering(0);
    DeleteShownDishAndStep(true);
    Minutes(2);
    auto ctx = Nav();
    RestoreVersion(ctx, store->Versions().back().id);
    // Changes the file behind the undo step's back, so it no longer holds what the restore left
    // there.
    WriteBytes("TXT/layout.txt", "somebody else's\r\n");
    history.Undo();
    EXPECT_EQ(ReadBytes("TXT/layout.txt"), "somebody else's\r\n");
    // The refusal reaches the user through the host as one failure; it does not leave the undo as
    // an exception.
    EXPECT_EQ(host.failures.size(), 1u);
}

TEST_F(VersionTest, APictureReplacedThroughTheIntakeIsKept) {
    const std::string old = ReadBytes("TP/01001.png");
    fs::create_directories(root / "new");
    MakePicture("new/01001.png", 50, 40, Qt::yellow);
    // The answer is queued before Prepare, which asks the question; Commit then writes the
    // picture.
    prompt.answers.push_back(Prompt::Answer::Yes);  // replace the one in TP
    std::optional<PictureIntoTp> intake;
    ASSERT_EQ(PictureIntoTp::Prepare(state.workspace, prompt, QPath("new/01001.png"), QStringLiteral("01001.png"),
                                     QStringLiteral("replace?"), {},
                                     intake),
              PictureIntoTp::Outcome::Ready);
    intake->Commit();
    ASSERT_NE(ReadBytes("TP/01001.png"), old);
    ASSERT_EQ(store->Versions().size(), 1u);
    // The whole map is compared: layout.txt was not touched, so the version must not list it.
    EXPECT_EQ(store->FilesAt(store->Versions().front().id), (Files{{"TP/01001.png", old}}));
}

// An undo that takes a dropped picture out of TP again keeps it in the
// history, as any other removal of a picture does.
TEST_F(VersionTest, APictureAnUndoTakesOutOfTpIsKept) {
    EnterOrdering(0);
    fs::create_directories(root / "new");
    MakePicture("new/drop.png", 30, 30, Qt::cyan);
    auto ctx = Nav();
    ASSERT_EQ(DropPictureFiles(ctx, {QString::fromStdString((root / "new/drop.png").string())}, QPoint(500, 320)), 1);
    const std::optional<std::string> copied = TryReadFile(root / "TP/drop.png");
    // An empty value must stop the test here, since it would also equal a version's entry for a
    // file that did not exist.
    ASSERT_TRUE(copied);
    // Sets the removal by the undo apart from the drop, so the newest version is the one the undo
    // made.
    Minutes(2);
    history.Undo();
    ASSERT_FALSE(fs::exists(root / "TP/drop.png"));
    ASSERT_FALSE(store->Versions().empty());
    EXPECT_EQ(store->FilesAt(store->Versions().front().id).at("TP/drop.png"), copied);
}

// The dialog draws a version's page as the canvas showed it then, and
// today's as it shows it now.
TEST_F(VersionTest, TheDialogShowsTheVersionsPageAsTheCanvasShowedItThen) {
    TMS* page = EnterOrdering(0);
    // Takes the same 1024 by 768 area below the band that the renderer draws, with nothing
    // selected, so the images can be compared pixel by pixel.
    const auto grab = [&] {
        ClearSelection(state, host);
        page->resize(1024, TMS::kBand + 768);
        return page->grab(QRect(0, TMS::kBand, 1024, 768)).toImage();
    };
    const QImage before = grab();
    auto ctx = Nav();
    RemovePicture(ctx, page->Pictures.Live().front());
    // Writes the page without its dish, and so makes the one version the dialog will list, with
    // the dish still in it.
    SavePage(page);
    const QImage after = grab();
    ASSERT_NE(before, after);

    // The dialog is not run: its constructor selects row 0, which already fills the page list and
    // both pictures.
    VersionsDialog dialog(*store, state.workspace, prompt);
    ASSERT_EQ(dialog.List->count(), 1);
    EXPECT_FALSE(dialog.List->item(0)->icon().isNull());
    ASSERT_EQ(dialog.Pages->count(), 1);
    EXPECT_TRUE(dialog.Pages->itemText(0).contains(QStringLiteral("第1页")));
    const Location at = OrderingPageAt("01", 1);
    const versions::VersionId id = store->Versions().front().id;
    EXPECT_EQ(VersionPageRenderer(state.workspace, store->FilesAt(id)).Render(at, prompt), before);
    // An empty file map stands for the workspace as it is today.
    EXPECT_EQ(VersionPageRenderer(state.workspace, {}).Render(at, prompt), after);
    EXPECT_FALSE(dialog.Then->pixmap().isNull());
    EXPECT_FALSE(dialog.Now->pixmap().isNull());
    dialog.RestoreButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Chosen(), std::optional(id));
}

// One row of the table: the text of a record file on both sides and the pages expected to differ,
// in the order ChangedPages gives them.
struct PageChange {
    std::string name;
    std::string file;
    std::vector<std::string> before, after;
    std::vector<Location> changed;
};
// Lets a failing row be printed by its name instead of the raw bytes of its fields.
std::ostream& operator<<(std::ostream& os, const PageChange& c) { return os << c.name; }

class ChangedPagesTable : public ::testing::TestWithParam<PageChange> {};

TEST_P(ChangedPagesTable, ListsThePagesWhoseRecordsDiffer) {
    const PageChange& c = GetParam();
    // Vectors are compared, so the order of the pages counts as well as which they are.
    EXPECT_EQ(ChangedPages(c.file, JoinLinesCrlf(c.before), JoinLinesCrlf(c.after)), c.changed);
}

const records::Bounds kAt{10, 71, 100, 80};
// Differs from kAt in the left edge alone, the smallest move a row needs.
const records::Bounds kMoved{20, 71, 100, 80};
// Stands unchanged on both sides of HomePictureMoved, where level 00002 must stay out of the
// result; in HomeLevelGone it is the record that disappears.
const std::string kLevel2 = records::HomeElementRecord("T", "00002", "00003", "00001", kAt, "b.png");

// The rows cover a page changed, gone, added and untouched, a record that belongs to no single
// page, and a file that holds no pages at all.
INSTANTIATE_TEST_SUITE_P(
    Records, ChangedPagesTable,
    ::testing::Values(
        PageChange{"HomePictureMoved", "process.txt",
                   {records::HomeElementRecord("T", "00001", "00002", "00000", kAt, "a.png"), kLevel2},
                   {records::HomeElementRecord("T", "00001", "00002", "00000", kMoved, "a.png"), kLevel2},
                   {HomeLevelAt("00001")}},
        PageChange{"HomeLevelGone", "process.txt", {kLevel2}, {}, {HomeLevelAt("00002")}},
        PageChange{"OrderingPageAdded", "layout.txt", {Dish(1, "a.png")}, {Dish(1, "a.png"), Dish(2, "b.png")},
                   {OrderingPageAt("01", 2)}},
        PageChange{"NothingChanged", "layout.txt", {Dish(1, "a.png")}, {Dish(1, "a.png")}, {}},
        // A common picture stands on every page of its mode.
        PageChange{"CommonPictureChanged", "layout.txt",
                   {Dish(1, "a.png"), Dish(2, "b.png"), records::OrderingCommonRecord(kAt, "hsy.png", false)},
                   {Dish(1, "a.png"), Dish(2, "b.png"), records::OrderingCommonRecord(kMoved, "hsy.png", false)},
                   {OrderingPageAt("01", 1), OrderingPageAt("01", 2)}},
        PageChange{"NotARecordFile", "video.txt", {"a"}, {"b"}, {}}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace qv::commands::testing
