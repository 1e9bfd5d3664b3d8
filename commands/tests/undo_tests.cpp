// Undo and redo: every step of editing taken, undone and redone, with the
// record files compared byte for byte (also as the page's save would write
// them), nudges merging, steps taken back across page steps, categories,
// modes and saves, and the ends of the history.
#include "commands/tests/command_fixture.h"
#include "canvas/selection.h"

#include "canvas/nudge.h"
#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/Unit8.h"
#include "commands/edit_history.h"
#include "commands/navigation_commands.h"
#include "platform/desktop/chosen_file.h"
#include "records/record_grammar.h"

#include <QButtonGroup>
#include <QRadioButton>

#include <functional>
#include <map>
#include <initializer_list>

namespace qv::commands::testing {
namespace {

using records::Bounds;

std::string Picture(std::string_view kind, int page, Bounds b, std::string_view name, bool noThumb = false) {
    return records::OrderingPictureRecord(kind, "01", page, b, name, noThumb);
}

// Category 01: page 1 with a dish picture, a plain picture and a table;
// page 2 with a background; page 3 with none; another category's page.
const std::vector<std::string> kOrderingRecords = {
    Picture("V", 1, {10, 100, 300, 180}, "01001.png"),
    Picture("V", 1, {400, 100, 300, 180}, "hsy.png"),
    records::OrderingTableRecord("01", 1, {10, 400, 300, 300}, "0100101002"),
    records::OrderingBackgroundRecord("01", 2, "old.jpg"),
    records::OrderingBackgroundRecord("02", 1, "other.jpg"),
};

// The root level with two pictures; the first opens level 30000, which
// opens 31000; a level of another branch stays.
const std::vector<std::string> kHomeRecords = {
    records::HomeBackgroundRecord("00001", "bg.jpg"),
    "T0000130000" "00000" "10  10  100 100 hsy.png",
    "T0000140000" "00000" "300 10  100 100 syj.png",
    "B3000030000" "00000" "0000111122223333syj.png",
    "T3000031000" "00001" "0   0   100 100 hsy.png",
    "T3100031100" "30000" "0   0   100 100 hsy.png",
    "T4000041000" "00001" "0   0   100 100 syj.png",
};

class UndoTest : public CommandTest {
public:
    using CommandTest::Path;
    using CommandTest::state;

    UndoTest() {
        MakePicture("TP/01001.png");
        MakePicture("TP/01002.png", 50, 50, Qt::green);
        MakePicture("TP/bg.jpg", 80, 60, Qt::darkGreen);
        MakePicture("TP/old.jpg");
        MakePicture("TP/other.jpg");
        MakePicture("TP/plain.png", 40, 40, Qt::yellow);
    }

    TMS* Ordering(int pageNo = 1) {
        WriteLines("TXT/layout.txt", kOrderingRecords);
        TMS* page = EnterOrdering(0);
        if (pageNo != 1) {
            // Built as a page step builds the next page.
            ClearPage(*page);
            page->Frame.at.pageNo = pageNo;
            BuildOrderingPage(*page);
        }
        page->PageCount = 3;
        return page;
    }
    TMS* Home() {
        WriteLines("TXT/process.txt", kHomeRecords);
        return EnterHome();
    }

    void ChooseScope(TForm8& dialog, int scope) {
        prompt.dialogs.push_back([&dialog, scope](QDialog&) {
            dialog.RadioGroup1Items->button(scope)->setChecked(true);
            dialog.Button1Click();
            return dialog.result();
        });
    }

    TA* PictureNamed(TMS* page, const std::string& name) {
        for (TA* e : page->Pictures.Live())
            if (e->PicturePath.filename() == name) return e;
        return nullptr;
    }

    // Copies the element as the operator would (clicked, then Ctrl+C) and
    // pastes it onto its page; only the paste is a step.
    void CopyAndPaste(CommandContext& ctx, CanvasElement* e) {
        ASSERT_NE(e, nullptr);
        e->Select();
        ASSERT_TRUE(CanCopy(ctx));
        CopyCommand(ctx, clipboard);
        ASSERT_TRUE(PasteCommand(ctx, clipboard));
    }

    // Picture files from a folder outside the workspace, as a file manager
    // drops them.
    QStringList Dropped(std::initializer_list<const char*> names) {
        QStringList files;
        for (const char* name : names) {
            const std::string file = std::string("photos/") + name;
            MakePicture(file, 64, 48, Qt::magenta);
            files << QPath(file);
        }
        return files;
    }

    EditHistory history;
    TForm8 usage;
    ElementClipboard clipboard;

protected:
    CommandContext HCtx(TMS* page) {
        CommandContext ctx = Ctx(page);
        ctx.history = &history;
        return ctx;
    }

    // The bytes the page's save would leave in the record file now; the
    // file itself is left as it stands.
    std::string SavedBytes(TMS* page) {
        const std::string file = "TXT/" + state.CurrentRecordFile;
        const std::string before = ReadBytes(file);
        EXPECT_TRUE(state.CurrentRecordFile == "layout.txt" ? SaveOrderingPage(page) : SaveHomeLevel(page));
        const std::string saved = ReadBytes(file);
        WriteBytes(file, before);
        return saved;
    }

    struct Bytes {
        std::string file, saved;
        friend bool operator==(const Bytes&, const Bytes&) = default;
    };
    Bytes Now(TMS* page) { return {ReadBytes("TXT/" + state.CurrentRecordFile), SavedBytes(page)}; }

};

// ---- One step each: taken, undone, redone -------------------------------------

// The page a step is taken on.
enum class Shown { OrderingFirstPage, OrderingSecondPage, HomeRoot };

struct StepCase {
    const char* name;
    Shown shown;
    std::function<void(UndoTest&, TMS*, CommandContext&)> take;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class UndoStepTest : public UndoTest, public ::testing::WithParamInterface<StepCase> {};

void Select(TA* e) {
    ASSERT_NE(e, nullptr);
    e->Select();
}

TEST_P(UndoStepTest, UndoPutsBackTheBytesAndRedoTakesTheStepAgain) {
    TMS* page = GetParam().shown == Shown::HomeRoot             ? Home()
                : GetParam().shown == Shown::OrderingSecondPage ? Ordering(2)
                                                                : Ordering();
    CommandContext ctx = HCtx(page);
    const Bytes before = Now(page);
    GetParam().take(*this, page, ctx);
    const Bytes after = Now(page);
    ASSERT_NE(after, before) << "the step changes nothing";
    ASSERT_EQ(history.Stack().count(), 1);
    ASSERT_TRUE(host.failures.empty());

    for (int round = 0; round < 2; ++round) {
        history.Undo();
        EXPECT_EQ(Now(page).file, before.file);
        EXPECT_EQ(Now(page).saved, before.saved);
        EXPECT_TRUE(history.CanRedo());
        history.Redo();
        EXPECT_EQ(Now(page).file, after.file);
        EXPECT_EQ(Now(page).saved, after.saved);
    }
    EXPECT_TRUE(host.failures.empty());
}

const StepCase kSteps[] = {
    {"OrderingAddPlainPicture", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_TRUE(AddImage(ctx, PictureChoice{.path = t.Path("TP/plain.png").string()}));
     }},
    {"OrderingAddDishPicture", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_TRUE(AddImage(ctx, PictureChoice{.use = PictureChoice::Use::Dish,
                                                 .path = t.Path("TP/01002.png").string(),
                                                 .code = "01002",
                                                 .showThumb = false}));
     }},
    {"OrderingAddTable", Shown::OrderingFirstPage,
     [](UndoTest&, TMS*, CommandContext& ctx) { ASSERT_TRUE(AddTable(ctx, {"01003", "01004"}, 2, 1, 0)); }},
    {"OrderingDeleteDishPicture", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "01001.png"));
         DeletePictureCommand(ctx);
     }},
    {"OrderingDeleteTable", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         t.state.SelectedTable = page->Tables.Live().at(0);
         t.state.SelectedKind = SelectionKind::Table;
         DeleteTableCommand(ctx);
     }},
    {"OrderingThumbnailSwitch", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "01001.png"));
         ThumbnailCommand(ctx);
     }},
    {"OrderingBackgroundOfThisPage", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "hsy.png"));
         t.ChooseScope(t.usage, 0);
         SetBackgroundCommand(ctx, t.usage);
     }},
    {"OrderingBackgroundOfTheCategory", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "hsy.png"));
         t.ChooseScope(t.usage, 1);
         SetBackgroundCommand(ctx, t.usage);
     }},
    {"OrderingBackgroundOfPagesWithoutOne", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "hsy.png"));
         t.ChooseScope(t.usage, 2);
         SetBackgroundCommand(ctx, t.usage);
     }},
    {"OrderingBackgroundFromAFile", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         SetBackgroundFromFile(ctx, t.Path("TP/bg.jpg").string(), 1);
     }},
    {"OrderingDeleteBackground", Shown::OrderingSecondPage,
     [](UndoTest&, TMS*, CommandContext& ctx) { DeleteBackgroundCommand(ctx); }},
    {"OrderingDeletePlainPicture", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "hsy.png"));
         DeletePictureCommand(ctx);
     }},
    {"OrderingPasteDishPicture", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) { t.CopyAndPaste(ctx, t.PictureNamed(page, "01001.png")); }},
    {"OrderingPastePlainPicture", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) { t.CopyAndPaste(ctx, t.PictureNamed(page, "hsy.png")); }},
    {"OrderingPasteTable", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS* page, CommandContext& ctx) { t.CopyAndPaste(ctx, page->Tables.Live().at(0)); }},
    {"OrderingDropPictureFile", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_EQ(DropPictureFiles(ctx, t.Dropped({"drop.png"}), QPoint(500, 320)), 1);
     }},
    {"OrderingDropDishPictureFile", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_EQ(DropPictureFiles(ctx, t.Dropped({"01005.png"}), QPoint(500, 320)), 1);
     }},
    {"OrderingDropTwoFilesInOneStep", Shown::OrderingFirstPage,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_EQ(DropPictureFiles(ctx, t.Dropped({"drop.png", "01006.png"}), QPoint(500, 320)), 2);
     }},
    {"HomeAddPicture", Shown::HomeRoot,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_TRUE(AddImage(ctx, PictureChoice{.path = t.Path("TP/plain.png").string()}));
     }},
    {"HomeAddAdministrator", Shown::HomeRoot, [](UndoTest&, TMS*, CommandContext& ctx) { AddAdminCommand(ctx); }},
    {"HomeDeletePictureWithItsLevels", Shown::HomeRoot,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "hsy.png"));
         DeletePictureCommand(ctx);
     }},
    {"HomeBackgroundFromAPictureWithItsLevels", Shown::HomeRoot,
     [](UndoTest& t, TMS* page, CommandContext& ctx) {
         Select(t.PictureNamed(page, "hsy.png"));
         t.ChooseScope(t.usage, 0);
         SetBackgroundCommand(ctx, t.usage);
     }},
    {"HomeDeleteBackground", Shown::HomeRoot,
     [](UndoTest&, TMS*, CommandContext& ctx) { DeleteBackgroundCommand(ctx); }},
    {"HomePastePicture", Shown::HomeRoot,
     [](UndoTest& t, TMS* page, CommandContext& ctx) { t.CopyAndPaste(ctx, t.PictureNamed(page, "hsy.png")); }},
    {"HomeDropPictureFile", Shown::HomeRoot,
     [](UndoTest& t, TMS*, CommandContext& ctx) {
         ASSERT_EQ(DropPictureFiles(ctx, t.Dropped({"drop.png"}), QPoint(500, 320)), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Steps, UndoStepTest, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// ---- Pictures a step brings into TP ------------------------------------------------

// The roads by which an add brings a picture into TP; an undo leaves TP as it
// was before the step (a copy the step made is gone, a file that was there
// keeps its bytes), a redo as the step left it.
class UndoTpTest;
struct TpCase {
    const char* name;
    std::function<void(UndoTpTest&, CommandContext&)> take;
};
void PrintTo(const TpCase& c, std::ostream* os) { *os << c.name; }

class UndoTpTest : public UndoTest, public ::testing::WithParamInterface<TpCase> {
public:
    using CommandTest::Exists;
    using CommandTest::MakePicture;
    using CommandTest::prompt;

    // A dish picture as the edit dialog's dish tab adds it.
    void AddDish(CommandContext& ctx, const std::string& code, const char* source) {
        std::optional<PictureIntoTp> intake;
        ASSERT_TRUE(PrepareDishPicture(state, prompt, code, QPath(source), intake));
        ASSERT_TRUE(intake);
        const PictureChoice choice{.use = PictureChoice::Use::Dish, .path = QPath(source).toStdString(), .code = code};
        ASSERT_TRUE(AddImageIntoTp(ctx, choice, *intake));
    }
    // Every file of TP with its size and a hash of its bytes.
    std::map<std::string, std::pair<size_t, size_t>> Tp() const {
        std::map<std::string, std::pair<size_t, size_t>> files;
        for (const auto& e : std::filesystem::directory_iterator(Path("TP"))) {
            const std::string bytes = ReadBytes("TP/" + e.path().filename().string());
            files[e.path().filename().string()] = {bytes.size(), std::hash<std::string>{}(bytes)};
        }
        return files;
    }
};

TEST_P(UndoTpTest, UndoTakesBackOnlyWhatTheStepBroughtIntoTp) {
    TMS* page = Ordering();
    CommandContext ctx = HCtx(page);
    MakePicture("photos/01007.png", 64, 48, Qt::magenta);
    MakePicture("photos/new.png", 30, 30, Qt::cyan);
    // A dish with pictures in two formats: the new one replaces both.
    MakePicture("TP/01003.jpg");
    MakePicture("TP/01003.png", 20, 20, Qt::blue);
    const auto before = Tp();
    GetParam().take(*this, ctx);
    const auto after = Tp();
    ASSERT_EQ(history.Stack().count(), 1);
    ASSERT_TRUE(host.failures.empty());

    for (int round = 0; round < 2; ++round) {
        history.Undo();
        EXPECT_EQ(Tp(), before);
        history.Redo();
        EXPECT_EQ(Tp(), after);
    }
    EXPECT_TRUE(host.failures.empty());
}

const TpCase kTpCases[] = {
    {"DishPictureCopiedIn", [](UndoTpTest& t, CommandContext& ctx) {
         t.AddDish(ctx, "01007", "photos/01007.png");
         EXPECT_TRUE(t.Exists("TP/01007.png"));
     }},
    {"DishPictureAlreadyInTp", [](UndoTpTest& t, CommandContext& ctx) {
         t.AddDish(ctx, "01002", "TP/01002.png");
     }},
    {"DishPictureReplaced", [](UndoTpTest& t, CommandContext& ctx) {
         t.prompt.answers.push_back(Prompt::Answer::Yes);
         t.AddDish(ctx, "01001", "photos/new.png");
     }},
    {"DishPictureReplacedInAnotherFormat", [](UndoTpTest& t, CommandContext& ctx) {
         t.prompt.answers.push_back(Prompt::Answer::Yes);
         t.AddDish(ctx, "01003", "photos/new.png");
     }},
    {"PlainPictureDropped", [](UndoTpTest& t, CommandContext& ctx) {
         ASSERT_EQ(DropPictureFiles(ctx, t.Dropped({"drop.png"}), QPoint(500, 320)), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Roads, UndoTpTest, ::testing::ValuesIn(kTpCases),
                         [](const ::testing::TestParamInfo<TpCase>& info) { return std::string(info.param.name); });

// ---- What an undo puts back beyond the bytes ------------------------------------

TEST_F(UndoTest, UndoingAHomeDeleteBringsThePictureBackWithItsLevelToStepInto) {
    TMS* page = Home();
    CommandContext ctx = HCtx(page);
    TA* element = PictureNamed(page, "hsy.png");
    ASSERT_NE(element, nullptr);
    const QRect bounds = element->Bounds();
    element->Select();
    DeletePictureCommand(ctx);
    ASSERT_EQ(PictureNamed(page, "hsy.png"), nullptr);
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::NextPage));

    history.Undo();
    // The level is built anew from the page as it was, the picture selected.
    TA* back = PictureNamed(page, "hsy.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Bounds(), bounds);
    EXPECT_FALSE(back->isHidden());
    EXPECT_EQ(state.SelectedPicture, back);
    EXPECT_EQ(state.NextScreenId, "30000");
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::NextPage));
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::DeletePicture));
    EXPECT_EQ(ReadLines("TXT/process.txt"), kHomeRecords);
}

TEST_F(UndoTest, UndoingAnAddSwitchesTheElementCommandsOffAndFreesTheSlot) {
    TMS* page = Home();
    CommandContext ctx = HCtx(page);
    const int last = page->Pictures.Last;
    ASSERT_TRUE(AddImage(ctx, PictureChoice{.path = Path("TP/plain.png").string()}));
    QPointer<TA> added = state.SelectedPicture.data();
    history.Undo();
    EXPECT_EQ(page->Pictures.Last, last);
    // The element selected went: nothing is, and the status strip says so.
    EXPECT_EQ(SelectedElement(state), nullptr);
    EXPECT_TRUE(host.pictureName.isEmpty());
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::DeletePicture));
    EXPECT_FALSE(host.IsControlEnabled(CanvasControl::NextPage));
    // The page holds no element that it does not show; a redo makes it again.
    EXPECT_FALSE(added);
    history.Redo();
    EXPECT_EQ(page->Pictures.Last, last + 1);
    ASSERT_NE(PictureNamed(page, "plain.png"), nullptr);
}

TEST_F(UndoTest, UndoingADeleteOfSeveralSelectsThemAllAgain) {
    TMS* page = Ordering();
    CommandContext ctx = HCtx(page);
    TA* dish = PictureNamed(page, "01001.png");
    TA* plain = PictureNamed(page, "hsy.png");
    ASSERT_TRUE(dish && plain);
    SelectElements(state, host, {dish, plain});
    DeleteSelectionCommand(ctx);
    ASSERT_EQ(PictureNamed(page, "01001.png"), nullptr);
    history.Undo();
    // Built anew, in the order picked, the primary last.
    const std::vector<CanvasElement*> selected = SelectedElements(state);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0], PictureNamed(page, "01001.png"));
    EXPECT_EQ(selected[1], PictureNamed(page, "hsy.png"));
    EXPECT_EQ(SelectedElement(state), selected[1]);
}

TEST_F(UndoTest, AStepThatChangesNothingIsNoStep) {
    TMS* page = Ordering();
    CommandContext ctx = HCtx(page);
    state.SelectedPicture = nullptr;
    state.SelectedTable = nullptr;
    DeletePictureCommand(ctx);
    DeleteTableCommand(ctx);
    ThumbnailCommand(ctx);
    EXPECT_EQ(history.Stack().count(), 0);
}

// ---- Moves and nudges ---------------------------------------------------------------

struct MoveCase {
    const char* name;
    bool table;
    QRect to;
};

class UndoMoveTest : public UndoTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(UndoMoveTest, AMoveOrResizeIsOneStep) {
    TMS* page = Ordering();
    CanvasElement* e = GetParam().table ? static_cast<CanvasElement*>(page->Tables.Live().at(0))
                                        : PictureNamed(page, "01001.png");
    ASSERT_NE(e, nullptr);
    const Bytes before = Now(page);
    const QRect from = e->Bounds();
    e->SetBounds(GetParam().to);
    history.PushBoundsChange(*e, from, e->Bounds(), false);
    const Bytes after = Now(page);
    ASSERT_NE(after.saved, before.saved);
    history.Undo();
    EXPECT_EQ(e->Bounds(), from);
    EXPECT_EQ(Now(page), before);
    history.Redo();
    EXPECT_EQ(Now(page), after);
}

INSTANTIATE_TEST_SUITE_P(Moves, UndoMoveTest,
                         ::testing::Values(MoveCase{"PictureMoved", false, QRect(50, 300, 300, 180)},
                                           MoveCase{"PictureSized", false, QRect(10, 100, 420, 260)},
                                           MoveCase{"TableMoved", true, QRect(600, 420, 300, 300)},
                                           MoveCase{"TableSized", true, QRect(10, 400, 200, 150)}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

struct NudgeRun {
    const char* name;
    // Per nudge: which of the two elements (0, 1) and the key; Ctrl moves,
    // Shift sizes.
    std::vector<std::tuple<int, unsigned, unsigned>> nudges;
    int steps;
};

class NudgeMergeTest : public UndoTest, public ::testing::WithParamInterface<NudgeRun> {};

TEST_P(NudgeMergeTest, NudgesOfOneElementInARowAreOneStep) {
    TMS* page = Ordering();
    CommandContext ctx = HCtx(page);
    TA* elements[2] = {PictureNamed(page, "01001.png"), PictureNamed(page, "hsy.png")};
    const QRect start[2] = {elements[0]->Bounds(), elements[1]->Bounds()};
    for (auto [which, modifier, key] : GetParam().nudges) {
        elements[which]->Select();
        NudgeCommand(ctx, modifier, key);
    }
    EXPECT_EQ(history.Stack().count(), GetParam().steps);
    while (history.CanUndo()) history.Undo();
    EXPECT_EQ(elements[0]->Bounds(), start[0]);
    EXPECT_EQ(elements[1]->Bounds(), start[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Nudges, NudgeMergeTest,
    ::testing::Values(
        NudgeRun{"MovesOfOneElement", {{0, kModControl, kKeyRight}, {0, kModControl, kKeyRight}, {0, kModControl, kKeyDown}}, 1},
        NudgeRun{"MovesAndSizesOfOneElement", {{0, kModControl, kKeyLeft}, {0, kModShift, kKeyRight}, {0, kModShift, kKeyDown}}, 1},
        NudgeRun{"AnotherElementBetween", {{0, kModControl, kKeyRight}, {1, kModControl, kKeyRight}, {0, kModControl, kKeyRight}}, 3},
        NudgeRun{"TwoElementsInTurn", {{0, kModControl, kKeyUp}, {0, kModControl, kKeyUp}, {1, kModShift, kKeyDown}, {1, kModShift, kKeyDown}}, 2},
        NudgeRun{"ThereAndBackIsNoStep", {{0, kModControl, kKeyRight}, {0, kModControl, kKeyLeft}}, 0},
        NudgeRun{"NoModifierNoStep", {{0, 0, kKeyRight}}, 0}),
    [](const ::testing::TestParamInfo<NudgeRun>& info) { return std::string(info.param.name); });

TEST_F(UndoTest, ANudgeAfterAnotherStepDoesNotMergeAcrossIt) {
    TMS* page = Ordering();
    CommandContext ctx = HCtx(page);
    TA* e = PictureNamed(page, "01001.png");
    const QRect start = e->Bounds();
    e->Select();
    NudgeCommand(ctx, kModControl, kKeyRight);
    ThumbnailCommand(ctx);
    NudgeCommand(ctx, kModControl, kKeyRight);
    EXPECT_EQ(history.Stack().count(), 3);
    history.Undo();
    EXPECT_EQ(e->Bounds(), start.translated(1, 0));
}

// ---- Across page steps, categories, modes and saves -------------------------------

// A step, then its page left by one road: the undo shows the step's page
// again (the page it was left for is written first), takes the step back
// there, and every record file holds the bytes it held before the step; the
// redo gives every record file the bytes it held once the page was left.
class UndoAcrossTest;
struct LeaveCase {
    const char* name;
    bool home;
    std::function<void(UndoAcrossTest&)> leave;
};
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class UndoAcrossTest : public UndoTest, public ::testing::WithParamInterface<LeaveCase> {
public:
    UndoAcrossTest() {
        host.notices = &state;
        // As the window shows a step's page: a failure is reported.
        history.SetPageShower([this](const StepPlace& place) {
            TMS* shown = nullptr;
            ReportFailures(host, [&] {
                auto nav = Nav();
                shown = ShowLocation(nav, place.at, place.parent, false);
            });
            return shown;
        });
    }
    NavigationContext Nav() { return NavigationContext{HCtx(Shown()), host, *pageControl}; }
    TMS* Shown() const { return ShownPage(*pageControl); }
    CommandContext ShownCtx() { return HCtx(Shown()); }

    // Both modes entered once, so that their default records are seeded
    // before anything is compared; then the mode of the case.
    void Enter(bool home) {
        WriteLines("TXT/layout.txt", kOrderingRecords);
        WriteLines("TXT/process.txt", kHomeRecords);
        for (bool homeNow : {!home, home}) {
            auto nav = Nav();
            ASSERT_TRUE(homeNow ? EnterHomeMode(nav) : EnterOrderingMode(nav));
        }
        if (!home) {
            // Category 01 (the tabs begin with the set meals).
            auto nav = Nav();
            ShowCategory(nav, 1, {});
        }
    }

    // Whether the page shows a picture of that file (home common pictures
    // stand hidden at the root).
    bool Shows(const std::string& name) {
        TA* e = PictureNamed(Shown(), name);
        return e && !e->isHidden();
    }

    std::map<std::string, std::string> Files() const {
        return {{"layout.txt", ReadBytes("TXT/layout.txt")}, {"process.txt", ReadBytes("TXT/process.txt")}};
    }

    void Next() {
        auto nav = Nav();
        NextPageCommand(nav);
    }

    // The dish picture of category 01's first page deleted, then page 2.
    void DeleteDishThenNextPage() {
        Select(PictureNamed(Shown(), "01001.png"));
        CommandContext ctx = ShownCtx();
        DeletePictureCommand(ctx);
        Next();
    }
};

TEST_P(UndoAcrossTest, UndoShowsTheStepsPageAndPutsBackEveryRecordFile) {
    const LeaveCase& c = GetParam();
    Enter(c.home);
    TMS* page = Shown();
    ASSERT_NE(page, nullptr);
    const Location at = LocationOf(*page);
    const auto before = Files();
    const std::string name = c.home ? "hsy.png" : "01001.png";
    Select(PictureNamed(page, name));
    CommandContext ctx = ShownCtx();
    DeletePictureCommand(ctx);
    ASSERT_EQ(history.Stack().count(), 1);
    c.leave(*this);
    const auto after = Files();
    ASSERT_NE(after, before) << "the page was not written";
    ASSERT_TRUE(history.CanUndo());

    for (int round = 0; round < 2; ++round) {
        history.Undo();
        ASSERT_NE(Shown(), nullptr);
        EXPECT_EQ(LocationOf(*Shown()), at);
        EXPECT_EQ(state.CurrentRecordFile, at.RecordFile());
        EXPECT_TRUE(Shows(name));
        EXPECT_EQ(Files(), before);
        ASSERT_TRUE(history.CanRedo());
        history.Redo();
        EXPECT_FALSE(Shows(name));
        EXPECT_EQ(Files(), after);
    }
    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(host.statusLines.isEmpty());
}

const LeaveCase kLeaveCases[] = {
    {"OrderingSave", false, [](UndoAcrossTest& t) {
         CommandContext ctx = t.ShownCtx();
         SaveCommand(ctx);
     }},
    {"OrderingFontChange", false, [](UndoAcrossTest& t) {
         CommandContext ctx = t.ShownCtx();
         UpdateFont(ctx, QStringLiteral("默认"));
     }},
    {"OrderingNextPage", false, [](UndoAcrossTest& t) { t.Next(); }},
    {"OrderingNextPageAndBack", false, [](UndoAcrossTest& t) {
         t.Next();
         auto nav = t.Nav();
         PreviousPageCommand(nav);
     }},
    {"OrderingNextPageThenAnotherCategory", false, [](UndoAcrossTest& t) {
         t.Next();
         auto nav = t.Nav();
         ShowCategory(nav, 2, {});
     }},
    {"OrderingToHomeMode", false, [](UndoAcrossTest& t) {
         auto nav = t.Nav();
         ASSERT_TRUE(EnterHomeMode(nav));
     }},
    {"OrderingModeAgain", false, [](UndoAcrossTest& t) {
         auto nav = t.Nav();
         ASSERT_TRUE(EnterOrderingMode(nav));
     }},
    {"HomeSave", true, [](UndoAcrossTest& t) {
         CommandContext ctx = t.ShownCtx();
         SaveCommand(ctx);
     }},
    {"HomeNextLevel", true, [](UndoAcrossTest& t) {
         Select(t.PictureNamed(t.Shown(), "syj.png"));
         t.Next();
         ASSERT_EQ(t.state.CurrentScreenId, "40000");
     }},
    {"HomeToOrderingMode", true, [](UndoAcrossTest& t) {
         auto nav = t.Nav();
         ASSERT_TRUE(EnterOrderingMode(nav));
     }},
};

// Another program writes the record file while the step's page is not
// shown: the undo leaves the page shown, finds the file changed and ends the
// history; the step's page then shows what the file holds.
TEST_F(UndoAcrossTest, AChangeFromOutsideWhileAnotherPageIsShownEndsTheHistory) {
    Enter(false);
    DeleteDishThenNextPage();
    const std::string theirs = ReadBytes("TXT/layout.txt") + Picture("V", 1, {10, 100, 300, 180}, "01002.png") + "\r\n";
    WriteBytes("TXT/layout.txt", theirs);
    history.Undo();
    EXPECT_EQ(host.statusLines, QStringList{QStringLiteral("记录文件已在编辑器外被修改，撤销记录已清空")});
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown()->Frame.at.pageNo, 1);
    EXPECT_TRUE(Shown()->Built);
    EXPECT_FALSE(Shows("01001.png"));
    EXPECT_TRUE(Shows("01002.png"));
    EXPECT_EQ(ReadBytes("TXT/layout.txt").find(Picture("V", 1, {10, 100, 300, 180}, "01001.png")), std::string::npos);
    EXPECT_TRUE(host.failures.empty());
}

// The page an undo shows again has the page buttons a page step to it gives.
TEST_F(UndoAcrossTest, TheStepsPageShownAgainHasItsPageButtons) {
    Enter(false);
    Next();
    ASSERT_EQ(Shown()->Frame.background, "old.jpg");
    CommandContext ctx = ShownCtx();
    DeleteBackgroundCommand(ctx);
    auto nav = Nav();
    PreviousPageCommand(nav);
    ASSERT_EQ(Shown()->Frame.at.pageNo, 1);
    ASSERT_FALSE(host.IsControlEnabled(CanvasControl::PreviousPage));

    history.Undo();
    ASSERT_EQ(Shown()->Frame.at.pageNo, 2);
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::PreviousPage));
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::NextPage));
    EXPECT_TRUE(host.failures.empty());
}

// The page shown cannot be written on the way to the step's page: the undo
// stops there, reported, and the history stays for another try.
TEST_F(UndoAcrossTest, AnUndoStopsWhereThePageShownCannotBeWritten) {
    Enter(false);
    const auto before = Files();
    DeleteDishThenNextPage();
    const auto after = Files();
    namespace fs = std::filesystem;
    const fs::path layout = Path("TXT/layout.txt");
    fs::permissions(layout, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    history.Undo();
    EXPECT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(Shown()->Frame.at.pageNo, 2);
    EXPECT_EQ(Files(), after);
    ASSERT_TRUE(history.CanUndo());

    fs::permissions(layout, fs::perms::owner_write, fs::perm_options::add);
    history.Undo();
    EXPECT_EQ(Shown()->Frame.at.pageNo, 1);
    EXPECT_TRUE(Shows("01001.png"));
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(host.statusLines.isEmpty());
}

// The category of the step's page is gone from the menu when the editor
// comes back to ordering: the undo cannot show the page, changes nothing and
// the status strip says why; the history stays.
TEST_F(UndoAcrossTest, AnUndoWhosePageIsGoneFromTheMenuSaysSoAndChangesNothing) {
    Enter(false);
    DeleteDishThenNextPage();
    {
        auto nav = Nav();
        ASSERT_TRUE(EnterHomeMode(nav));
    }
    WriteLines("TXT/菜品类别表.txt", {"02" + G("热菜"), "03" + G("主食")});
    {
        auto nav = Nav();
        ASSERT_TRUE(EnterOrderingMode(nav));
    }
    const auto files = Files();
    history.Undo();
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(host.statusLines, QStringList{QStringLiteral("该页所在的类别已不在菜单中")});
    EXPECT_TRUE(history.CanUndo());
    EXPECT_TRUE(host.failures.empty());
}

// Steps on two pages of one record file, each page left after its step:
// undone in turn, each shows its own page, and the file ends with the bytes
// it held before the first; redone, with the bytes it held at the end.
TEST_F(UndoAcrossTest, StepsOnTwoPagesAreTakenBackInTurn) {
    Enter(false);
    const auto before = Files();
    DeleteDishThenNextPage();
    ASSERT_EQ(Shown()->Frame.background, "old.jpg");
    CommandContext second = ShownCtx();
    DeleteBackgroundCommand(second);
    auto nav = Nav();
    ShowCategory(nav, 2, {});
    const auto after = Files();
    ASSERT_EQ(history.Stack().count(), 2);

    history.Undo();
    EXPECT_EQ(Shown()->Frame.at.pageNo, 2);
    EXPECT_EQ(Shown()->Frame.background, "old.jpg");
    history.Undo();
    EXPECT_EQ(Shown()->Frame.at.pageNo, 1);
    EXPECT_TRUE(Shows("01001.png"));
    EXPECT_EQ(Files(), before);
    history.Redo();
    history.Redo();
    EXPECT_EQ(Shown()->Frame.at.pageNo, 2);
    EXPECT_TRUE(Shown()->BackgroundPath.empty());
    EXPECT_EQ(Files(), after);
    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(host.statusLines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Roads, UndoAcrossTest, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// A step that wrote the record file at once, then somebody else writes the
// file: neither its undo nor its redo puts its bytes over theirs; the
// history ends instead, and the operator is told.
struct ChangedOutsideCase {
    const char* name;
    Shown shown;
    bool undoneFirst;  // the change comes between the undo and the redo
};

void PrintTo(const ChangedOutsideCase& c, std::ostream* os) { *os << c.name; }

class ChangedOutsideTest : public UndoTest, public ::testing::WithParamInterface<ChangedOutsideCase> {};

TEST_P(ChangedOutsideTest, AChangeOfTheRecordFileFromOutsideEndsTheHistory) {
    TMS* page = GetParam().shown == Shown::HomeRoot ? Home() : Ordering();
    CommandContext ctx = HCtx(page);
    Select(PictureNamed(page, "hsy.png"));
    if (GetParam().shown == Shown::HomeRoot) {
        DeletePictureCommand(ctx);
    } else {
        ChooseScope(usage, 1);
        SetBackgroundCommand(ctx, usage);
    }
    ASSERT_EQ(history.Stack().count(), 1);
    if (GetParam().undoneFirst) history.Undo();
    const std::string file = "TXT/" + state.CurrentRecordFile;
    const std::string theirs = ReadBytes(file) + "written by another program\r\n";
    WriteBytes(file, theirs);
    if (GetParam().undoneFirst) history.Redo();
    else history.Undo();
    EXPECT_EQ(ReadBytes(file), theirs);
    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(host.statusLines, QStringList{QStringLiteral("记录文件已在编辑器外被修改，撤销记录已清空")});
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

INSTANTIATE_TEST_SUITE_P(Roads, ChangedOutsideTest,
                         ::testing::Values(ChangedOutsideCase{"HomeDeleteUndone", Shown::HomeRoot, false},
                                           ChangedOutsideCase{"HomeDeleteRedone", Shown::HomeRoot, true},
                                           ChangedOutsideCase{"CategoryBackgroundUndone", Shown::OrderingFirstPage, false},
                                           ChangedOutsideCase{"CategoryBackgroundRedone", Shown::OrderingFirstPage, true}),
                         [](const ::testing::TestParamInfo<ChangedOutsideCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(UndoTest, AnUndoThatCannotReachTheRecordFileEndsTheHistory) {
    TMS* page = Home();
    CommandContext ctx = HCtx(page);
    PictureNamed(page, "hsy.png")->Select();
    DeletePictureCommand(ctx);
    // The TXT folder replaced by a file: the record file cannot be written.
    std::filesystem::rename(Path("TXT"), Path("TXT.moved"));
    WriteBytes("TXT", "");
    history.Undo();
    // The file no longer holds what the history wrote: it is left alone.
    EXPECT_EQ(host.statusLines.size(), 1);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
}

} // namespace
} // namespace qv::commands::testing
