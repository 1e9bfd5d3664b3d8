// The menu check's lines opened and its repairs taken, undone and redone;
// the dialog's progress and cancel.
#include "canvas/captions.h"
#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/edit_history.h"
#include "commands/menu_check_dialog.h"
#include "commands/navigation_commands.h"
#include "commands/tests/command_fixture.h"
#include "records/record_grammar.h"
#include "versions/version_store.h"

#include <QImageReader>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace qv::commands::testing {
namespace {

namespace fs = std::filesystem;
using menucheck::Finding;
using menucheck::Problem;
using records::Bounds;

// Gives a picture record for category 01, on page 1 unless told otherwise. Cases use it both to
// write layout.txt and to state the text they expect, so the two are compared in the same format.
std::string V(const std::string& name, Bounds b, int page = 1) {
    return records::OrderingPictureRecord("V", "01", page, b, name, false);
}

// Everything is public because the make and expect functions of RepairCase are free lambdas that
// work on the fixture through a reference.
class MenuRepairTest : public CommandTest {
public:
    using CommandTest::MakePicture;
    using CommandTest::WriteLines;
    using CommandTest::QPath;

    // The keeper is given to the workspace before a test body runs, so that what a repair removes
    // can be looked up in the same store afterwards.
    MenuRepairTest() : keeper(std::make_shared<versions::VersionStore>(root)) {
        host.notices = &state;
        state.workspace.SetKeeper(keeper);
    }

    // The context holds the page shown at the moment of the call. After a mode entry or an opened
    // line it would still name the earlier page, so the tests take a fresh one for each command
    // that may follow a page change.
    NavigationContext Nav() {
        CommandContext c = Ctx(BuiltShown());
        c.history = &history;
        return NavigationContext{c, host, *pageControl};
    }
    // Null both when no page is shown and when the page shown was never built; callers that need a
    // page check for it first.
    TMS* BuiltShown() const {
        TMS* p = ShownPage(*pageControl);
        return p && p->Built ? p : nullptr;
    }

    std::vector<Finding> Check() {
        return menucheck::CheckMenu(state.workspace, QtMenuCheckProbe(DefaultCaptionFont())).findings;
    }
    // The first match wins, and an empty subject matches whatever the finding is about. The
    // finding is copied out because the vector from Check ends with the loop.
    std::optional<Finding> FindingOf(Problem problem, const std::string& subject = {}) {
        for (const Finding& f : Check())
            if (f.problem == problem && (subject.empty() || f.subject == subject)) return f;
        return std::nullopt;
    }

    // Every file of the workspace with its bytes, and the bytes the shown
    // page's save would leave in its record file (the file kept as it is).
    using Files = std::map<std::string, std::string>;
    // Two snapshots are equal only when the same files exist with the same bytes. The "saved"
    // entry is there only while a built page is shown, so gaining or losing that page counts as a
    // difference too.
    Files Now() {
        Files files;
        // The history's own files under log are left out: every save adds to them.
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            // generic_string writes forward slashes on every platform, which the "log/" test and
            // the lookups such as "TP/stray.png" depend on.
            const std::string name = fs::relative(e.path(), root).generic_string();
            if (e.is_regular_file() && !name.starts_with("log/")) files[name] = ReadBytes(name);
        }
        // An edit on the page is not in its file until a save, so the page is really saved, the
        // result read, and the old bytes put back. This comes after the loop above, which must
        // read the file as it stood.
        if (TMS* page = BuiltShown()) {
            const std::string file = "TXT/" + state.CurrentRecordFile;
            const std::string before = ReadBytes(file);
            SavePage(page);
            files["saved"] = ReadBytes(file);
            WriteBytes(file, before);
        }
        return files;
    }

    // Runs the dialog's work as the main window does, failures reported.
    MenuCheckDialog::Runner Runner() {
        // Each run gets its own context, so a repair started from the dialog works on the page
        // shown by then. The lambda keeps a pointer to the fixture, so the dialog must not outlive
        // it; the tests create the dialog as a local.
        return [this](const MenuCheckDialog::Body& body) {
            auto ctx = Nav();
            ReportFailures(host, [&] { body(ctx); });
        };
    }

    EditHistory history;
    std::shared_ptr<versions::VersionStore> keeper;
};

// What a repair is to leave, given the workspace before it and after.
using Expect = std::function<void(MenuRepairTest&, const MenuRepairTest::Files&, const MenuRepairTest::Files&)>;

// One row of the table: make prepares the files before any mode is entered, problem and subject
// pick the finding, and expect compares the snapshots around the repair.
struct RepairCase {
    const char* name;
    std::function<void(MenuRepairTest&)> make;
    Problem problem;
    // Left empty when the problem alone is enough to find the line, as for OffScreen.
    std::string subject;
    Expect expect;
};
void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }

bool HasLineWith(const std::string& bytes, const std::string& text) { return bytes.find(text) != std::string::npos; }

// The bytes with one record line (and its line end) taken out.
std::string Without(std::string bytes, const std::string& line) {
    // Record lines end in CR LF, hence the two extra bytes erased. A line that is not found leaves
    // the bytes unchanged, so callers first assert that it was there; otherwise a repair that did
    // nothing would compare equal.
    const size_t at = bytes.find(line + "\r\n");
    if (at != std::string::npos) bytes.erase(at, line.size() + 2);
    return bytes;
}

const RepairCase kRepairs[] = {
    {"record of a missing picture, its page not shown",
     [](MenuRepairTest& t) { t.WriteLines("TXT/layout.txt", {V("gone.jpg", {10, 100, 200, 200})}); },
     Problem::PictureMissing, "gone.jpg",
     [](MenuRepairTest&, const auto& before, const auto& after) {
         // The ordering mode refuses to start with a picture missing: the
         // record goes from the file itself.
         const std::string line = V("gone.jpg", {10, 100, 200, 200});
         EXPECT_TRUE(HasLineWith(before.at("TXT/layout.txt"), line));
         // The whole file is compared, so the repair may take out this one line and touch nothing
         // else.
         EXPECT_EQ(after.at("TXT/layout.txt"), Without(before.at("TXT/layout.txt"), line));
     }},
    {"background of a missing picture, its page not shown",
     [](MenuRepairTest& t) {
         // The picture record on the same page has its file and must survive; only the background
         // line may go.
         t.WriteLines("TXT/layout.txt", {records::OrderingBackgroundRecord("01", 2, "bg_gone.jpg"),
                                         V("01001.png", {10, 100, 300, 200}, 2)});
         t.MakePicture("TP/01001.png");
     },
     Problem::PictureMissing, "bg_gone.jpg",
     [](MenuRepairTest&, const auto& before, const auto& after) {
         const std::string line = records::OrderingBackgroundRecord("01", 2, "bg_gone.jpg");
         EXPECT_TRUE(HasLineWith(before.at("TXT/layout.txt"), line));
         EXPECT_EQ(after.at("TXT/layout.txt"), Without(before.at("TXT/layout.txt"), line));
     }},
    {"dish picture of a dish gone, on the page shown",
     [](MenuRepairTest& t) {
         t.MakePicture("TP/01099.png");
         t.WriteLines("TXT/layout.txt", {V("01099.png", {10, 100, 300, 200})});
     },
     Problem::DishGone, "01099",
     [](MenuRepairTest&, const auto& before, const auto& after) {
         // This repair is made on the page shown, not in layout.txt, so the evidence is in
         // "saved". Looking that entry up with at() throws if no built page was shown, which fails
         // the test.
         EXPECT_TRUE(HasLineWith(before.at("saved"), "01099.png"));
         EXPECT_FALSE(HasLineWith(after.at("saved"), "01099.png"));
     }},
    {"element past the screen's edge",
     [](MenuRepairTest& t) {
         t.MakePicture("TP/01001.png");
         t.WriteLines("TXT/layout.txt", {V("01001.png", {900, 700, 300, 200})});
     },
     Problem::OffScreen, "",
     [](MenuRepairTest&, const auto&, const auto& after) {
         // The element reached 900 + 300 = 1200 across and 700 + 200 = 900 down. It is moved, not
         // shrunk, until it ends at the screen's edges: 1024 - 300 = 724 and 768 - 200 = 568.
         EXPECT_TRUE(HasLineWith(after.at("saved"), V("01001.png", {724, 568, 300, 200})));
     }},
    {"picture larger than the screen",
     [](MenuRepairTest& t) {
         // The record's own 300 x 200 fits the screen; it is the picture file that is too large.
         // Both sides are halved, 2048 x 1024 to 1024 x 512, so the proportions stay.
         t.MakePicture("TP/big.png", 2048, 1024, Qt::green);
         t.WriteLines("TXT/layout.txt", {V("big.png", {10, 100, 300, 200})});
     },
     Problem::PictureTooLarge, "big.png",
     [](MenuRepairTest& t, const auto&, const auto&) {
         EXPECT_EQ(QImageReader(t.QPath("TP/big.png")).size(), QSize(1024, 512));
     }},
    {"picture nothing uses",
     [](MenuRepairTest& t) { t.MakePicture("TP/stray.png"); },
     Problem::PictureUnused, "stray.png",
     [](MenuRepairTest& t, const auto& before, const auto& after) {
         EXPECT_FALSE(after.contains("TP/stray.png"));
         // The version history holds it as it was.
         const auto versions = t.keeper->Versions();
         // An assertion rather than an expectation, since front() on an empty list is undefined.
         ASSERT_FALSE(versions.empty());
         const auto kept = t.keeper->FilesAt(versions.front().id);
         ASSERT_TRUE(kept.contains("TP/stray.png"));
         EXPECT_EQ(kept.at("TP/stray.png"), before.at("TP/stray.png"));
     }},
};

class RepairTest : public MenuRepairTest, public ::testing::WithParamInterface<RepairCase> {};

// Each case starts in home mode, and opening the finding may move to another page. The snapshot
// before the repair is therefore taken only once the line is open, so that the difference between
// the snapshots is the repair and not the navigation.
TEST_P(RepairTest, IsOneStepThatUndoPutsBackByteForByte) {
    const RepairCase& c = GetParam();
    WriteLines("TXT/process.txt", records::DefaultHomeRecords());
    c.make(*this);
    auto entry = Nav();
    ASSERT_TRUE(EnterHomeMode(entry));
    const std::optional<Finding> f = FindingOf(c.problem, G(c.subject));
    ASSERT_TRUE(f) << "the check does not find it";
    auto open = Nav();
    ShowFinding(open, *f);  // as the operator opens its line first
    history.End();
    const Files before = Now();

    auto ctx = Nav();
    ASSERT_EQ(RepairFinding(ctx, *f), RepairOutcome::Done);
    // The repair must be a single entry on the stack, however many files or elements it touched,
    // so that one undo takes all of it back.
    ASSERT_EQ(history.Stack().count(), 1);
    const Files after = Now();
    // Without this a repair that changed nothing would pass every undo and redo comparison below.
    ASSERT_NE(after, before);
    c.expect(*this, before, after);

    // The second round shows that a redo leaves the history able to undo again with the same
    // bytes, for example by deleting the unused picture once more and restoring it.
    for (int round = 0; round < 2; ++round) {
        history.Undo();
        EXPECT_EQ(Now(), before);
        history.Redo();
        EXPECT_EQ(Now(), after);
    }
    EXPECT_TRUE(host.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(MenuCheck, RepairTest, ::testing::ValuesIn(kRepairs), [](const auto& info) {
    // Test names may hold only letters, digits and underscores: "picture nothing uses" becomes
    // "picture_nothing_uses". The cast keeps isalnum defined for negative char values.
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// ---- Lines opening their pages ----------------------------------------------------

TEST_F(MenuRepairTest, AnOrderingLineOpensItsPageWithTheElementSelected) {
    MakePicture("TP/01001.png");
    // The first element ends at 10 + 300 = 310 and fits; the one on page 3 ends at 900 + 300 =
    // 1200, past 1024. Both show the same file, so the right one can be told only by its page and
    // place.
    WriteLines("TXT/layout.txt", {V("01001.png", {10, 100, 300, 200}), V("01001.png", {900, 100, 300, 200}, 3)});
    const std::optional<Finding> f = FindingOf(Problem::OffScreen);
    ASSERT_TRUE(f);
    auto ctx = Nav();
    CanvasElement* e = ShowFinding(ctx, *f);
    ASSERT_NE(e, nullptr);
    TMS* page = BuiltShown();
    ASSERT_NE(page, nullptr);
    // The test enters no mode itself: opening the line has to enter ordering mode, turn to page 3
    // and select the element.
    EXPECT_EQ(state.Mode(), EditorMode::Ordering);
    EXPECT_EQ(page->Frame.at.category, "01");
    EXPECT_EQ(page->Frame.at.pageNo, 3);
    EXPECT_EQ(host.pageNo, 3);
    EXPECT_EQ(SelectedElement(state), e);
    // Opening a line repairs nothing; the element still stands past the edge.
    EXPECT_EQ(e->Bounds(), QRect(900, 100, 300, 200));
    EXPECT_TRUE(host.failures.empty());
}

TEST_F(MenuRepairTest, AHomeLineOpensItsLevelWithTheElementSelected) {
    std::vector<std::string> lines = records::DefaultHomeRecords();
    for (const char* name : {"a.png", "b.png", "c.png"}) MakePicture(std::string("TP/") + name);
    lines.push_back(records::HomeElementRecord("T", "00001", "00002", "00000", {10, 100, 100, 100}, "a.png"));
    lines.push_back(records::HomeElementRecord("T", "00002", "00003", "00001", {10, 100, 100, 100}, "b.png"));
    // The only one of the three that is off the screen, at 700 + 100 = 800 against a height of
    // 768. It lies on level 00003 below 00002, so the line must open the third level directly,
    // with no clicks through the two above it.
    lines.push_back(records::HomeElementRecord("T", "00003", "00004", "00002", {10, 700, 100, 100}, "c.png"));
    WriteLines("TXT/process.txt", lines);
    const std::optional<Finding> f = FindingOf(Problem::OffScreen);
    ASSERT_TRUE(f);
    auto ctx = Nav();
    CanvasElement* e = ShowFinding(ctx, *f);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(state.CurrentScreenId, "00003");
    EXPECT_EQ(state.ParentScreenId, "00002");
    EXPECT_EQ(BuiltShown()->Frame.at.pageNo, 3);
    EXPECT_EQ(SelectedElement(state), e);
    EXPECT_EQ(e->Bounds(), QRect(10, 700, 100, 100));
    EXPECT_TRUE(host.failures.empty());
}

// ---- The dialog ------------------------------------------------------------------

// A probe whose pictures take until the test lets them go (or the check is
// cancelled), so that the check outlasts the half second before its
// progress shows.
class HeldProbe : public QtMenuCheckProbe {
public:
    explicit HeldProbe(std::atomic<bool>& release) : QtMenuCheckProbe(DefaultCaptionFont()), mRelease(release) {}
    // This must run on another thread than the test's, because the test's thread is the one that
    // sets the flag; hence the atomic.
    menucheck::PictureFacts Picture(const fs::path& path) const override {
        while (!mRelease) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return QtMenuCheckProbe::Picture(path);
    }

private:
    // Only a reference: whoever creates the probe keeps the flag alive for as long as a check may
    // use it.
    std::atomic<bool>& mRelease;
};

TEST_F(MenuRepairTest, ALongCheckShowsItsProgressAndCanBeCancelled) {
    MakePicture("TP/01001.png");
    WriteLines("TXT/layout.txt", {V("01001.png", {900, 100, 300, 200})});
    // Held by the test and by the factory given to the dialog, so the flag lasts as long as probes
    // can be made from it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    MenuCheckDialog dialog(
        state.workspace, Runner(),
        [release] { return std::make_shared<HeldProbe>(*release); });
    dialog.show();
    dialog.StartCheck();
    EXPECT_TRUE(dialog.Checking());
    EXPECT_FALSE(dialog.Progress()->isVisible());
    // qWaitFor keeps handling events, which the dialog needs to show its progress. The 5000 ms is
    // a limit, not a pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Progress()->isVisible(); }, 5000));
    EXPECT_TRUE(dialog.CancelButton()->isVisible());
    // Cancel comes before the release; the other way round the check could finish by itself first.
    // The release is still needed, as it lets a held Picture call return.
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    *release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Checking(); }, 5000));
    EXPECT_TRUE(dialog.WasCancelled());
    EXPECT_FALSE(dialog.Progress()->isVisible());
    EXPECT_FALSE(dialog.CancelButton()->isVisible());
}

TEST_F(MenuRepairTest, AQuickCheckListsItsFindingsAndRepairsALine) {
    WriteLines("TXT/process.txt", records::DefaultHomeRecords());
    MakePicture("TP/01001.png");
    MakePicture("TP/stray.png");
    WriteLines("TXT/layout.txt", {V("01001.png", {10, 100, 300, 200})});
    auto ctx = Nav();
    ASSERT_TRUE(EnterHomeMode(ctx));
    MenuCheckDialog dialog(
        state.workspace, Runner(),
        [] { return std::make_shared<QtMenuCheckProbe>(DefaultCaptionFont()); });
    dialog.show();
    dialog.StartCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Checking(); }, 5000));
    EXPECT_FALSE(dialog.WasCancelled());
    // The same check run without the dialog gives the expected number. It has to run before the
    // repair, while the workspace is still what the dialog saw.
    const size_t count = Check().size();
    ASSERT_EQ(dialog.Findings().size(), count);
    ASSERT_EQ(dialog.List()->count(), static_cast<int>(count));
    // Row i of the list stands for entry i of Findings(), so the index found here serves as the
    // row to select. If none is found it stays -1 and the assertion stops the test.
    int line = -1;
    for (size_t i = 0; i < count; ++i)
        if (dialog.Findings()[i].problem == Problem::PictureUnused) line = static_cast<int>(i);
    ASSERT_GE(line, 0);
    dialog.List()->setCurrentRow(line);
    EXPECT_TRUE(dialog.RepairButton()->isEnabled());
    QTest::mouseClick(dialog.RepairButton(), Qt::LeftButton);
    // Looked at right after the click with no waiting, so the repair must be complete when the
    // click returns.
    EXPECT_FALSE(Exists("TP/stray.png"));
    // A repaired line offers no second repair.
    EXPECT_FALSE(dialog.RepairButton()->isEnabled());
    EXPECT_EQ(history.Stack().count(), 1);
    EXPECT_TRUE(host.failures.empty());
}

// The check sees the shown page as its save would leave it: a repair on the
// page, not yet saved, is gone from the next check.
TEST_F(MenuRepairTest, ARecheckSeesTheShownPagesEditsNotYetSaved) {
    MakePicture("TP/01001.png");
    WriteLines("TXT/layout.txt", {V("01001.png", {900, 100, 300, 200})});
    MenuCheckDialog dialog(state.workspace, Runner(),
                           [] { return std::make_shared<QtMenuCheckProbe>(DefaultCaptionFont()); });
    // Runs a whole check through the dialog and gives the row of the first element off the screen,
    // or -1 if there is none.
    auto offScreen = [&] {
        dialog.StartCheck();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Checking(); }, 5000));
        for (size_t i = 0; i < dialog.Findings().size(); ++i)
            if (dialog.Findings()[i].problem == Problem::OffScreen) return static_cast<int>(i);
        return -1;
    };
    const int line = offScreen();
    ASSERT_GE(line, 0);
    dialog.RepairLine(line);
    // Read after the repair, so that the comparison below is about the second check alone.
    const std::string file = ReadBytes("TXT/layout.txt");
    // No mode was entered before, so it was the repair that opened and built the page it changed.
    ASSERT_NE(BuiltShown(), nullptr);
    EXPECT_EQ(offScreen(), -1);
    EXPECT_EQ(ReadBytes("TXT/layout.txt"), file);  // checked, not saved
    EXPECT_TRUE(host.failures.empty());
}

} // namespace
} // namespace qv::commands::testing
