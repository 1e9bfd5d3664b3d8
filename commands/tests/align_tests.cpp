// Commands of a multi-selection: align, distribute, same size, typed
// figures, the group drag, delete, copy and paste, select-all. Each as a
// table of selection, command and the bounds that follow, with the record
// bytes a save writes then, and an undo that puts the earlier bytes back.
#include "commands/tests/command_fixture.h"

#include "canvas/locks.h"
#include "canvas/nudge.h"
#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/edit_history.h"
#include "records/record_grammar.h"

#include <functional>

namespace qv::commands::testing {
namespace {

using records::Bounds;

// A home level of plain pictures, or an ordering page of plain pictures.
enum class Mode { Home, Ordering };

struct Placed {
    QRect bounds;
    const char* kind = "T";
};

struct MultiCase {
    const char* name;
    Mode mode;
    std::vector<Placed> placed;
    std::vector<int> selected;  // picked in this order; the last is the primary
    std::function<void(CommandContext&)> command;
    std::vector<QRect> expected;  // each element's bounds afterwards, in record order
};

void PrintTo(const MultiCase& c, std::ostream* os) { *os << c.name; }

class MultiCommandTest : public CommandTest, public ::testing::WithParamInterface<MultiCase> {
protected:
    std::string Record(Mode mode, size_t i, const Placed& p, const QRect& b) const {
        const Bounds bounds{b.x(), b.y(), b.width(), b.height()};
        const std::string name = "p" + std::to_string(i) + ".png";
        if (mode == Mode::Home)
            return records::HomeElementRecord(p.kind, "00001", "3000" + std::to_string(i), "00000", bounds, name);
        return records::OrderingPictureRecord(p.kind, "01", 1, bounds, name, false);
    }
    std::vector<std::string> Records(const MultiCase& c, const std::vector<QRect>& bounds) const {
        std::vector<std::string> lines;
        for (size_t i = 0; i < c.placed.size(); ++i) lines.push_back(Record(c.mode, i, c.placed[i], bounds[i]));
        return lines;
    }
    static std::vector<QRect> Placements(const MultiCase& c) {
        std::vector<QRect> out;
        for (const Placed& p : c.placed) out.push_back(p.bounds);
        return out;
    }

    TMS* Enter(const MultiCase& c) {
        for (size_t i = 0; i < c.placed.size(); ++i) MakePicture("TP/p" + std::to_string(i) + ".png");
        if (c.mode == Mode::Home) {
            WriteLines("TXT/process.txt", Records(c, Placements(c)));
            return EnterHome();
        }
        WriteLines("TXT/layout.txt", Records(c, Placements(c)));
        return EnterOrdering(0);
    }

    std::string RecordFile() const { return "TXT/" + state.CurrentRecordFile; }

    // What the page's save writes now; the file is left as it stands.
    std::string SavedBytes(TMS* page) {
        const std::string before = ReadBytes(RecordFile());
        EXPECT_TRUE(state.Mode() == EditorMode::Ordering ? SaveOrderingPage(page) : SaveHomeLevel(page));
        const std::string saved = ReadBytes(RecordFile());
        WriteBytes(RecordFile(), before);
        return saved;
    }

    std::string Joined(const std::vector<std::string>& lines) const {
        std::string out;
        for (const std::string& l : lines) out += l + "\r\n";
        return out;
    }

    void Select(TMS* page, const std::vector<int>& picked) {
        std::vector<CanvasElement*> elements;
        for (int i : picked) elements.push_back(page->Pictures.Live().at(i));
        SelectElements(state, host, elements);
    }

    std::vector<QRect> BoundsNow(TMS* page) {
        std::vector<QRect> out;
        for (TA* e : page->Pictures.Live()) out.push_back(e->Bounds());
        return out;
    }

    EditHistory history;
};

TEST_P(MultiCommandTest, MovesAsOneStepAndUndoes) {
    const MultiCase& c = GetParam();
    TMS* page = Enter(c);
    ASSERT_EQ(page->Pictures.Live().size(), c.placed.size());
    CommandContext ctx = Ctx(page);
    ctx.history = &history;
    const std::string fileBefore = ReadBytes(RecordFile());
    const std::string savedBefore = SavedBytes(page);
    ASSERT_EQ(savedBefore, Joined(Records(c, Placements(c)))) << "the page is not saved as it was read";
    Select(page, c.selected);

    c.command(ctx);

    EXPECT_EQ(BoundsNow(page), c.expected);
    EXPECT_EQ(SavedBytes(page), Joined(Records(c, c.expected)));
    EXPECT_EQ(history.Stack().count(), 1);
    history.Undo();
    EXPECT_EQ(BoundsNow(page), Placements(c));
    EXPECT_EQ(ReadBytes(RecordFile()), fileBefore);
    EXPECT_EQ(SavedBytes(page), savedBefore);
    EXPECT_TRUE(host.failures.empty());
}

// A row of three pictures: 100 x 100 at x 10, 80 x 60 at x 200, 120 x 90
// at x 400; together x 10 to 520, y 100 to 210.
const std::vector<Placed> kRow = {{{10, 100, 100, 100}}, {{200, 150, 80, 60}}, {{400, 120, 120, 90}}};
// A column: y 100, 300 and 420 on a page top, all 100 wide.
const std::vector<Placed> kColumn = {{{50, 100, 100, 100}}, {{60, 300, 100, 40}}, {{70, 420, 100, 80}}};

auto Align(AlignEdge edge) {
    return [edge](CommandContext& ctx) { AlignCommand(ctx, edge); };
}

const MultiCase kCases[] = {
    MultiCase{"AlignLeft", Mode::Home, kRow, {0, 1, 2}, Align(AlignEdge::Left),
              {{10, 100, 100, 100}, {10, 150, 80, 60}, {10, 120, 120, 90}}},
    MultiCase{"AlignCentre", Mode::Home, kRow, {0, 1, 2}, Align(AlignEdge::Centre),
              {{215, 100, 100, 100}, {225, 150, 80, 60}, {205, 120, 120, 90}}},
    MultiCase{"AlignRight", Mode::Home, kRow, {0, 1, 2}, Align(AlignEdge::Right),
              {{420, 100, 100, 100}, {440, 150, 80, 60}, {400, 120, 120, 90}}},
    MultiCase{"AlignTop", Mode::Home, kRow, {2, 0, 1}, Align(AlignEdge::Top),
              {{10, 100, 100, 100}, {200, 100, 80, 60}, {400, 100, 120, 90}}},
    MultiCase{"AlignMiddle", Mode::Home, kRow, {0, 1, 2}, Align(AlignEdge::Middle),
              {{10, 105, 100, 100}, {200, 125, 80, 60}, {400, 110, 120, 90}}},
    MultiCase{"AlignBottom", Mode::Home, kRow, {0, 1, 2}, Align(AlignEdge::Bottom),
              {{10, 110, 100, 100}, {200, 150, 80, 60}, {400, 120, 120, 90}}},
    // Two of three: only the selected move, to the bounds of the two.
    MultiCase{"AlignLeftOfTwo", Mode::Home, kRow, {1, 2}, Align(AlignEdge::Left),
              {{10, 100, 100, 100}, {200, 150, 80, 60}, {200, 120, 120, 90}}},
    // One element: to the device's screen, 1024 x 768 below the band.
    MultiCase{"OneToTheScreenRight", Mode::Home, kRow, {1}, Align(AlignEdge::Right),
              {{10, 100, 100, 100}, {944, 150, 80, 60}, {400, 120, 120, 90}}},
    MultiCase{"OneToTheScreenCentre", Mode::Home, kRow, {1}, Align(AlignEdge::Centre),
              {{10, 100, 100, 100}, {472, 150, 80, 60}, {400, 120, 120, 90}}},
    MultiCase{"OneToTheScreenBottom", Mode::Home, kRow, {0}, Align(AlignEdge::Bottom),
              {{10, 729, 100, 100}, {200, 150, 80, 60}, {400, 120, 120, 90}}},
    MultiCase{"OneToTheScreenMiddle", Mode::Home, kRow, {0}, Align(AlignEdge::Middle),
              {{10, 395, 100, 100}, {200, 150, 80, 60}, {400, 120, 120, 90}}},
    // An ordering page cannot keep a top on the screen's edge (its Y of 0
    // reads back as 61): the top lands a pixel lower.
    MultiCase{"OrderingTopEdge", Mode::Ordering, kRow, {2}, Align(AlignEdge::Top),
              {{10, 100, 100, 100}, {200, 150, 80, 60}, {400, 62, 120, 90}}},
    // Equal gaps of 105 between x 10 and 520; the ends stay.
    MultiCase{"DistributeHorizontally", Mode::Home, kRow, {2, 0, 1},
              [](CommandContext& ctx) { DistributeCommand(ctx, true); },
              {{10, 100, 100, 100}, {215, 150, 80, 60}, {400, 120, 120, 90}}},
    // Between y 100 and 500 the room of 180 splits into gaps of 90.
    MultiCase{"DistributeVertically", Mode::Home, kColumn, {0, 1, 2},
              [](CommandContext& ctx) { DistributeCommand(ctx, false); },
              {{50, 100, 100, 100}, {60, 290, 100, 40}, {70, 420, 100, 80}}},
    // Of four, the room that does not divide goes to the first gaps.
    MultiCase{"DistributeUneven", Mode::Home,
              {{{0, 100, 50, 50}}, {{60, 100, 50, 50}}, {{300, 100, 50, 50}}, {{401, 100, 50, 50}}}, {0, 1, 2, 3},
              [](CommandContext& ctx) { DistributeCommand(ctx, true); },
              {{0, 100, 50, 50}, {134, 100, 50, 50}, {268, 100, 50, 50}, {401, 100, 50, 50}}},
    // The primary (last picked) gives the size.
    MultiCase{"SameWidth", Mode::Home, kRow, {0, 2, 1}, [](CommandContext& ctx) { SameSizeCommand(ctx, true); },
              {{10, 100, 80, 100}, {200, 150, 80, 60}, {400, 120, 80, 90}}},
    MultiCase{"SameHeight", Mode::Home, kRow, {1, 0}, [](CommandContext& ctx) { SameSizeCommand(ctx, false); },
              {{10, 100, 100, 100}, {200, 150, 80, 100}, {400, 120, 120, 90}}},
    // A dish picture is never narrower than 300.
    MultiCase{"SameWidthKeepsTheMinimum", Mode::Ordering,
              {{{10, 100, 300, 180}, "V"}, {{400, 100, 150, 100}, "T"}, {{600, 100, 100, 100}, "T"}}, {0, 1, 2},
              [](CommandContext& ctx) { SameSizeCommand(ctx, true); },
              {{10, 100, 300, 180}, {400, 100, 100, 100}, {600, 100, 100, 100}}},
    // Typed figures, for each selected element.
    MultiCase{"TypedWidthForAll", Mode::Home, kRow, {0, 1, 2},
              [](CommandContext& ctx) { ASSERT_TRUE(SetFigureCommand(ctx, Figure::Width, 200)); },
              {{10, 100, 200, 100}, {200, 150, 200, 60}, {400, 120, 200, 90}}},
    MultiCase{"TypedYForTwo", Mode::Home, kRow, {0, 2},
              [](CommandContext& ctx) { ASSERT_TRUE(SetFigureCommand(ctx, Figure::Y, 300)); },
              {{10, 300, 100, 100}, {200, 150, 80, 60}, {400, 300, 120, 90}}},
    MultiCase{"TypedXForOne", Mode::Home, kRow, {1},
              [](CommandContext& ctx) { ASSERT_TRUE(SetFigureCommand(ctx, Figure::X, 640)); },
              {{10, 100, 100, 100}, {640, 150, 80, 60}, {400, 120, 120, 90}}},
    MultiCase{"TypedHeightBelowTheMinimum", Mode::Home, kRow, {0, 1},
              [](CommandContext& ctx) { ASSERT_TRUE(SetFigureCommand(ctx, Figure::Height, 3)); },
              {{10, 100, 100, 30}, {200, 150, 80, 30}, {400, 120, 120, 90}}},
    MultiCase{"TypedOrderingTopEdge", Mode::Ordering, kRow, {0, 1},
              [](CommandContext& ctx) { ASSERT_TRUE(SetFigureCommand(ctx, Figure::Y, 61)); },
              {{10, 62, 100, 100}, {200, 62, 80, 60}, {400, 120, 120, 90}}},
    // Ctrl+arrow moves every selected element, one step a press.
    MultiCase{"NudgeTwo", Mode::Home, kRow, {0, 2},
              [](CommandContext& ctx) { ASSERT_TRUE(NudgeCommand(ctx, kModControl, kKeyRight)); },
              {{11, 100, 100, 100}, {200, 150, 80, 60}, {401, 120, 120, 90}}},
    // A drag of several, reported when it ended, becomes one step.
    MultiCase{"GroupDrag", Mode::Home, kRow, {0, 1},
              [](CommandContext& ctx) {
                  std::vector<ElementMove> moves;
                  for (int i : {0, 1}) {
                      CanvasElement* e = ctx.page->Pictures.Live().at(i);
                      const QRect before = e->Bounds();
                      e->move(before.topLeft() + QPoint(30, 40));
                      moves.push_back({e, before, e->Bounds()});
                  }
                  RecordGroupDrag(ctx, moves);
              },
              {{40, 140, 100, 100}, {230, 190, 80, 60}, {400, 120, 120, 90}}},
};

INSTANTIATE_TEST_SUITE_P(Table, MultiCommandTest, ::testing::ValuesIn(kCases));

// ---- Enable rules -----------------------------------------------------------

class MultiEnableTest : public MultiCommandTest {};

TEST_F(MultiEnableTest, EachCommandWaitsForEnoughElements) {
    const MultiCase c{"Row", Mode::Home, kRow, {}, nullptr, {}};
    TMS* page = Enter(c);
    CommandContext ctx = Ctx(page);
    struct Rule {
        size_t selected;
        bool align, distribute, matchSize;
    };
    for (const Rule& r : {Rule{0, false, false, false}, Rule{1, true, false, false}, Rule{2, true, false, true},
                          Rule{3, true, true, true}}) {
        std::vector<int> picked;
        for (size_t i = 0; i < r.selected; ++i) picked.push_back(static_cast<int>(i));
        if (picked.empty()) ClearSelection(state, host);
        else Select(page, picked);
        SCOPED_TRACE(r.selected);
        EXPECT_EQ(CanAlign(ctx), r.align);
        EXPECT_EQ(CanDistribute(ctx), r.distribute);
        EXPECT_EQ(CanMatchSize(ctx), r.matchSize);
    }
}

TEST_F(MultiEnableTest, ALockedElementStaysWhereItIs) {
    TMS* page = Enter({"Row", Mode::Home, kRow, {}, nullptr, {}});
    CommandContext ctx = Ctx(page);
    Select(page, {0, 1, 2});
    // Locked after it was picked (Tab still reaches a locked one).
    SetLocked(*page->Pictures.Live().at(0), true);
    AlignCommand(ctx, AlignEdge::Top);
    DistributeCommand(ctx, true);
    ASSERT_TRUE(SetFigureCommand(ctx, Figure::Height, 50));
    // The two others, aligned to their own bounds (y 120 to 210); the
    // distribute needs three that move.
    EXPECT_EQ(BoundsNow(page), (std::vector<QRect>{{10, 100, 100, 100}, {200, 120, 80, 50}, {400, 120, 120, 50}}));
    EXPECT_FALSE(CanDistribute(ctx));
}

// ---- Select-all, delete, copy and paste of a multi-selection ------------------

TEST_F(MultiEnableTest, SelectAllPicksEveryElementOfThePage) {
    TMS* page = Enter({"Row", Mode::Home, kRow, {}, nullptr, {}});
    CommandContext ctx = Ctx(page);
    ASSERT_TRUE(CanSelectAll(ctx));
    SelectAllCommand(ctx);
    const auto live = page->Pictures.Live();
    EXPECT_EQ(SelectedElements(state), std::vector<CanvasElement*>(live.begin(), live.end()));
    EXPECT_EQ(SelectedElement(state), live.back());
    // The figures the three share: none.
    EXPECT_EQ(host.sharedFigures, StatusFigures{});
}

TEST_F(MultiEnableTest, DeleteOfSeveralIsOneStep) {
    const MultiCase c{"Row", Mode::Home, kRow, {}, nullptr, {}};
    TMS* page = Enter(c);
    CommandContext ctx = Ctx(page);
    ctx.history = &history;
    const std::string fileBefore = ReadBytes(RecordFile());
    const std::string savedBefore = SavedBytes(page);
    Select(page, {0, 2});
    DeleteSelectionCommand(ctx);
    EXPECT_EQ(page->Pictures.Live().size(), 1u);
    EXPECT_EQ(SavedBytes(page), Joined({Record(Mode::Home, 1, kRow[1], kRow[1].bounds)}));
    EXPECT_TRUE(SelectedElements(state).empty());
    EXPECT_EQ(history.Stack().count(), 1);
    history.Undo();
    EXPECT_EQ(page->Pictures.Live().size(), 3u);
    EXPECT_EQ(ReadBytes(RecordFile()), fileBefore);
    EXPECT_EQ(SavedBytes(page), savedBefore);
}

TEST_F(MultiEnableTest, CopyAndPasteOfSeveralIsOneStepAndSelectsTheCopies) {
    const MultiCase c{"Row", Mode::Home, kRow, {}, nullptr, {}};
    TMS* page = Enter(c);
    CommandContext ctx = Ctx(page);
    ctx.history = &history;
    const std::string savedBefore = SavedBytes(page);
    Select(page, {0, 2});
    ASSERT_TRUE(CanCopy(ctx));
    ElementClipboard clipboard;
    CopyCommand(ctx, clipboard);
    ASSERT_TRUE(PasteCommand(ctx, clipboard));
    const auto live = page->Pictures.Live();
    ASSERT_EQ(live.size(), 5u);
    // Each copy 10 pixels down and right of its original, both selected.
    EXPECT_EQ(live[3]->Bounds(), kRow[0].bounds.translated(10, 10));
    EXPECT_EQ(live[4]->Bounds(), kRow[2].bounds.translated(10, 10));
    EXPECT_EQ(SelectedElements(state), (std::vector<CanvasElement*>{live[3], live[4]}));
    EXPECT_EQ(history.Stack().count(), 1);
    history.Undo();
    EXPECT_EQ(page->Pictures.Live().size(), 3u);
    EXPECT_EQ(SavedBytes(page), savedBefore);
}

} // namespace
} // namespace qv::commands::testing
