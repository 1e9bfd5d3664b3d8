// Alignment guides with snapping: positions near and far from each kind of
// line while dragging and sizing with the mouse, Alt held, switched off,
// hot-key nudges, the guides drawn, the remembered switch and the hook at the
// end of a drag.
#include "canvas/tests/canvas_fixture.h"

#include "canvas/nudge.h"
#include "canvas/snapping.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

namespace qv::testing {
namespace {

// The page is 1024 x 768: lines x 0, 512, 1024 and y 0, 384, 768. A table at
// (400, 200, 200, 100) adds x 400, 500, 600 and y 200, 250, 300; a hidden
// picture at (700, 100, 50, 50) adds nothing. The dragged picture is
// 120 x 60 at (150, 600), away from every line.
const QRect kStart(150, 600, 120, 60);

struct SnapCase {
    const char* name;
    int handle;       // 0: a drag of the element, else the handle's code
    QPoint raw;       // a drag: where the mouse alone puts the top-left; a handle: the mouse's movement
    Qt::KeyboardModifiers modifiers;
    bool switchedOn;
    QRect expected;
    std::vector<int> guideXs, guideYs;
};

void PrintTo(const SnapCase& c, std::ostream* os) { *os << c.name; }

class SnapTest : public CanvasTest {
protected:
    void SetUp() override {
        WritePicture("TP/x.png");
        state.CurrentRecordFile = "layout.txt";
        page = std::make_unique<TMS>(Context());
        page->Frame.at = OrderingPageAt("00", 1);
        page->resize(1024, 768);
        page->show();
        table = page->Tables.New();
        table->SetBounds(400, 200, 200, 100);
        table->show();
        TA* hidden = Picture(QRect(700, 100, 50, 50));
        hidden->hide();
        moving = Picture(kStart);
    }
    void TearDown() override { page.reset(); }

    TA* Picture(QRect bounds) {
        TA* e = page->Pictures.New();
        e->SetRecord(RecordOfKind("C"));
        e->SetPicture(Path("TP/x.png"));
        e->SetBounds(bounds);
        e->show();
        return e;
    }

    void Mouse(QEvent::Type type, QPoint pagePoint, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint local = pagePoint - moving->pos();
        QMouseEvent ev(type, QPointF(local), QPointF(moving->mapToGlobal(local)),
                       type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(moving, &ev);
    }

    // Where a press on the element or on its handle happens, on the page.
    static QPoint PressPoint(int handle) {
        const QPoint at = kStart.topLeft();
        switch (handle) {
        case HTRIGHT: return at + QPoint(118, 30);
        case HTLEFT: return at + QPoint(1, 30);
        case HTBOTTOM: return at + QPoint(60, 58);
        case HTBOTTOMRIGHT: return at + QPoint(118, 58);
        default: return at + QPoint(20, 20);
        }
    }

    std::unique_ptr<TMS> page;
    TB* table = nullptr;
    TA* moving = nullptr;
};

class SnapPositions : public SnapTest, public ::testing::WithParamInterface<SnapCase> {};

TEST_P(SnapPositions, SnapsOnlyWithinReach) {
    const SnapCase c = GetParam();
    state.SnapToGuides = c.switchedOn;
    const QPoint press = PressPoint(c.handle);
    const QPoint to = c.handle ? press + c.raw : press + (c.raw - kStart.topLeft());
    Mouse(QEvent::MouseButtonPress, press);
    Mouse(QEvent::MouseMove, to, c.modifiers);
    EXPECT_EQ(moving->Bounds(), c.expected);
    EXPECT_EQ(host.bounds, c.expected);
    EXPECT_EQ(page->ShownGuides().xs, c.guideXs);
    EXPECT_EQ(page->ShownGuides().ys, c.guideYs);
    Mouse(QEvent::MouseButtonRelease, to, c.modifiers);
    EXPECT_TRUE(page->ShownGuides().xs.empty() && page->ShownGuides().ys.empty());
    EXPECT_EQ(moving->Bounds(), c.expected);
}

const auto kOff = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(Table, SnapPositions, ::testing::Values(
    // Another element's left, centre and right; 6 pixels reach, 7 do not.
    SnapCase{"LeftToLeft", 0, {404, 600}, kOff, true, {400, 600, 120, 60}, {400}, {}},
    SnapCase{"LeftSixAway", 0, {406, 600}, kOff, true, {400, 600, 120, 60}, {400}, {}},
    SnapCase{"LeftSevenAway", 0, {407, 600}, kOff, true, {407, 600, 120, 60}, {}, {}},
    SnapCase{"LeftFromTheLeft", 0, {397, 600}, kOff, true, {400, 600, 120, 60}, {400}, {}},
    SnapCase{"RightToRight", 0, {475, 600}, kOff, true, {480, 600, 120, 60}, {600}, {}},
    SnapCase{"CentreToCentre", 0, {443, 600}, kOff, true, {440, 600, 120, 60}, {500}, {}},
    // Another element's top, middle and bottom.
    SnapCase{"TopToBottom", 0, {150, 305}, kOff, true, {150, 300, 120, 60}, {}, {300}},
    SnapCase{"TopSevenAway", 0, {150, 307}, kOff, true, {150, 307, 120, 60}, {}, {}},
    SnapCase{"MiddleToMiddle", 0, {150, 223}, kOff, true, {150, 220, 120, 60}, {}, {250}},
    // The page's edges and centre lines.
    SnapCase{"PageLeft", 0, {-6, 600}, kOff, true, {0, 600, 120, 60}, {0}, {}},
    SnapCase{"PageCentreLine", 0, {456, 600}, kOff, true, {452, 600, 120, 60}, {512}, {}},
    SnapCase{"PageRight", 0, {909, 600}, kOff, true, {904, 600, 120, 60}, {1024}, {}},
    SnapCase{"PageTop", 0, {150, -4}, kOff, true, {150, 0, 120, 60}, {}, {0}},
    SnapCase{"PageMiddleLine", 0, {150, 358}, kOff, true, {150, 354, 120, 60}, {}, {384}},
    SnapCase{"PageBottom", 0, {150, 702}, kOff, true, {150, 708, 120, 60}, {}, {768}},
    SnapCase{"BothAxes", 0, {403, 304}, kOff, true, {400, 300, 120, 60}, {400}, {300}},
    // A hidden element offers no lines.
    SnapCase{"HiddenElement", 0, {702, 600}, kOff, true, {702, 600, 120, 60}, {}, {}},
    // Alt suspends; switched off nothing snaps.
    SnapCase{"AltHeld", 0, {404, 305}, Qt::AltModifier, true, {404, 305, 120, 60}, {}, {}},
    SnapCase{"SwitchedOff", 0, {404, 305}, kOff, false, {404, 305, 120, 60}, {}, {}},
    // Sizing: only the edges the handle moves snap.
    SnapCase{"RightEdgeToLeft", HTRIGHT, {126, 0}, kOff, true, {150, 600, 250, 60}, {400}, {}},
    SnapCase{"RightEdgeSevenAway", HTRIGHT, {123, 0}, kOff, true, {150, 600, 243, 60}, {}, {}},
    SnapCase{"LeftEdgeToPage", HTLEFT, {-145, 0}, kOff, true, {0, 600, 270, 60}, {0}, {}},
    SnapCase{"BottomEdgeToPage", HTBOTTOM, {0, 105}, kOff, true, {150, 600, 120, 168}, {}, {768}},
    SnapCase{"CornerBothEdges", HTBOTTOMRIGHT, {334, 103}, kOff, true, {150, 600, 450, 168}, {600}, {768}},
    SnapCase{"SizingAltHeld", HTRIGHT, {126, 0}, Qt::AltModifier, true, {150, 600, 246, 60}, {}, {}},
    SnapCase{"SizingSwitchedOff", HTRIGHT, {126, 0}, kOff, false, {150, 600, 246, 60}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Snapping never holds on past its reach: each step starts from where the
// mouse puts the element.
TEST_F(SnapTest, LetsGoAtOnceAndCatchesAgain) {
    const QPoint press = PressPoint(0);
    auto to = [&](QPoint topLeft) { return press + (topLeft - kStart.topLeft()); };
    Mouse(QEvent::MouseButtonPress, press);
    Mouse(QEvent::MouseMove, to({402, 600}));
    EXPECT_EQ(moving->pos(), QPoint(400, 600));
    Mouse(QEvent::MouseMove, to({407, 600}));
    EXPECT_EQ(moving->pos(), QPoint(407, 600));
    EXPECT_TRUE(page->ShownGuides().xs.empty());
    Mouse(QEvent::MouseMove, to({405, 600}));
    EXPECT_EQ(moving->pos(), QPoint(400, 600));
    Mouse(QEvent::MouseMove, to({405, 600}), Qt::AltModifier);
    EXPECT_EQ(moving->pos(), QPoint(405, 600));
    Mouse(QEvent::MouseButtonRelease, to({405, 600}), Qt::AltModifier);
}

// Hot-key nudges stay pixel-exact next to a line.
TEST_F(SnapTest, HotKeyNudgesNeverSnap) {
    moving->SetBounds(402, 600, 120, 60);
    state.SelectedPicture = moving;
    state.SelectedKind = SelectionKind::Picture;
    ASSERT_TRUE(hotykey(state, kModControl, kKeyLeft));
    EXPECT_EQ(moving->pos(), QPoint(401, 600));
    ASSERT_TRUE(hotykey(state, kModShift, kKeyRight));
    EXPECT_EQ(moving->Bounds(), QRect(401, 600, 121, 60));
    EXPECT_TRUE(page->ShownGuides().xs.empty());
}

// A thin line across the page shows while the alignment holds.
TEST_F(SnapTest, GuideLineIsDrawnAcrossThePage) {
    const QPoint press = PressPoint(0);
    Mouse(QEvent::MouseButtonPress, press);
    Mouse(QEvent::MouseMove, press + QPoint(404 - 150, 0));
    QImage shot = page->grab().toImage();
    for (int y : {10, 150, 500, 767}) EXPECT_EQ(shot.pixelColor(400, y), GuideOverlay::Colour()) << y;
    EXPECT_NE(shot.pixelColor(401, 10), GuideOverlay::Colour());
    Mouse(QEvent::MouseButtonRelease, press + QPoint(404 - 150, 0));
    shot = page->grab().toImage();
    EXPECT_NE(shot.pixelColor(400, 10), GuideOverlay::Colour());
}

// The end of a mouse drag or a handle drag reports the bounds before and
// after, once; a click that moved nothing and hot keys report nothing.
TEST_F(SnapTest, DragEndReportsTheBoundsBeforeAndAfter) {
    state.SnapToGuides = false;
    const QPoint press = PressPoint(0);
    Mouse(QEvent::MouseButtonPress, press);
    Mouse(QEvent::MouseMove, press + QPoint(10, 5));
    Mouse(QEvent::MouseMove, press + QPoint(30, 15));
    EXPECT_TRUE(host.finishedDrags.empty());
    Mouse(QEvent::MouseButtonRelease, press + QPoint(30, 15));
    ASSERT_EQ(host.finishedDrags.size(), 1u);
    EXPECT_EQ(host.finishedDrags[0].element, moving);
    EXPECT_EQ(host.finishedDrags[0].before, kStart);
    EXPECT_EQ(host.finishedDrags[0].after, kStart.translated(30, 15));

    const QPoint at = moving->pos() + QPoint(20, 20);
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(host.finishedDrags.size(), 1u);

    const QRect before = moving->Bounds();
    const QPoint corner = before.topLeft() + QPoint(118, 58);
    Mouse(QEvent::MouseButtonPress, corner);
    Mouse(QEvent::MouseMove, corner + QPoint(20, 10));
    Mouse(QEvent::MouseButtonRelease, corner + QPoint(20, 10));
    ASSERT_EQ(host.finishedDrags.size(), 2u);
    EXPECT_EQ(host.finishedDrags[1].before, before);
    EXPECT_EQ(host.finishedDrags[1].after, before.adjusted(0, 0, 20, 10));

    state.SelectedPicture = moving;
    state.SelectedKind = SelectionKind::Picture;
    hotykey(state, kModControl, kKeyLeft);
    EXPECT_EQ(host.finishedDrags.size(), 2u);
}

// The switch is remembered in the editor's settings, in a folder of the
// test's own.
TEST(SnapSwitch, IsRememberedBetweenStarts) {
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    EXPECT_TRUE(LoadSnapToGuides());  // on unless switched off
    CanvasState state{Workspace(std::filesystem::path(settingsDir.path().toStdString()))};
    SetSnapToGuides(state, false);
    EXPECT_FALSE(state.SnapToGuides);
    EXPECT_FALSE(LoadSnapToGuides());
    EXPECT_TRUE(QFileInfo::exists(settingsDir.path() + "/QVEdit/QVEdit.conf"));
    SetSnapToGuides(state, true);
    EXPECT_TRUE(LoadSnapToGuides());
}

} // namespace
} // namespace qv::testing

namespace qv::testing {
namespace {

// The grid takes an axis that no guide is near; a guide within reach wins.
// Only the left and top edges take part here.
struct GridShiftCase {
    const char* name;
    QRect r;
    std::vector<int> guideXs;
    int spacing;
    QPoint shift;
};

void PrintTo(const GridShiftCase& c, std::ostream* os) { *os << c.name; }

class GridShifts : public ::testing::TestWithParam<GridShiftCase> {};

TEST_P(GridShifts, NearestGridLineWithinReach) {
    const GridShiftCase& c = GetParam();
    SnapLines lines;
    lines.xs = c.guideXs;
    EXPECT_EQ(SnapShift(c.r, kSnapLeft | kSnapTop, lines, c.spacing), c.shift);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridShifts,
    ::testing::Values(GridShiftCase{"NoGrid", QRect(13, 21, 50, 30), {}, 0, {0, 0}},
                      GridShiftCase{"EightLeftAndTop", QRect(13, 21, 50, 30), {}, 8, {3, 3}},
                      GridShiftCase{"TenLeftAndTop", QRect(13, 21, 50, 30), {}, 10, {-3, -1}},
                      GridShiftCase{"NegativeCoordinates", QRect(-13, -22, 40, 40), {}, 10, {3, 2}},
                      GridShiftCase{"GuideWins", QRect(13, 21, 50, 30), {17}, 8, {4, 3}},
                      GridShiftCase{"GuideOutOfReachLeavesTheGrid", QRect(13, 21, 50, 30), {40}, 8, {3, 3}}),
    [](const ::testing::TestParamInfo<GridShiftCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv::testing
