// Picture and table elements: handles and their hit test, minimum sizes,
// dragging and sizing with the mouse, captions and rows measured with the
// real font, the mouse-down rules and the drawing.
#include "canvas/tests/canvas_fixture.h"
#include "canvas/nudge.h"
#include "canvas/selection.h"

#include "canvas/captions.h"
#include "canvas/page_io.h"
#include "canvas/picture_renderer.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "platform/errors.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTest>
#include <QTemporaryDir>
#include <QWindow>

#include <fstream>

namespace qv::testing {
namespace {

// ---- Handles ------------------------------------------------------------------

struct HitCase {
    // The element's size, the point inside it and the expected handle code, 0 when no handle holds
    // the point.
    int w, h, x, y, code;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.w << "x" << c.h << " at (" << c.x << ", " << c.y << ")"; }

class HitTestCase : public ::testing::TestWithParam<HitCase> {};

// Handles overlap on small elements, so the order in which they are tried is part of what is
// checked, not just their rectangles.
TEST_P(HitTestCase, AnswersTheLastHandleHoldingThePoint) {
    const HitCase c = GetParam();
    EXPECT_EQ(HitTestHandles(ComputeHandles(c.w, c.h), c.x, c.y), c.code)
        << c.w << "x" << c.h << " at " << c.x << "," << c.y;
}

// A handle is 5 pixels wide and its far edge is exclusive. On 300 x 180 the left one covers x 0 to
// 4 and y 87 to 91, since 180 / 2 - 3 = 87; the pairs of neighbouring points test each edge from
// both sides. The sizes 6 and 10 make handles overlap.
INSTANTIATE_TEST_SUITE_P(Edges, HitTestCase, ::testing::Values(
    HitCase{300, 180, 299, 90, 11},   // right edge column is inside
    HitCase{300, 180, 300, 90, 0},    // right is exclusive
    HitCase{300, 180, 295, 90, 11},
    HitCase{300, 180, 294, 90, 0},
    HitCase{300, 180, 4, 90, 10},
    HitCase{300, 180, 5, 90, 0},
    HitCase{300, 180, 0, 86, 0},      // left handle spans H/2-3 .. H/2+2
    HitCase{300, 180, 0, 87, 10},
    HitCase{300, 180, 0, 91, 10},
    HitCase{300, 180, 0, 92, 0},
    HitCase{300, 180, 0, 0, 13},
    HitCase{300, 180, 4, 4, 13},
    HitCase{300, 180, 5, 4, 0},
    HitCase{300, 180, 147, 0, 12},
    HitCase{300, 180, 151, 4, 12},
    HitCase{300, 180, 152, 0, 0},
    HitCase{300, 180, 299, 0, 14},
    HitCase{300, 180, 299, 179, 17},
    HitCase{300, 180, 299, 180, 0},
    HitCase{300, 180, 150, 179, 15},
    HitCase{300, 180, 0, 179, 16},
    HitCase{300, 180, 150, 90, 0},
    HitCase{301, 181, 147, 0, 12},    // 301/2 rounds toward zero
    HitCase{6, 6, 2, 2, 10},          // all eight overlap: the left handle (last) wins
    HitCase{6, 6, 5, 5, 17},          // only the bottom-right holds it
    HitCase{6, 6, 5, 0, 11},          // top-right and right: right wins
    HitCase{10, 10, 4, 4, 10}));      // top-left, top, left: left wins

// Pins the order of the array, clockwise from the top left with the left handle last, which the
// hit test's answers for overlapping handles rest on. Both sides are odd here: 301 / 2 - 3 = 147
// and 181 / 2 - 3 = 87.
TEST(Handles, RectanglesFollowTheSize) {
    auto h = ComputeHandles(301, 181);
    EXPECT_EQ(h[0], (HandleRect{0, 0, 5, 5}));
    EXPECT_EQ(h[1], (HandleRect{147, 0, 152, 5}));
    EXPECT_EQ(h[2], (HandleRect{296, 0, 301, 5}));
    EXPECT_EQ(h[3], (HandleRect{296, 87, 301, 92}));
    EXPECT_EQ(h[4], (HandleRect{296, 176, 301, 181}));
    EXPECT_EQ(h[5], (HandleRect{147, 176, 152, 181}));
    EXPECT_EQ(h[6], (HandleRect{0, 176, 5, 181}));
    EXPECT_EQ(h[7], (HandleRect{0, 87, 5, 92}));
}

struct SizeCase {
    // The handle dragged and how far the mouse went from the press.
    int code, dx, dy;
    QRect expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << "handle " << c.code << " by (" << c.dx << ", " << c.dy << ")"; }

class SizedBoundsCase : public ::testing::TestWithParam<SizeCase> {};

// The start rectangle has its right and bottom edges at 500 and the minimum is 300 x 180, so there
// is room to shrink by 100 across and 120 down before the limit holds.
TEST_P(SizedBoundsCase, MovesOnlyTheNamedEdges) {
    const SizeCase c = GetParam();
    EXPECT_EQ(SizedBounds(QRect(100, 200, 400, 300), c.code, {c.dx, c.dy}, {300, 180}), c.expected)
        << "code " << c.code;
}

// A side handle ignores the movement along its own edge: the top one takes -20 from dy and nothing
// from dx. In the first minimum case the left edge stops at 500 - 300 = 200 and the top at 500 -
// 180 = 320.
INSTANTIATE_TEST_SUITE_P(Handles, SizedBoundsCase, ::testing::Values(
    SizeCase{HTTOPLEFT, -10, -20, QRect(90, 180, 410, 320)},
    SizeCase{HTTOP, -10, -20, QRect(100, 180, 400, 320)},
    SizeCase{HTTOPRIGHT, 10, 20, QRect(100, 220, 410, 280)},
    SizeCase{HTRIGHT, 10, 20, QRect(100, 200, 410, 300)},
    SizeCase{HTBOTTOMRIGHT, 10, 20, QRect(100, 200, 410, 320)},
    SizeCase{HTBOTTOM, 10, 20, QRect(100, 200, 400, 320)},
    SizeCase{HTBOTTOMLEFT, 10, 20, QRect(110, 200, 390, 320)},
    SizeCase{HTLEFT, 10, 20, QRect(110, 200, 390, 300)},
    // Below the minimum the dragged edge stops; the opposite edges stay.
    SizeCase{HTTOPLEFT, 500, 500, QRect(200, 320, 300, 180)},
    SizeCase{HTBOTTOMRIGHT, -500, -500, QRect(100, 200, 300, 180)}));

// ---- Elements on a page -------------------------------------------------------------

class ElementTest : public CanvasTest {
protected:
    // Runs after the base constructor has made the folders and the page control; the pages
    // themselves are made by each test.
    void SetUp() override {
        // The drag rules themselves; snapping has tests of its own.
        state.SnapToGuides = false;
        // Each dish stands for a case: a price with a trailing zero, a zero price, another unit, a
        // name that fills its 18 bytes, and a price that is no number.
        WriteCatalogue({DishLine("11111", "01", "宫保鸡丁", "12.50", "份"),
                        DishLine("22222", "01", "白菜", "0", "份"),
                        DishLine("33333", "01", "鱼香肉丝", "8", "盘"),
                        DishLine("44444", "01", "这是一个非常长的菜", "5", "份"),
                        DishLine("55555", "01", "坏价", "abc", "份")});
        // 33333 gets no picture because it is used in tables alone.
        for (const char* dish : {"TP/11111.png", "TP/22222.png", "TP/44444.png", "TP/55555.png"})
            WritePicture(dish, 64, 32);
        // Twice as wide as high, which the test of proportional drawing counts on.
        WritePicture("TP/x.png", 64, 32);
        WritePicture("TP/enter.png");
    }

    // With `caption`, a dish picture: its file is named after its dish.
    TA* Picture(TMS& page, const std::string& kind, const std::string& file, QRect bounds, bool caption = false) {
        TA* e = page.Pictures.New();
        // The order of these calls matters. SetRecord comes before SetPicture, which writes the
        // file name into the record, and the caption is created before SetBounds, whose size
        // change looks the dish up and fills it.
        Element record = RecordOfKind(kind);
        record.elementId = "12345";
        record.backLink = "00001";
        record.thumb = caption ? ThumbState::Shown : ThumbState::None;
        e->SetRecord(record);
        e->SetPicture(Path("TP/" + file));
        if (caption) e->CreateCaptionGroup(QStringLiteral("菜品名称"));
        e->SetBounds(bounds);
        e->show();
        return e;
    }

    TB* Table(TMS& page, std::vector<std::string> ids, QRect bounds) {
        TB* e = page.Tables.New();
        e->SetDishIds(ids);
        // The ids serve as placeholder texts until SetBounds replaces them with names and prices,
        // so the ids and rows have to be in place by then.
        QStringList placeholders;
        for (const auto& id : ids) placeholders << QString::fromStdString(id);
        e->CreateRowGroup(placeholders, 1);
        e->SetBounds(bounds);
        e->show();
        return e;
    }

    // Mouse events in page coordinates, converted for the element where it is now.
    void Mouse(QEvent::Type type, CanvasElement* e, QPoint pagePoint, Qt::MouseButton button) {
        // Taken from the element's present position: after a drag step the same page point gives
        // another local point, as with a real mouse.
        const QPoint local = pagePoint - e->pos();
        // Qt reports the buttons still held after the event, so a release carries none, and a move
        // names no button of its own.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent ev(type, QPointF(local), QPointF(e->mapToGlobal(local)),
                       type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
        // Delivered before the call returns, so a test can check the outcome on the next line.
        QApplication::sendEvent(e, &ev);
    }
};

// An element's record holds the bounds it has, also while it is hidden (Qt
// then holds its move and resize events back); a record given to it does
// not move it.
TEST_F(ElementTest, TheRecordHoldsTheBoundsTheElementHas) {
    TMS& page = OrderingPage(G("01热菜"));
    // One element of each kind, as both take their record handling from the common base.
    std::vector<CanvasElement*> elements{Picture(page, "C", "x.png", QRect(0, 61, 100, 80)),
                                         Table(page, {"11111"}, QRect(0, 61, 100, 80))};
    for (CanvasElement* e : elements) {
        e->hide();
        Element record = e->Record();
        record.elementId = "54321";
        // Differs from the element's real bounds, to show that SetRecord takes over the id but
        // leaves position and size alone.
        record.bounds = {5, 66, 50, 50};
        e->SetRecord(record);
        EXPECT_EQ(e->Record().bounds, (records::Bounds{0, 61, 100, 80}));
        // The element is still hidden here, so the record cannot have been brought up to date by a
        // delivered Qt event.
        e->SetBounds(20, 81, 60, 40);
        EXPECT_EQ(e->Record().bounds, (records::Bounds{20, 81, 60, 40}));
        EXPECT_EQ(e->Record().elementId, "54321");
    }
}

// The minimum depends on the record's kind, which is why the helper sets the record before the
// bounds.
TEST_F(ElementTest, MinimumSizesWhoeverSetsTheSize) {
    TMS& page = OrderingPage(G("01热菜"));
    TA* v = Picture(page, "V", "x.png", QRect(0, 61, 160, 100));
    EXPECT_EQ(v->size(), QSize(300, 180));
    // Bypasses SetBounds, and the minimum still has to hold.
    v->resize(10, 10);  // Qt's own road
    EXPECT_EQ(v->size(), QSize(300, 180));
    TA* c = Picture(page, "C", "x.png", QRect(0, 61, 10, 10));
    EXPECT_EQ(c->size(), QSize(30, 30));
    // Width and height are limited separately: 31 stays while 29 is raised to 30.
    TA* t = Picture(page, "T", "x.png", QRect(0, 61, 31, 29));
    EXPECT_EQ(t->size(), QSize(31, 30));
    TB* table = Table(page, {"11111"}, QRect(0, 61, 3, 2));
    EXPECT_EQ(table->size(), QSize(3, 2));  // tables have no minimum
}

TEST_F(ElementTest, DragWithAnyButtonHasNoLimit) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        TMS& page = OrderingPage(G("01热菜"));
        TA* e = Picture(page, "V", "x.png", QRect(100, 161, 300, 180));
        // The press lands 50 pixels right of and below the element's corner. That offset is kept
        // through the drag, so a move to (180, 231) puts the corner at (130, 181).
        Mouse(QEvent::MouseButtonPress, e, {150, 211}, button);
        EXPECT_TRUE(e->Dragging);
        EXPECT_EQ(e->DownX, 50);
        Mouse(QEvent::MouseMove, e, {180, 231}, button);
        EXPECT_EQ(e->pos(), QPoint(130, 181));
        EXPECT_EQ(host.bounds, QRect(130, 181, 300, 180));
        // The position is not held within the page: (-300, -400) less the offset of 50 gives
        // (-350, -450).
        Mouse(QEvent::MouseMove, e, {-300, -400}, button);  // far off the page
        EXPECT_EQ(e->pos(), QPoint(-350, -450));
        Mouse(QEvent::MouseButtonRelease, e, {-300, -400}, button);
        EXPECT_FALSE(e->Dragging);
        Mouse(QEvent::MouseMove, e, {0, 0}, button);  // released: no move
        EXPECT_EQ(e->pos(), QPoint(-350, -450));
        EXPECT_EQ(e->size(), QSize(300, 180));
        // Each round builds a new page, so the old one goes first.
        DestroyPages(*pageControl, state);
    }
}

// The same through the window system's event path (QTest), positions
// given on the page so that they stay put while the element moves.
TEST_F(ElementTest, DragAndHandleDragThroughQTest) {
    // Events sent to the window find their widget by position, so this also covers the way from
    // the window to the element, which the direct events of the other tests skip.
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Picture(page, "V", "x.png", QRect(100, 161, 300, 180));
    QWindow* window = pageControl->windowHandle();
    // The window's coordinates are those of the page control, so page points are mapped to it and
    // not to the element.
    auto at = [&](int x, int y) { return page.mapTo(pageControl.get(), QPoint(x, y)); };
    QTest::mousePress(window, Qt::RightButton, {}, at(150, 211));
    EXPECT_EQ(state.SelectedPicture.data(), e);
    QTest::mouseMove(window, at(190, 241));
    EXPECT_EQ(e->pos(), QPoint(140, 191));
    QTest::mouseRelease(window, Qt::RightButton, {}, at(190, 241));
    EXPECT_FALSE(e->Dragging);

    // Top-left handle of the element now at (140, 191): left and top move.
    QTest::mousePress(window, Qt::LeftButton, {}, at(142, 193));
    // From (142, 193) the mouse goes 20 left and 20 up, so the corner moves to (120, 171) and the
    // size grows by 20 each way.
    QTest::mouseMove(window, at(122, 173));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(122, 173));
    EXPECT_EQ(e->geometry(), QRect(120, 171, 320, 200));
}

TEST_F(ElementTest, HandleDragsMoveTheNamedEdgesWithinTheMinimum) {
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Picture(page, "V", "x.png", QRect(100, 161, 300, 180));
    // Two pixels inside the corner, which lies within the 5 pixel handle.
    Mouse(QEvent::MouseButtonPress, e, {102, 163}, Qt::LeftButton);  // top-left handle
    EXPECT_FALSE(e->Dragging);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Nothing);  // a handle press is no click on the element
    // 20 left and 10 up from the press: the size grows from 300 x 180 to 320 x 190.
    Mouse(QEvent::MouseMove, e, {82, 153}, Qt::LeftButton);
    EXPECT_EQ(e->geometry(), QRect(80, 151, 320, 190));
    EXPECT_EQ(host.bounds, QRect(80, 151, 320, 190));  // the status strip follows the sizing
    // 100 right and down from the press would make the element smaller than its minimum. Sizing
    // starts from the bounds at the press, so it ends up exactly where it began.
    Mouse(QEvent::MouseMove, e, {202, 263}, Qt::LeftButton);
    EXPECT_EQ(e->geometry(), QRect(100, 161, 300, 180));  // right and bottom stayed at 400, 341
    Mouse(QEvent::MouseButtonRelease, e, {202, 263}, Qt::LeftButton);
    // After the release a move must not go on sizing.
    Mouse(QEvent::MouseMove, e, {300, 300}, Qt::LeftButton);
    EXPECT_EQ(e->geometry(), QRect(100, 161, 300, 180));

    // Bottom-right, then a right-button press on a handle does nothing.
    Mouse(QEvent::MouseButtonPress, e, {398, 339}, Qt::LeftButton);
    // 15 right and 5 down from the press gives 315 x 185.
    Mouse(QEvent::MouseMove, e, {413, 344}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, e, {413, 344}, Qt::LeftButton);
    EXPECT_EQ(e->geometry(), QRect(100, 161, 315, 185));
    // Neither sizes nor drags: the later move leaves position and size as they are.
    Mouse(QEvent::MouseButtonPress, e, {102, 163}, Qt::RightButton);
    Mouse(QEvent::MouseMove, e, {50, 50}, Qt::RightButton);
    EXPECT_EQ(e->geometry(), QRect(100, 161, 315, 185));
    Mouse(QEvent::MouseButtonRelease, e, {50, 50}, Qt::RightButton);

    // With no minimum, a table follows the mouse down to 300 - 295 = 5 by 180 - 175 = 5.
    TB* table = Table(page, {"11111"}, QRect(500, 200, 300, 180));
    Mouse(QEvent::MouseButtonPress, table, {798, 378}, Qt::LeftButton);
    Mouse(QEvent::MouseMove, table, {503, 203}, Qt::LeftButton);
    EXPECT_EQ(table->geometry(), QRect(500, 200, 5, 5));
    Mouse(QEvent::MouseButtonRelease, table, {503, 203}, Qt::LeftButton);
}

TEST_F(ElementTest, CaptionIsPaddedWithTheRealFont) {
    const QFont font = DefaultCaptionFont();
    // The widths checked below are measured with this font, so with another one in its place the
    // test stops here.
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Sans CJK SC"));
    const QFontMetrics fm(font);
    TMS& page = OrderingPage(G("01热菜"));
    struct Case {
        const char* dish;
        int width;
        QString name, tail;
    } cases[] = {
        {"11111", 300, QStringLiteral("宫保鸡丁"), QStringLiteral("12.5元/份")},
        {"11111", 520, QStringLiteral("宫保鸡丁"), QStringLiteral("12.5元/份")},
        {"22222", 300, QStringLiteral("白菜"), QString()},  // price "0" hidden
    };
    for (const Case& c : cases) {
        TA* e = Picture(page, "V", std::string(c.dish) + ".png", QRect(0, 61, c.width, 180), true);
        const QString caption = e->CaptionText();
        // The blank after the name shows that some padding was put in, even when there is no price
        // to set apart.
        ASSERT_TRUE(caption.startsWith(c.name + " ")) << caption.toStdString();
        ASSERT_TRUE(caption.endsWith(c.tail));
        // What is left between name and price, which has to be blanks and nothing else.
        const QString blanks = caption.mid(c.name.size(), caption.size() - c.name.size() - c.tail.size());
        EXPECT_EQ(blanks.trimmed(), QString());
        // Together these two prove that the padding is the least that suffices: with it the text
        // reaches the width less 16, with one blank fewer it falls short.
        EXPECT_GE(fm.horizontalAdvance(caption) + 16, c.width);
        EXPECT_LT(fm.horizontalAdvance(c.name + blanks.mid(1) + c.tail) + 16, c.width);
        EXPECT_TRUE(e->DrawsCaption());
        // The height of 180 leaves 180 - 30 = 150 for the picture, and the caption starts right
        // below it at 155.
        EXPECT_EQ(e->PictureRect(), QRect(5, 5, c.width - 10, 150));
        EXPECT_EQ(e->CaptionRect(), QRect(5, 155, c.width - 10, 20));
    }
    // A name wider than the element is not cut (in a large caption font).
    QFont large = DefaultCaptionFont();
    // Nine characters of 40 pixels come to 360, more than the 300 of the element, so no blank is
    // added.
    large.setPixelSize(40);
    // Set before the element is made, because the caption takes its font size when it is created.
    state.CaptionFont = large;
    TA* wide = Picture(page, "V", "44444.png", QRect(0, 61, 300, 180), true);
    EXPECT_EQ(wide->CaptionText(), QStringLiteral("这是一个非常长的菜") + QStringLiteral("5元/份"));
    EXPECT_EQ(wide->CaptionRowFont().pixelSize(), 40);
}

TEST_F(ElementTest, CaptionFailureKeepsTheEarlierCaption) {
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Picture(page, "V", "11111.png", QRect(0, 61, 300, 180), true);
    const QString before = e->CaptionText();
    // Changes the dish code but not yet the caption; the look-up for the new dish waits for the
    // next size change.
    e->SetPicture(Path("TP/55555.png"));  // another dish's picture
    // The price "abc" fails to convert while the caption is rebuilt, and SetBounds passes the
    // exception on to its caller.
    EXPECT_THROW(e->SetBounds(0, 61, 400, 180), EConvertError);
    EXPECT_EQ(e->CaptionText(), before);
    // The size is applied before the caption is rebuilt, so the failure does not undo it.
    EXPECT_EQ(e->width(), 400);
    // Here no caller of ours could catch the exception, as Qt's own resize brought the change
    // about.
    e->resize(420, 180);  // from Qt's side the failure goes to the host
    EXPECT_EQ(host.failures.size(), 1u);
}

TEST_F(ElementTest, TableRowsArePaddedWithTheRealFont) {
    const QFontMetrics fm(DefaultCaptionFont());
    TMS& page = OrderingPage(G("01热菜"));
    TB* table = Table(page, {"11111", "22222", "33333"}, QRect(0, 61, 300, 400));
    // The zero price shows in a table row, while a picture's caption leaves it out.
    const QStringList tails = {QStringLiteral("12.5元/份"), QStringLiteral("0元/份"), QStringLiteral("8元/盘")};
    ASSERT_EQ(table->RowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString row = table->RowTexts()[i];
        ASSERT_TRUE(row.endsWith(tails[i])) << row.toStdString();
        // As with captions, the padding is checked to be the least that will do, here with 26 in
        // place of 16.
        EXPECT_GE(fm.horizontalAdvance(row) + 26, 300);
        QString shorter = row;
        shorter.remove(shorter.indexOf(' '), 1);
        EXPECT_LT(fm.horizontalAdvance(shorter) + 26, 300);
    }
    table->SetBounds(0, 61, 40, 400);  // narrower than any text: unpadded
    // The ten blanks are those of the dish file: the name takes 8 of its 18 bytes and is not
    // trimmed for a table.
    EXPECT_EQ(table->RowTexts()[0], QStringLiteral("宫保鸡丁") + QString(10, ' ') + tails[0]);
}

struct LowTableCase {
    int height, columns;
    std::vector<int> shown;  // the rows drawn, in row order
};

void PrintTo(const LowTableCase& c, std::ostream* os) {
    *os << "height " << c.height << ", " << c.columns << " columns";
}

// Built on ElementTest for its dish file; the parameter comes in through the second base.
class LowTable : public ElementTest, public ::testing::WithParamInterface<LowTableCase> {};

// A table too low for its rows shows those that fit at the row font's size
// instead of squeezing all of them into slices; the drawn rows are what the
// rectangles say.
TEST_P(LowTable, ShowsTheRowsThatFitAtAReadableHeight) {
    const LowTableCase c = GetParam();
    const int readable = QFontInfo(DefaultCaptionFont()).pixelSize();
    TMS& page = OrderingPage(G("01热菜"));
    TB* table = page.Tables.New();
    // Ten times the same dish, so that the rows differ in nothing but their place.
    table->SetDishIds(std::vector<std::string>(10, "11111"));
    table->CreateRowGroup(QStringList(10, QStringLiteral("11111")), c.columns);
    // Any colour but white will do: the rows are filled with white, and the gaps between them have
    // to stand out in the picture taken below.
    table->SetOwnColour(QColor(10, 200, 30));
    table->SetBounds(0, 61, 300, c.height);
    table->show();

    std::vector<int> shown;
    std::vector<QRect> rects;
    for (int i = 0; i < table->RowCount(); ++i) {
        const QRect r = table->RowRect(i);
        // A row that does not fit answers with an empty rectangle, so the indices gathered here
        // are those of the rows shown.
        if (r.isEmpty()) continue;
        shown.push_back(i);
        EXPECT_GE(r.height(), readable) << "row " << i;
        EXPECT_TRUE(r.top() >= 5 && r.left() >= 5) << "row " << i;
        // Compared with all rows before it, across columns as well as within one.
        for (const QRect& other : rects) EXPECT_FALSE(r.intersects(other)) << "row " << i;
        rects.push_back(r);
    }
    EXPECT_EQ(shown, c.shown);

    // Painted: one white band per row drawn in the first column, each at least
    // the readable height unless the table cuts it off.
    const QImage shot = table->grab().toImage();
    // In a table 300 wide a single column spans x 5 to 294, so 294 is the last pixel of its rows
    // and just left of the handles. With two columns the point is taken near the right end of the
    // first.
    const int x = c.columns == 1 ? 294 : table->RowRect(0).right() - 1;
    std::vector<int> bands;
    // Goes down one line of pixels and notes the length of each unbroken run of white.
    int run = 0;
    for (int y = 0; y < shot.height(); ++y) {
        if (shot.pixelColor(x, y) == QColor(Qt::white)) {
            ++run;
        } else if (run) {
            bands.push_back(run);
            run = 0;
        }
    }
    // A run that reaches the bottom of the picture has no other colour after it to close it.
    if (run) bands.push_back(run);
    // Ten rows in two columns make five each, so rows 0 to 4 are the ones the line of pixels
    // crosses.
    const size_t perColumn = c.columns == 1 ? c.shown.size() : std::count_if(c.shown.begin(), c.shown.end(),
                                                                             [](int i) { return i < 5; });
    ASSERT_EQ(bands.size(), perColumn);
    // A table 12 high has a list of 2 pixels, and no more than that can be seen of its one row.
    for (int h : bands) EXPECT_GE(h, std::min(readable, c.height - 10));
}

// With rows of 16 and gaps of 20, a column shows (height - 10 + 20) / 36 rows, at least one: 200
// gives 210 / 36 = 5, 100 gives 110 / 36 = 3 and 12 gives 0, raised to 1.
INSTANTIATE_TEST_SUITE_P(Heights, LowTable, ::testing::Values(
    LowTableCase{400, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    LowTableCase{350, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // ten rows of 16 exactly
    LowTableCase{349, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    LowTableCase{200, 1, {0, 1, 2, 3, 4}},
    LowTableCase{30, 1, {0}},
    LowTableCase{12, 1, {0}},                             // cut off, but never a slice
    LowTableCase{200, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    LowTableCase{100, 2, {0, 1, 2, 5, 6, 7}}));

TEST_F(ElementTest, PicturesAreDecodedOnceAndScaledOnlyOnResize) {
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Picture(page, "C", "x.png", QRect(0, 61, 100, 80));
    // The first grab scales the picture and the second has to reuse the result.
    e->grab();
    e->grab();
    EXPECT_EQ(e->Imager.ScaleCount(), 1);
    // A move leaves the size alone, so no new scaling is due.
    e->move(40, 90);
    e->grab();
    EXPECT_EQ(e->Imager.ScaleCount(), 1);
    e->SetBounds(40, 90, 200, 80);
    e->grab();
    // The height is the limit: 32 grows to 70 and 64 to 140. The 50 pixels left of the 190 are
    // halved, which puts the left edge at 5 + 25 = 30.
    EXPECT_EQ(e->Imager.ScaleCount(), 2);
    // 64 x 32 drawn proportionally into 190 x 70, centred.
    EXPECT_EQ(e->Imager.FittedRect(e->PictureRect()), QRect(30, 5, 140, 70));
    const QImage shot = e->grab().toImage();
    // The first point lies within the fitted picture, the second in the room to its left, where
    // the picture must not be stretched.
    EXPECT_EQ(shot.pixelColor(100, 40), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(15, 40), QColor(Qt::red));
}

struct DownCase {
    const char* name;
    const char* mode;    // CurrentRecordFile
    const char* screen;  // CurrentScreenId
    const char* kind;
    const char* file;
    ThumbState showState;
    // Whether the next-page and the thumbnail commands are expected to be on after the press.
    bool next, thumb;
    const char* thumbCaption;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DownCase& c, std::ostream* os) { *os << c.name; }

class MouseDownCase : public ElementTest, public ::testing::WithParamInterface<DownCase> {};

TEST_P(MouseDownCase, SetsSelectionStatusAndToolbar) {
    const DownCase c = GetParam();
    TMS& page = std::string(c.mode) == "layout.txt" ? OrderingPage(G("01热菜")) : HomePage();
    // Set by hand, because the rule for the admin entry depends on the screen the page stands for.
    page.Frame.at.screenId = c.screen;
    TA* e = Picture(page, c.kind, c.file, QRect(10, 71, 300, 180));
    e->SetThumb(c.showState);
    // Switched on beforehand, so that the check below proves the press turned it off.
    host.enabled[CanvasControl::DeleteTable] = true;
    // 50 pixels inside the element and clear of its handles, so the press selects instead of
    // sizing.
    Mouse(QEvent::MouseButtonPress, e, {60, 121}, Qt::LeftButton);
    EXPECT_EQ(state.SelectedPicture.data(), e);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Picture);
    EXPECT_EQ(host.pictureName, QString::fromUtf8(c.file));
    EXPECT_EQ(host.bounds, QRect(10, 71, 300, 180));
    EXPECT_EQ(host.IsEnabled(CanvasControl::NextPage), c.next);
    EXPECT_EQ(host.IsEnabled(CanvasControl::ThumbSwitch), c.thumb);
    EXPECT_EQ(host.thumbSwitchCaption, QString::fromUtf8(c.thumbCaption));
    EXPECT_TRUE(host.IsEnabled(CanvasControl::DeletePicture));
    EXPECT_TRUE(host.IsEnabled(CanvasControl::SetBackground));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::DeleteTable));
    // The ids are those the Picture helper puts into the record. They are checked just where the
    // next-page command can use them.
    if (c.next) {
        EXPECT_EQ(state.NextScreenId, "12345");
        EXPECT_EQ(state.ParentScreenId, "00001");
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, MouseDownCase, ::testing::Values(
    DownCase{"HomePicture", "process.txt", "00001", "T", "x.png", ThumbState::None, true, false, "显示"},
    DownCase{"HomeCommon", "process.txt", "00003", "C", "x.png", ThumbState::None, false, false, "显示"},
    DownCase{"AdminEntryOnRoot", "process.txt", "00001", "T", "enter.png", ThumbState::None, false, false, "显示"},
    DownCase{"AdminNameBelowRoot", "process.txt", "00004", "T", "enter.png", ThumbState::None, true, false, "显示"},
    DownCase{"OrderingDishShown", "layout.txt", "002", "V", "x.png", ThumbState::Shown, true, true, "不显示"},
    DownCase{"OrderingDishHidden", "layout.txt", "002", "V", "x.png", ThumbState::Hidden, true, true, "显示"},
    DownCase{"OrderingCommon", "layout.txt", "002", "C", "x.png", ThumbState::Shown, true, false, "不显示"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementTest, TableMouseDownRules) {
    TMS& page = OrderingPage(G("01热菜"));
    TB* t = Table(page, {"11111"}, QRect(100, 200, 300, 180));
    // Given values that a table press must leave alone (the picture's name) or switch off (the
    // thumbnail command).
    host.pictureName = QStringLiteral("kept.png");
    host.enabled[CanvasControl::ThumbSwitch] = true;
    // The right button selects and starts a drag just as the left one does.
    Mouse(QEvent::MouseButtonPress, t, {150, 250}, Qt::RightButton);
    EXPECT_EQ(state.SelectedTable.data(), t);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Table);
    EXPECT_TRUE(t->Dragging);
    EXPECT_EQ(host.bounds, QRect(100, 200, 300, 180));
    EXPECT_EQ(host.pictureName, QStringLiteral("kept.png"));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::ThumbSwitch));
    EXPECT_TRUE(host.IsEnabled(CanvasControl::DeleteTable));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::DeletePicture));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::SetBackground));
}

TEST_F(ElementTest, HandleColoursFollowTheFocus) {
    // A widget has focus only in the active window, and the handle colours depend on it.
    pageControl->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pageControl.get()));
    TMS& page = OrderingPage(G("01热菜"));
    page.setPalette(QPalette(QColor(10, 200, 30)));
    TA* picture = Picture(page, "C", "x.png", QRect(10, 71, 100, 100));
    TB* table = Table(page, {"11111"}, QRect(300, 71, 100, 100));
    // An unfocused table paints its handles in its own colour, so with the page's colour they
    // blend in.
    table->SetOwnColour(page.PageColour());

    Mouse(QEvent::MouseButtonPress, picture, {60, 121}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, picture, {60, 121}, Qt::LeftButton);
    ASSERT_TRUE(picture->hasFocus());
    // (2, 2) lies in the top-left handle: black with the focus, white or the table's own colour
    // without.
    EXPECT_EQ(picture->grab().toImage().pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(table->grab().toImage().pixelColor(2, 2), QColor(10, 200, 30));

    Mouse(QEvent::MouseButtonPress, table, {350, 121}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, table, {350, 121}, Qt::LeftButton);
    ASSERT_TRUE(table->hasFocus());
    EXPECT_EQ(picture->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    // In an element of 100 x 100 the bottom-right handle starts at 95, so this point shows that
    // the other corners darken too.
    EXPECT_EQ(table->grab().toImage().pixelColor(97, 97), QColor(Qt::black));
}

// The dark handles mark the selection, which a click on the page where no
// element stands takes away: the status strip is emptied, the element
// commands go off, and the hot keys move nothing.
TEST_F(ElementTest, AClickOnEmptyPageSpaceClearsTheSelection) {
    TMS& page = OrderingPage(G("01热菜"));
    TA* picture = Picture(page, "C", "x.png", QRect(10, 71, 100, 100));
    Mouse(QEvent::MouseButtonPress, picture, {60, 121}, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, picture, {60, 121}, Qt::LeftButton);
    ASSERT_EQ(SelectedElement(state), picture);
    ASSERT_TRUE(host.IsEnabled(CanvasControl::DeletePicture));
    EXPECT_EQ(picture->grab().toImage().pixelColor(2, 2), QColor(Qt::black));

    // The background widget gets the click directly, at a point well away from the picture.
    QTest::mouseClick(page.Background, Qt::LeftButton, {}, QPoint(600, 500));
    EXPECT_EQ(SelectedElement(state), nullptr);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Nothing);
    EXPECT_TRUE(host.pictureName.isEmpty());
    // Exactly one clearing of the status strip for the one click.
    EXPECT_EQ(host.statusClears, 1);
    EXPECT_FALSE(host.IsEnabled(CanvasControl::DeletePicture));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::SetBackground));
    EXPECT_EQ(picture->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    // Answers false because there is no element left to move; the geometry below confirms it.
    EXPECT_FALSE(hotykey(state, kModControl, kKeyRight));
    EXPECT_EQ(picture->geometry(), QRect(10, 71, 100, 100));
}

TEST_F(ElementTest, SlotRules) {
    TMS& page = HomePage();
    TA* a = Picture(page, "T", "x.png", QRect(0, 61, 50, 50));
    TA* b = Picture(page, "T", "x.png", QRect(0, 61, 50, 50));
    // Two elements take slots 0 and 1, and Last is the highest index, not a count.
    EXPECT_EQ(page.Pictures.Last, 1);
    page.Pictures.Delete(a);
    EXPECT_EQ(page.Pictures.Last, 1);  // deleting never lowers the last index
    // The slot is emptied but the others do not close up, so the second picture keeps index 1.
    EXPECT_TRUE(page.Pictures[0].isNull());
    EXPECT_EQ(page.Pictures.Live(), std::vector<TA*>{b});
    // Goes behind the last slot and not into the gap at 0, so a new element comes after the
    // existing ones.
    TA* c = page.Pictures.New();
    EXPECT_EQ(page.Pictures[2].data(), c);
    // Unlike Delete, this gives the slot back and lowers Last again.
    page.Pictures.Discard(c);
    EXPECT_EQ(page.Pictures.Last, 1);
}

// ---- A picture that cannot be loaded says why ---------------------------------

struct LoadFaultCase {
    const char* name;
    const char* bytes;  // the file's contents; nullptr: no file
    FailureCause cause;
};

void PrintTo(const LoadFaultCase& c, std::ostream* os) { *os << c.name; }

// Needs no page or workspace, since the renderer is tried on its own.
class PictureLoadFault : public ::testing::TestWithParam<LoadFaultCase> {};

TEST_P(PictureLoadFault, TheFailureCarriesTheCauseAndTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "30003.jpg";
    // The temporary stream closes at the end of the statement, so the file is complete before Load
    // opens it.
    if (GetParam().bytes) std::ofstream(path, std::ios::binary) << GetParam().bytes;
    PictureRenderer renderer;
    // Caught by hand, since the test looks at the cause, file and message the exception carries
    // and not just at its type.
    try {
        renderer.Load(path);
        FAIL() << "loaded";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Cause(), GetParam().cause);
        EXPECT_EQ(e.File(), path.string());
        EXPECT_EQ(e.Message(), "cannot decode picture " + path.string());
    }
}

// An empty file and a missing one have to be told apart: the first is there but cannot be decoded.
INSTANTIATE_TEST_SUITE_P(Faults, PictureLoadFault,
                         ::testing::Values(LoadFaultCase{"Missing", nullptr, FailureCause::MissingFile},
                                           LoadFaultCase{"Empty", "", FailureCause::UndecodablePicture},
                                           LoadFaultCase{"Text", "not a picture\r\n", FailureCause::UndecodablePicture}),
                         [](const ::testing::TestParamInfo<LoadFaultCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv::testing
