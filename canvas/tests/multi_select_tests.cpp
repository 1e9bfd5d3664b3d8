// Several elements selected: Shift and Ctrl+click, the rubber band, the
// frame around them, a drag that takes them all, and the equal-gap guides
// of a drag.
#include "canvas/tests/canvas_fixture.h"

#include "canvas/locks.h"
#include "canvas/nudge.h"
#include "canvas/selection.h"
#include "canvas/snapping.h"
#include "canvas/ta.h"
#include "canvas/tms.h"

#include <QApplication>
#include <QMouseEvent>

namespace qv::testing {
namespace {

class MultiSelectTest : public CanvasTest {
protected:
    void SetUp() override {
        WritePicture("TP/x.png");
        state.CurrentRecordFile = "process.txt";
        page = std::make_unique<TMS>(Context());
        page->Frame.at = HomeLevelAt("00001");
        page->resize(1024, 768);
        page->show();
        a = Picture({100, 100, 100, 60});
        b = Picture({300, 100, 100, 60});
        c = Picture({500, 300, 100, 60});
    }
    void TearDown() override { page.reset(); }

    TA* Picture(QRect bounds) {
        TA* e = page->Pictures.New();
        e->SetRecord(RecordOfKind("T"));
        e->SetPicture(Path("TP/x.png"));
        e->SetBounds(bounds);
        e->show();
        return e;
    }

    // A mouse event at `pagePoint` sent to `target` (an element or the
    // page's background), as the window system delivers it.
    void Mouse(QWidget* target, QEvent::Type type, QPoint pagePoint, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint local = target->mapFrom(page.get(), pagePoint);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent ev(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held, modifiers);
        QApplication::sendEvent(target, &ev);
    }
    void Click(QWidget* target, QPoint pagePoint, Qt::KeyboardModifiers modifiers = {}) {
        Mouse(target, QEvent::MouseButtonPress, pagePoint, modifiers);
        Mouse(target, QEvent::MouseButtonRelease, pagePoint, modifiers);
    }
    void Drag(QWidget* target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}) {
        Mouse(target, QEvent::MouseButtonPress, from, modifiers);
        Mouse(target, QEvent::MouseMove, (from + to) / 2, modifiers);
        Mouse(target, QEvent::MouseMove, to, modifiers);
        Mouse(target, QEvent::MouseButtonRelease, to, modifiers);
    }
    using Elements = std::vector<CanvasElement*>;

    std::unique_ptr<TMS> page;
    TA *a = nullptr, *b = nullptr, *c = nullptr;
};

// ---- Picking with Shift and Ctrl --------------------------------------------------

struct PickCase {
    const char* name;
    Qt::KeyboardModifier modifier;
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class PickTest : public MultiSelectTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, AddsAndRemovesWithTheModifier) {
    const Qt::KeyboardModifier mod = GetParam().modifier;
    Click(a, {120, 120});
    Click(c, {520, 320}, mod);
    EXPECT_EQ(SelectedElements(state), (Elements{a, c}));
    EXPECT_EQ(SelectedElement(state), c);  // the last picked is the primary
    Click(b, {320, 120}, mod);
    EXPECT_EQ(SelectedElements(state), (Elements{a, c, b}));
    EXPECT_TRUE(IsSelected(state, *a) && IsSelected(state, *b) && IsSelected(state, *c));
    // One frame around them all.
    EXPECT_EQ(page->ShownSelectionFrame(), QRect(100, 100, 500, 260));
    // The click moved nothing.
    EXPECT_EQ(a->Bounds(), QRect(100, 100, 100, 60));
    // Picked again, it leaves; the one picked before it becomes the primary.
    Click(b, {320, 120}, mod);
    EXPECT_EQ(SelectedElements(state), (Elements{a, c}));
    EXPECT_EQ(SelectedElement(state), c);
    Click(c, {520, 320}, mod);
    EXPECT_EQ(SelectedElements(state), (Elements{a}));
    EXPECT_EQ(page->ShownSelectionFrame(), QRect());
    EXPECT_EQ(host.bounds, a->Bounds());
    Click(a, {120, 120}, mod);
    EXPECT_TRUE(SelectedElements(state).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PickTest,
                         ::testing::Values(PickCase{"Shift", Qt::ShiftModifier}, PickCase{"Ctrl", Qt::ControlModifier}));

TEST_F(MultiSelectTest, APlainClickSelectsOneAgainAndTheSelectionNeverOutlivesItsElements) {
    SelectElements(state, host, {a, b, c});
    ASSERT_TRUE(HasMultiSelection(state));
    Click(b, {320, 120});
    // A press on a member keeps the selection for a drag; it becomes the primary.
    EXPECT_EQ(SelectedElements(state), (Elements{a, c, b}));
    // A click on the page clears it.
    Click(page->Background, {800, 600});
    EXPECT_TRUE(SelectedElements(state).empty());
    EXPECT_EQ(page->ShownSelectionFrame(), QRect());
    SelectElements(state, host, {a, b, c});
    // A deleted member leaves the selection.
    b->Removed = -1;
    b->hide();
    EXPECT_EQ(SelectedElements(state), (Elements{a, c}));
    ClearSelection(state, host);
    EXPECT_TRUE(SelectedElements(state).empty());
    EXPECT_FALSE(IsSelected(state, *a));
}

// ---- The rubber band ------------------------------------------------------------------

struct BandCase {
    const char* name;
    QPoint from, to;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> before;  // selected first: 0 a, 1 b, 2 c
    std::vector<int> expected;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandTest : public MultiSelectTest, public ::testing::WithParamInterface<BandCase> {
protected:
    Elements Of(const std::vector<int>& indices) {
        const Elements all = {a, b, c};
        Elements out;
        for (int i : indices) out.push_back(all[i]);
        return out;
    }
};

TEST_P(BandTest, SelectsWhatItTouches) {
    const BandCase& p = GetParam();
    if (!p.before.empty()) SelectElements(state, host, Of(p.before));
    Drag(page->Background, p.from, p.to, p.modifiers);
    EXPECT_EQ(SelectedElements(state), Of(p.expected));
    // Nothing was moved by the band.
    EXPECT_EQ(a->Bounds(), QRect(100, 100, 100, 60));
    EXPECT_EQ(c->Bounds(), QRect(500, 300, 100, 60));
}

INSTANTIATE_TEST_SUITE_P(Table, BandTest, ::testing::Values(
    BandCase{"AroundTheRow", {50, 50}, {450, 200}, {}, {}, {0, 1}},
    // Touching is enough: the band reaches only into a corner of b.
    BandCase{"TouchingACorner", {50, 50}, {310, 110}, {}, {}, {0, 1}},
    BandCase{"UpwardsAndLeftwards", {650, 400}, {350, 150}, {}, {}, {1, 2}},
    BandCase{"AroundNothing", {700, 500}, {900, 700}, {}, {0}, {}},
    // With Shift or Ctrl the band adds to what was selected.
    BandCase{"AddingWithShift", {450, 250}, {700, 400}, Qt::ShiftModifier, {0}, {0, 2}},
    BandCase{"AddingWithCtrl", {450, 250}, {700, 400}, Qt::ControlModifier, {0, 1}, {0, 1, 2}},
    // A jitter of a click draws no band: the click only clears.
    BandCase{"AClick", {250, 130}, {251, 131}, {}, {0}, {}}
));

TEST_F(MultiSelectTest, ALockedElementIsNeitherPickedNorBanded) {
    SetLocked(*b, true);
    Click(a, {120, 120});
    Click(b, {320, 120}, Qt::ShiftModifier);
    Click(c, {520, 320}, Qt::ShiftModifier);
    EXPECT_EQ(SelectedElements(state), (Elements{a, c}));
    Drag(page->Background, {50, 50}, {700, 400});
    EXPECT_EQ(SelectedElements(state), (Elements{a, c}));
    EXPECT_EQ(PickableElements(*page), (Elements{a, c}));
    // A press on it is the page's: a band may start there.
    Drag(b, {320, 120}, {700, 400});
    EXPECT_EQ(SelectedElements(state), (Elements{c}));
    EXPECT_EQ(b->Bounds(), QRect(300, 100, 100, 60));
    SetLocked(*b, false);
    EXPECT_EQ(PickableElements(*page), (Elements{a, b, c}));
}

// ---- Dragging several ---------------------------------------------------------------

TEST_F(MultiSelectTest, ADragMovesEveryMemberAndEndsAsOneMove) {
    state.SnapToGuides = false;
    SelectElements(state, host, {a, c});
    Drag(a, {120, 120}, {157, 143});
    EXPECT_EQ(a->Bounds(), QRect(137, 123, 100, 60));
    EXPECT_EQ(c->Bounds(), QRect(537, 323, 100, 60));
    EXPECT_EQ(b->Bounds(), QRect(300, 100, 100, 60));
    EXPECT_EQ(page->ShownSelectionFrame(), QRect(137, 123, 500, 260));
    ASSERT_EQ(host.finishedGroupDrags.size(), 1u);
    EXPECT_TRUE(host.finishedDrags.empty());
    const std::vector<ElementMove>& moves = host.finishedGroupDrags.front();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].element, a);
    EXPECT_EQ(moves[0].before, QRect(100, 100, 100, 60));
    EXPECT_EQ(moves[0].after, QRect(137, 123, 100, 60));
    EXPECT_EQ(moves[1].element, c);
    EXPECT_EQ(moves[1].after, QRect(537, 323, 100, 60));
    // The figures the two share: their size.
    EXPECT_EQ(host.sharedFigures, (StatusFigures{std::nullopt, std::nullopt, 100, 60}));
}

TEST_F(MultiSelectTest, TheGroupSnapsAsOneRectangle) {
    SelectElements(state, host, {a, c});
    // The group spans x 100 to 600; its left edge comes 4 pixels from b's
    // right edge (400) and snaps there.
    Mouse(a, QEvent::MouseButtonPress, {120, 120});
    Mouse(a, QEvent::MouseMove, {416, 520});
    EXPECT_EQ(a->Bounds().topLeft(), QPoint(400, 500));
    EXPECT_EQ(c->Bounds().topLeft(), QPoint(800, 700));
    EXPECT_EQ(page->ShownGuides().xs, std::vector<int>{400});
    // Alt lets go.
    Mouse(a, QEvent::MouseMove, {416, 520}, Qt::AltModifier);
    EXPECT_EQ(a->Bounds().topLeft(), QPoint(396, 500));
    Mouse(a, QEvent::MouseButtonRelease, {416, 520}, Qt::AltModifier);
}

TEST_F(MultiSelectTest, CtrlArrowNudgesEveryMember) {
    SelectElements(state, host, {a, b});
    ASSERT_TRUE(hotykey(state, kModControl, kKeyDown));
    EXPECT_EQ(a->Bounds(), QRect(100, 101, 100, 60));
    EXPECT_EQ(b->Bounds(), QRect(300, 101, 100, 60));
    EXPECT_EQ(c->Bounds(), QRect(500, 300, 100, 60));
    EXPECT_EQ(host.sharedFigures, (StatusFigures{std::nullopt, 101, 100, 60}));
    ASSERT_TRUE(hotykey(state, kModShift, kKeyRight));
    EXPECT_EQ(a->Bounds().width(), 101);
    EXPECT_EQ(b->Bounds().width(), 101);
}

// ---- Equal gaps while dragging ----------------------------------------------------------

// A row: p at x 250 and q at x 450 (100 wide, y 500 to 560, a gap of 100);
// above p a third at y 300 to 360 makes a column with p (a gap of 140).
// The dragged picture is 60 x 60.
struct GapCase {
    const char* name;
    QPoint raw;  // where the mouse alone puts the dragged picture's top-left
    Qt::KeyboardModifiers modifiers;
    QPoint expected;
    std::vector<SpacingMark> spacings;
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class GapTest : public MultiSelectTest, public ::testing::WithParamInterface<GapCase> {
protected:
    void SetUp() override {
        MultiSelectTest::SetUp();
        for (TA* e : {a, b, c}) e->SetBounds(e->Bounds().translated(0, 1000));  // out of the way
        Picture({250, 500, 100, 60});
        Picture({450, 500, 100, 60});
        Picture({250, 300, 100, 60});
        moving = Picture({40, 40, 60, 60});
    }
    TA* moving = nullptr;
};

TEST_P(GapTest, SnapsToEqualGapsAndShowsTheSpacing) {
    const GapCase& g = GetParam();
    Mouse(moving, QEvent::MouseButtonPress, {50, 50});
    Mouse(moving, QEvent::MouseMove, g.raw + QPoint(10, 10), g.modifiers);
    EXPECT_EQ(moving->Bounds().topLeft(), g.expected);
    EXPECT_EQ(page->ShownGuides().spacings, g.spacings);
    Mouse(moving, QEvent::MouseButtonRelease, g.raw + QPoint(10, 10), g.modifiers);
    EXPECT_TRUE(page->ShownGuides().spacings.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GapTest, ::testing::Values(
    // After q: the gap to q as wide as the gap between p and q.
    GapCase{"AfterThePair", {653, 500}, {}, {650, 500},
            {{QLine(350, 530, 450, 530), 100}, {QLine(550, 530, 650, 530), 100}}},
    GapCase{"BeforeThePair", {93, 500}, {}, {90, 500},
            {{QLine(150, 530, 250, 530), 100}, {QLine(350, 530, 450, 530), 100}}},
    // Between p and q: the same gap on both sides.
    GapCase{"BetweenThePair", {373, 500}, {}, {370, 500},
            {{QLine(350, 530, 370, 530), 20}, {QLine(430, 530, 450, 530), 20}}},
    GapCase{"SevenAway", {657, 500}, {}, {657, 500}, {}},
    GapCase{"AltHeld", {653, 500}, Qt::AltModifier, {653, 500}, {}},
    // Down the column: below p as far as p is below the third.
    GapCase{"BelowInTheColumn", {260, 703}, {}, {260, 700},
            {{QLine(300, 360, 300, 500), 140}, {QLine(290, 560, 290, 700), 140}}}
));

} // namespace
} // namespace qv::testing
