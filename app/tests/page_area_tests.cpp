// The main window's page area: the whole device screen above the status
// strip, the hint before the first mode, and the view scale (zoom) with the
// mouse, the handles and dropped files mapped through it.
#include "app/tests/app_fixture.h"
#include "canvas/page_zoom.h"
#include "canvas/snapping.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "preview/preview_server.h"

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

namespace qv::testing {
namespace {

// Rows of the device screen. The page widget may be taller, so the tests measure this many rows
// from the page's top instead of using its height.
constexpr int kScreenRows = 768;

// Each test makes its own AppUnderTest on `ws` inside the test body, so the workspace is filled
// before the window exists and outlives it.
class PageArea : public ::testing::Test {
protected:
    void SetUp() override { ws.Complete(); }
    AppWorkspace ws;
};

// A home picture on the screen's bottom rows (page rows 723 to 767, as the
// records store it: top minus 61).
const char* const kBottomPicture = "T000014000000000100 662 120 45  hsy.png";

TEST_F(PageArea, EveryRowOfTheDeviceScreenLiesAboveTheStatusStrip) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // The record has to be in the file before Home builds the page from it. Its top of 662 becomes
    // page row 723 (662 + 61), and 45 rows from there end on row 767.
    ws.WriteBytes("TXT/process.txt", ws.ReadBytes("TXT/process.txt") + kBottomPicture + "\r\n");
    f.Run(CommandId::Home);
    ASSERT_NE(f.BuiltPage(), nullptr);
    TMS& page = *f.BuiltPage();
    // Lets pending layout and resize events run, so that the positions mapped below are the final
    // ones.
    QCoreApplication::processEvents();
    ASSERT_GE(page.height(), kScreenRows);
    const QRect screen = QRect(page.mapTo(&f, QPoint(0, 0)), QSize(1024, kScreenRows));
    // QRect::bottom() is the last row inside the rectangle, so the + 1 here and the - 1 below
    // demand that page and panels share no row.
    EXPECT_GE(screen.top(), f.Panel1->geometry().bottom() + 1);
    EXPECT_LE(screen.bottom(), f.Panel2->geometry().top() - 1);
    EXPECT_LE(f.Panel2->geometry().bottom(), f.rect().bottom());
    EXPECT_EQ(f.Panel2->width(), f.width());

    // The picture on the last rows is reached by the mouse through the window.
    TA* bottom = PictureWithId(page, "40000");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->geometry(), QRect(100, 723, 120, 45));
    const QPoint lastRow = page.mapTo(&f, QPoint(120, kScreenRows - 2));
    // childAt finds what a real click would meet, so a strip lying over row 766 would be returned
    // here instead of the picture. A child widget of the picture counts as the picture too.
    QWidget* hit = f.childAt(lastRow);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == bottom || bottom->isAncestorOf(hit)) << hit->metaObject()->className();
    // QTest delivers the click straight to the widget it is given, without looking at what covers
    // it. That is why the target comes from childAt, with the point mapped into that widget.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&f, lastRow));
    EXPECT_EQ(f.Labely->text(), QStringLiteral("723"));
    EXPECT_EQ(f.State().NextScreenId, "40000");
    EXPECT_TRUE(app.failures.empty());
}

TEST_F(PageArea, StatusStripLabelsKeepTheirOwnRoomsWithLongTexts) {
    // The preview needs a port of its own, and 0 means that none was found.
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    f.Run(CommandId::Preview);
    ASSERT_TRUE(f.Server() && f.Server()->IsRunning());
    // The counter, the coordinates and the file name get long texts together, with the server's
    // address showing as well, so that the labels compete for the strip's width.
    f.ShowPageCounter(999, 999);
    f.ShowElementBounds(QRect(-999, -999, 9999, 9999));
    f.ShowPictureName(QStringLiteral("a_very_long_picture_file_name_of_a_dish.png"));
    auto* address = f.Panel2->findChild<QLabel*>("LabelAddress");
    ASSERT_NE(address, nullptr);
    ASSERT_FALSE(address->text().isEmpty());

    std::vector<QWidget*> parts;
    // Direct children share the panel's coordinates, so their geometries can be compared. Deeper
    // ones are placed relative to their own parents. Hidden parts are left out because they may
    // overlap without harm.
    for (QWidget* w : f.Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible()) parts.push_back(w);
    for (QWidget* a : parts) {
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_TRUE(f.Panel2->rect().contains(a->geometry().left(), 3));
        // Every text whole in its own room; only a file name too long for
        // the strip is cut at its room's edge.
        if (auto* label = qobject_cast<QLabel*>(a); label && label != f.tpname) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        }
        // Compares every visible part with every other one. Rectangles that merely touch do not
        // intersect, so neighbours may stand edge to edge.
        for (QWidget* b : parts) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->objectName().toStdString();
            }
        }
    }
    // The addresses stand apart from the page counter and the coordinates.
    EXPECT_GE(address->x() - (f.Label2->x() + f.Label2->fontMetrics().horizontalAdvance(f.Label2->text())), 6);
    // The gap is counted from where the drawn text ends, because a label may be wider than its
    // text. At least 6 pixels must stay free.
    EXPECT_GE(f.Label3->x() - (address->x() + address->fontMetrics().horizontalAdvance(address->text())), 6);
    f.Run(CommandId::Preview);
    EXPECT_TRUE(app.failures.empty());
}

// ---- The hint before the first mode ------------------------------------------------

class StartHint : public PageArea, public ::testing::WithParamInterface<bool> {};

// The parameter picks the mode entered first: true clicks Button9 and then Button10, false the
// other way round. The hint has to stay hidden after the second click as well, whichever mode came
// first.
TEST_P(StartHint, ShownInTheEmptyPageAreaUntilAModeIsEntered) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    QCoreApplication::processEvents();
    ASSERT_NE(f.StartHint, nullptr);
    EXPECT_TRUE(f.StartHint->isVisible());
    EXPECT_EQ(f.StartHint->text(), QStringLiteral("点击「首页」编辑首页画面，点击「点菜」编辑点菜画面"));
    const QRect hint(f.StartHint->mapTo(&f, QPoint(0, 0)), f.StartHint->size());
    // The label can be larger than its text, so the rectangle of the centred text is worked out
    // from the font. That text, not the whole label, must fit between the two panels.
    const QRect text = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                           f.StartHint->fontMetrics().size(0, f.StartHint->text()), hint);
    EXPECT_TRUE(QRect(0, f.Panel1->height(), f.width(), f.Panel2->y() - f.Panel1->height()).contains(text));
    // Nothing was read for it.
    EXPECT_EQ(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.State().CurrentRecordFile, "");

    (GetParam() ? f.Button9 : f.Button10)->click();
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_FALSE(f.StartHint->isVisible());
    (GetParam() ? f.Button10 : f.Button9)->click();
    EXPECT_FALSE(f.StartHint->isVisible());
    EXPECT_TRUE(app.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, StartHint, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Home" : "Ordering");
                         });

// ---- Zoom --------------------------------------------------------------------------

class Zoomed : public PageArea {
protected:
    // The home page at `scale`, its ordering entry picture (150, 261, 213 x 307).
    TA* EnterHome(TForm1& f, double scale) {
        // The scale is set before the mode is entered, so the page is built while it already
        // applies.
        f.Zoom->SetScale(scale);
        f.Run(CommandId::Home);
        // Returns null when no page was built. Callers assert on the result, which ends the test
        // before the picture is used.
        if (!f.BuiltPage()) return nullptr;
        QCoreApplication::processEvents();
        return PictureWithId(*f.BuiltPage(), "20000");
    }
    // Where a point of `w` (on the page) is in the view's viewport.
    static QPoint InViewport(TForm1& f, QWidget* w, QPoint local) {
        // Goes from the widget to the page control in unscaled pixels, then to the window, where
        // MapFromContent applies the scale and the offset, and last to the viewport, which
        // receives the mouse events.
        const QPoint window = f.Zoom->MapFromContent(w->mapTo(f.PageControl1, local));
        return f.Zoom->View()->viewport()->mapFrom(&f, window);
    }
};

// One drag made at 75 %, where a page distance is the screen distance divided by 0.75.
struct DragCase {
    const char* name;
    QPoint press;    // in the element
    QPoint drag;     // screen pixels at 75 %
    QRect expected;  // page pixels afterwards
    bool guided;     // an alignment holds (and its guide shows) before the release
};

class ZoomedDrags : public Zoomed, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ZoomedDrags, ScreenPixelsBecomePagePixelsOverTheScale) {
    const DragCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    TA* entry = EnterHome(f, 0.75);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(f.Zoom->Embedded());
    ASSERT_EQ(entry->geometry(), QRect(150, 261, 213, 307));
    QWidget* viewport = f.Zoom->View()->viewport();
    // Worked out once, before the drag. The element moves under the mouse afterwards, so mapping
    // the press point again would give a different place.
    const QPoint from = InViewport(f, entry, c.press);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A stop halfway, as in a real drag. The expected geometry follows from the whole distance
    // alone, so the intermediate move must not add to it.
    QTest::mouseMove(viewport, from + c.drag / 2);
    QTest::mouseMove(viewport, from + c.drag);
    const SnapLines& guides = f.BuiltPage()->ShownGuides();
    // True when a guide shows on either axis, so the unguided cases demand that there is none on
    // both.
    EXPECT_EQ(!guides.xs.empty() || !guides.ys.empty(), c.guided);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + c.drag);
    EXPECT_EQ(entry->geometry(), c.expected);
    EXPECT_EQ(f.Labelx->text(), QString::number(c.expected.left()));
    EXPECT_EQ(f.Labelw->text(), QString::number(c.expected.width()));
    f.Run(CommandId::Save);
    // Records keep page pixels: top minus 61.
    const std::string record = "T000012000000000" + std::to_string(c.expected.left()) + ' ';
    // The left edge follows the fixed start of the record directly, so Body looks for
    // "T000012000000000190 ". The closing space keeps 190 from matching a longer number.
    EXPECT_NE(ws.ReadBytes("TXT/process.txt").find(record), std::string::npos) << ws.ReadBytes("TXT/process.txt");
    EXPECT_TRUE(app.failures.empty());
}

// A drag of (30, 45) on the screen is (40, 60) on the page. Body moves from (150, 261) to (190,
// 321), and the handle, pressed near the corner, makes 213 x 307 into 253 x 367.
INSTANTIATE_TEST_SUITE_P(
    Parts, ZoomedDrags,
    ::testing::Values(DragCase{"Body", {100, 100}, {30, 45}, {190, 321, 213, 307}, false},
                      // The bottom-right handle sizes it by as much.
                      DragCase{"BottomRightHandle", {211, 305}, {30, 45}, {150, 261, 253, 367}, false},
                      // 148 page pixels to the left come within 2 of the page's left
                      // edge, where the picture snaps.
                      DragCase{"OntoAGuide", {100, 100}, {-111, 0}, {0, 261, 213, 307}, true}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

class ZoomedClicks : public Zoomed, public ::testing::WithParamInterface<double> {};

TEST_P(ZoomedClicks, AClickedPictureIsSelectedWithItsHandlesAsAtFullSize) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    TA* entry = EnterHome(f, GetParam());
    ASSERT_NE(entry, nullptr);
    // A widget reports focus only while its window is active, so hasFocus() below depends on this.
    QApplication::setActiveWindow(&f);
    // At 100 % there is no view in between and the picture takes the click in its own coordinates.
    // At other scales the click goes to the viewport and has to be mapped back.
    QWidget* target = f.Zoom->Embedded() ? f.Zoom->View()->viewport() : static_cast<QWidget*>(entry);
    const QPoint at = f.Zoom->Embedded() ? InViewport(f, entry, {100, 100}) : QPoint(100, 100);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    EXPECT_EQ(f.State().SelectedPicture, entry);
    EXPECT_EQ(f.Labelx->text(), QStringLiteral("150"));
    // Focused: the handles are drawn in black.
    EXPECT_TRUE(entry->hasFocus());
    EXPECT_TRUE(app.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, ZoomedClicks, ::testing::Values(1.0, 0.75, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             // The conversion to int cuts off fractions. 0.75 and 1.5 are exact in
                             // binary and give 75 and 150, but a scale such as 0.29 would come out
                             // as 28.
                             return "Percent" + std::to_string(int(info.param * 100));
                         });

TEST_F(Zoomed, TheCategoryStripTakesClicksThroughTheView) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Zoom->SetScale(0.75);
    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr);
    QCoreApplication::processEvents();
    ClickLabel* second = f.Strip->CategoryLabels[1];
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(f.Zoom->View()->viewport(), Qt::LeftButton, {}, InViewport(f, second, {20, 20}));
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    EXPECT_NE(f.BuiltPage(), nullptr);
    // The label is fetched from the strip again instead of through `second`, so the check does not
    // rely on the click keeping the same label object.
    EXPECT_EQ(f.Strip->CategoryLabels[1]->fontColor(), QColor(Qt::yellow));
    EXPECT_TRUE(app.failures.empty());
}

TEST_F(Zoomed, DroppedFilesLandAtThePagePointUnderTheMouse) {
    // A second workspace, so that the dropped file comes from outside the one the editor works on.
    AppWorkspace outside;
    outside.Picture("photo.png", 64, 48);
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    ASSERT_NE(EnterHome(f, 0.75), nullptr);
    TMS& page = *f.BuiltPage();
    const QPoint at(418, 298);  // 420, 300 in the page control: whole pixels at 75 %
    const QPoint inControl = page.mapTo(f.PageControl1, at);
    const QPoint pos = f.Zoom->MapFromContent(inControl);
    // The page control starts 57 rows down in the window, so (420, 300) lands at (315, 225 + 57) =
    // (315, 282).
    EXPECT_EQ(pos, QPoint(0, 57) + inControl * 0.75);
    // Both events keep a pointer to this object, so it must live until the drop has been handled.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(outside.Path("TP/photo.png").string()))});
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
    // Sent to the window itself, so the position is in window coordinates and the window has to
    // undo the scale.
    QApplication::sendEvent(&f, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&f, &drop);
    ASSERT_FALSE(page.Pictures.Live().empty());
    EXPECT_EQ(page.Pictures.Live().back()->FileNamePart(), "photo.png");
    // The picture's top left corner lands exactly on the page point, in page pixels.
    EXPECT_EQ(page.Pictures.Live().back()->Bounds().topLeft(), at);
    EXPECT_TRUE(app.failures.empty());
}

struct ZoomKeyCase {
    const char* name;
    double from;
    Qt::Key key;
    double to;
};

class ZoomKeys : public Zoomed, public ::testing::WithParamInterface<ZoomKeyCase> {};

TEST_P(ZoomKeys, ChangeTheScale) {
    const ZoomKeyCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    TA* entry = EnterHome(f, c.from);
    ASSERT_NE(entry, nullptr);
    QApplication::setActiveWindow(&f);
    // The key goes to the window, not to the page or a picture, so the shortcut must work from
    // there.
    QTest::keyClick(&f, c.key, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.Zoom->Scale(), c.to);
    // The page keeps its pixels whatever the scale.
    EXPECT_EQ(entry->geometry(), QRect(150, 261, 213, 307));
    EXPECT_EQ(f.Zoom->Embedded(), c.to != 1.0);
    if (c.to == 1.0) {
        // Back as it was: the page control is the window's own child again.
        EXPECT_EQ(f.PageControl1->parentWidget(), &f);
        // A widget can have a parent and still be a window of its own, so the parent check alone
        // would not show this.
        EXPECT_FALSE(f.PageControl1->isWindow());
        EXPECT_EQ(f.PageControl1->geometry().topLeft(), QPoint(0, 57));
        EXPECT_FALSE(f.Zoom->View()->isVisible());
        // The hit test proves that nothing, such as the hidden view, still covers the page.
        EXPECT_EQ(f.childAt(entry->mapTo(&f, QPoint(100, 100))), entry);
    }
    EXPECT_TRUE(app.failures.empty());
}

// Steps land on whole tenths: from 0.75 one step in gives 0.8, not 0.85. Both the equals and the
// plus key zoom in.
INSTANTIATE_TEST_SUITE_P(
    Keys, ZoomKeys,
    ::testing::Values(ZoomKeyCase{"ResetFrom75", 0.75, Qt::Key_0, 1.0},
                      ZoomKeyCase{"ResetFrom150", 1.5, Qt::Key_0, 1.0},
                      ZoomKeyCase{"InFrom75", 0.75, Qt::Key_Equal, 0.8},
                      ZoomKeyCase{"InFrom100", 1.0, Qt::Key_Plus, 1.1},
                      ZoomKeyCase{"OutFrom100", 1.0, Qt::Key_Minus, 0.9},
                      ZoomKeyCase{"OutFrom90", 0.9, Qt::Key_Minus, 0.8}),
    [](const ::testing::TestParamInfo<ZoomKeyCase>& info) { return std::string(info.param.name); });

TEST_F(Zoomed, CtrlWheelZoomsAndAPlainWheelDoesNot) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    TA* entry = EnterHome(f, 1.0);
    ASSERT_NE(entry, nullptr);
    auto wheel = [&](QWidget* target, QPoint local, int dy, Qt::KeyboardModifiers modifiers) {
        // The turn is given as an angle, where 120 is one notch of a common mouse wheel and a
        // negative value turns towards the user.
        QWheelEvent event(QPointF(local), QPointF(target->mapToGlobal(local)), {}, QPoint(0, dy), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // At full size the picture itself gets the event, so the zoom must work with the mouse over an
    // element. From 0.9 on, the viewport is the target.
    wheel(entry, {50, 50}, -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.Zoom->Scale(), 0.9);
    QWidget* viewport = f.Zoom->View()->viewport();
    wheel(viewport, InViewport(f, entry, {50, 50}), -120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(f.Zoom->Scale(), 0.9);
    wheel(viewport, InViewport(f, entry, {50, 50}), 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(f.Zoom->Scale(), 1.0);
    EXPECT_FALSE(f.Zoom->Embedded());
}

struct ScreenCase {
    const char* name;
    QRect available;
    bool scaled;
};

class FitToScreen : public PageArea, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(FitToScreen, TheWholeWindowFitsAndTheWholeScreenShows) {
    const ScreenCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    const QSize full = f.size();
    // The scale is chosen before any page exists, and entering Home afterwards must keep it.
    f.FitToScreen(c.available);
    f.Run(CommandId::Home);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Zoom->Scale() < 1.0, c.scaled);
    // With enough room the window keeps its size and the page is not shown through the view, so
    // the checks below do not apply.
    if (!c.scaled) {
        EXPECT_EQ(f.size(), full);
        return;
    }
    // The window with a title bar fits on the screen, the strip below the page.
    EXPECT_TRUE(c.available.contains(f.frameGeometry()));
    // At the next step up it would not.
    EXPECT_GT((f.height() - f.Zoom->Area().height()) + 770 * (f.Zoom->Scale() + 0.01),
              c.available.height() - (f.frameGeometry().height() - f.height()));
    QGraphicsView* view = f.Zoom->View();
    ASSERT_TRUE(view->isVisible());
    EXPECT_LE(view->geometry().bottom(), f.Panel2->geometry().top() - 1);
    EXPECT_GE(view->geometry().top(), f.Panel1->geometry().bottom() + 1);
    EXPECT_LE(f.Panel2->geometry().bottom(), f.rect().bottom());
    // The last screen row of the page is in the view, without scrolling.
    const QPoint lastRow = f.Zoom->MapFromContent(f.BuiltPage()->mapTo(f.PageControl1, QPoint(1023, kScreenRows - 1)));
    // Pixel (1023, 767), the bottom right corner of the device screen, must be inside the view, so
    // this covers the last column too.
    EXPECT_TRUE(view->geometry().contains(lastRow)) << lastRow.x() << ',' << lastRow.y();
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_TRUE(app.failures.empty());
}

// The available area is the screen less what the desktop keeps: 1366 x 736 and 1280 x 720 force a
// smaller scale, 1920 x 1040 does not.
INSTANTIATE_TEST_SUITE_P(
    Screens, FitToScreen,
    ::testing::Values(ScreenCase{"Laptop1366x768", QRect(0, 0, 1366, 768 - 32), true},
                      ScreenCase{"Small1280x720", QRect(0, 0, 1280, 720), true},
                      ScreenCase{"FullHd", QRect(0, 0, 1920, 1080 - 40), false}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv::testing
