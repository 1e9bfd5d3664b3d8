// Keyboard nudging of the selected element and the background's cursor rule.
#include "canvas/tests/canvas_fixture.h"

#include "canvas/nudge.h"
#include "canvas/selection.h"
#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

namespace qv::testing {
namespace {

struct NudgeCase {
    unsigned modifiers, key;
    QRect expected;  // from (0, 61, 300, 180)
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NudgeCase& c, std::ostream* os) { *os << "modifiers " << c.modifiers << ", key " << c.key; }

class NudgeTest : public CanvasTest {
protected:
    void SetUp() override { WritePicture("TP/x.png"); }

    TA* Picture(TMS& page, const std::string& kind, QRect bounds) {
        TA* e = page.Pictures.New();
        e->SetRecord(RecordOfKind(kind));
        e->SetPicture(Path("TP/x.png"));
        e->SetBounds(bounds);
        e->show();
        return e;
    }
    TB* Table(TMS& page, QRect bounds) {
        TB* e = page.Tables.New();
        e->SetBounds(bounds);
        e->show();
        return e;
    }
};

class NudgeRows : public NudgeTest, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(NudgeRows, ChangesTheSelectedPicture) {
    const NudgeCase c = GetParam();
    TMS& page = HomePage();
    TA* e = Picture(page, "T", QRect(0, 61, 300, 180));
    state.SelectedPicture = e;
    state.SelectedKind = SelectionKind::Picture;
    EXPECT_TRUE(hotykey(state, c.modifiers, c.key));
    EXPECT_EQ(e->Bounds(), c.expected);
    EXPECT_EQ(host.bounds, c.expected);
    // The message form carries the modifiers low and the key high.
    ClearPage(page);
    TA* f = Picture(page, "T", QRect(0, 61, 300, 180));
    SetSelection(state, f);
    EXPECT_TRUE(hotykey(state, static_cast<std::uint32_t>(c.key << 16 | c.modifiers)));
    EXPECT_EQ(f->Bounds(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, NudgeRows, ::testing::Values(
    NudgeCase{kModControl, kKeyLeft, QRect(-1, 61, 300, 180)},
    NudgeCase{kModControl, kKeyUp, QRect(0, 60, 300, 180)},
    NudgeCase{kModControl, kKeyRight, QRect(1, 61, 300, 180)},
    NudgeCase{kModControl, kKeyDown, QRect(0, 62, 300, 180)},
    NudgeCase{kModShift, kKeyLeft, QRect(0, 61, 299, 180)},
    NudgeCase{kModShift, kKeyUp, QRect(0, 61, 300, 179)},
    NudgeCase{kModShift, kKeyRight, QRect(0, 61, 301, 180)},
    NudgeCase{kModShift, kKeyDown, QRect(0, 61, 300, 181)}));

TEST_F(NudgeTest, OnlyExactModifiersAndArrowKeys) {
    TMS& page = HomePage();
    TA* e = Picture(page, "T", QRect(10, 61, 100, 100));
    state.SelectedPicture = e;
    state.SelectedKind = SelectionKind::Picture;
    const struct { unsigned m, k; } ignored[] = {
        {kModControl | kModShift, kKeyLeft}, {kModControl | 1u, kKeyRight}, {kModShift | 8u, kKeyDown},
        {0, kKeyUp}, {1, kKeyLeft}, {kModControl, 0x24}, {kModShift, 0x29}, {kModControl, 0x41}};
    for (const auto& i : ignored) {
        EXPECT_FALSE(hotykey(state, i.m, i.k)) << i.m << " " << i.k;
        EXPECT_EQ(e->Bounds(), QRect(10, 61, 100, 100));
    }
}

TEST_F(NudgeTest, MinimumsApplyToTheKeysToo) {
    TMS& page = OrderingPage(G("01热菜"));
    TA* v = Picture(page, "V", QRect(0, 61, 300, 180));
    state.SelectedPicture = v;
    state.SelectedKind = SelectionKind::Picture;
    hotykey(state, kModShift, kKeyUp);
    hotykey(state, kModShift, kKeyLeft);
    EXPECT_EQ(v->size(), QSize(300, 180));
    TB* t = Table(page, QRect(0, 61, 100, 20));
    state.SelectedTable = t;
    state.SelectedKind = SelectionKind::Table;
    hotykey(state, kModShift, kKeyUp);
    EXPECT_EQ(t->size(), QSize(100, 19));
    EXPECT_EQ(host.bounds, QRect(0, 61, 100, 19));
    EXPECT_EQ(v->size(), QSize(300, 180));  // kind 2 acts on the table only
}

TEST_F(NudgeTest, NoTargetChangesNothing) {
    TMS& page = HomePage();
    TA* e = Picture(page, "T", QRect(0, 61, 100, 100));
    state.SelectedPicture = e;  // selected by a build, but no kind clicked yet
    EXPECT_FALSE(hotykey(state, kModControl, kKeyLeft));
    EXPECT_EQ(e->Bounds(), QRect(0, 61, 100, 100));
    EXPECT_EQ(host.boundsUpdates, 0);
    state.SelectedKind = SelectionKind::Picture;
    page.Pictures.Delete(e);
    EXPECT_FALSE(hotykey(state, kModControl, kKeyLeft));
    state.SelectedKind = SelectionKind::Table;  // no table ever selected
    EXPECT_FALSE(hotykey(state, kModControl, kKeyLeft));
    EXPECT_EQ(host.boundsUpdates, 0);
}

TEST_F(NudgeTest, NudgedPositionIsSaved) {
    Write("TXT/process.txt", Lines({"T0000112345000000   0   100 80  x.png"}));
    TMS& page = HomePage();
    BuildHomeLevel(page);
    page.Pictures.Live()[0]->Select();
    hotykey(state, kModControl, kKeyLeft);
    ASSERT_TRUE(SaveHomeLevel(&page));
    EXPECT_EQ(Read("TXT/process.txt"), Lines({"T000011234500000-1  0   100 80  x.png"}));
}

TEST_F(NudgeTest, AnElementTheOperatorCannotSeeIsNoTarget) {
    // On the top level the common elements are built but not shown; one
    // named as the selection must not be moved by a hot key unseen (the next
    // save would carry the move to every level).
    const std::string common = "C000015000000000400 40  160 60  x.png";
    Write("TXT/process.txt", Lines({"T0000112345000000   0   100 80  x.png", common}));
    TMS& page = HomePage();
    BuildHomeLevel(page);
    state.SelectedPicture = page.Pictures.Live().back();
    state.SelectedKind = SelectionKind::Picture;
    EXPECT_FALSE(state.SelectedPicture->isVisibleTo(&page));
    EXPECT_FALSE(hotykey(state, kModControl, kKeyRight));
    EXPECT_FALSE(hotykey(state, kModShift, kKeyDown));
    EXPECT_EQ(state.SelectedPicture->Bounds(), QRect(400, 101, 160, 60));
    EXPECT_EQ(host.boundsUpdates, 0);
    ASSERT_TRUE(SaveHomeLevel(&page));
    EXPECT_EQ(Read("TXT/process.txt"), Lines({"T0000112345000000   0   100 80  x.png", common}));

    // On any other level the same element shows; a build selects nothing,
    // and once the operator selects it, it is nudged.
    ClearPage(page);
    page.Frame.at.screenId = "12345";
    BuildHomeLevel(page);
    EXPECT_FALSE(hotykey(state, kModControl, kKeyRight));
    page.Pictures.Live().back()->Select();
    EXPECT_TRUE(hotykey(state, kModControl, kKeyRight));
    EXPECT_EQ(state.SelectedPicture->Bounds(), QRect(401, 101, 160, 60));
}

// An ordering record cannot hold the top edge of the device's screen (page
// top 61: its Y of 0 reads as 61), so a nudge or a drag that ends there goes
// one pixel further on and the page keeps what the operator sees once it is
// written and built again.
struct EdgeCase {
    const char* what;
    int fromTop;
    enum { Up, Down, Drag } road;
    int dy;  // the drag's vertical distance
    int expectedTop;
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }

class ScreenEdge : public NudgeTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ScreenEdge, AMoveOntoTheEdgeEndsOnAPlaceThePageKeeps) {
    const EdgeCase c = GetParam();
    WriteCatalogue({});
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Picture(page, "V", QRect(100, c.fromTop, 300, 180));
    e->SetPicture(Path("TP/x.png"));
    SetSelection(state, e);
    if (c.road == EdgeCase::Drag) {
        QWindow* window = pageControl->windowHandle();
        auto at = [&](int x, int y) { return page.mapTo(pageControl.get(), QPoint(x, y)); };
        // Alt: no snapping, the drag ends where the mouse does.
        QTest::mousePress(window, Qt::LeftButton, Qt::AltModifier, at(200, c.fromTop + 50));
        QTest::mouseMove(window, at(200, c.fromTop + 50 + c.dy));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::AltModifier, at(200, c.fromTop + 50 + c.dy));
    } else {
        EXPECT_TRUE(hotykey(state, kModControl, c.road == EdgeCase::Up ? kKeyUp : kKeyDown));
    }
    EXPECT_EQ(e->Bounds(), QRect(100, c.expectedTop, 300, 180));
    EXPECT_EQ(host.bounds, e->Bounds());
    EXPECT_EQ(PlaceAsWritten(page, e->Bounds()), e->Bounds());
}

INSTANTIATE_TEST_SUITE_P(Roads, ScreenEdge, ::testing::Values(
    EdgeCase{"up_from_62", 62, EdgeCase::Up, 0, 60},
    EdgeCase{"down_from_60", 60, EdgeCase::Down, 0, 62},
    EdgeCase{"up_from_63", 63, EdgeCase::Up, 0, 62},
    EdgeCase{"drag_up_onto_the_edge", 161, EdgeCase::Drag, -100, 60},
    EdgeCase{"drag_down_onto_the_edge", 11, EdgeCase::Drag, 50, 62}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(NudgeTest, BackgroundCursorRule) {
    TMS& page = HomePage();
    imgfMouseMove(page, Qt::ArrowCursor);
    EXPECT_EQ(page.cursor().shape(), Qt::CrossCursor);
    imgfMouseMove(page, Qt::CrossCursor);
    EXPECT_EQ(page.cursor().shape(), Qt::ArrowCursor);
    // A mouse move over the background applies the rule with the window's cursor.
    host.windowCursor = Qt::ArrowCursor;
    page.setCursor(Qt::BusyCursor);
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 300), QPointF(page.Background->mapToGlobal(QPoint(300, 300))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page.Background, &move);
    EXPECT_EQ(page.cursor().shape(), Qt::CrossCursor);
}

} // namespace
} // namespace qv::testing
