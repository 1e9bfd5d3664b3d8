// Arranging a page from the window: stacking, duplicate, the page's own
// arrow keys and Tab, locks, the grid, the key list and the names that
// assistive tools read.
#include "app/key_list.h"
#include "app/tests/app_fixture.h"
#include "canvas/document/page_records.h"
#include "canvas/locks.h"
#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/snapping.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "export/screen_renderer.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace qv::testing {
namespace {

// An ordering record of page 1 of category 01 at page left `x`, page top 400.
std::string Ordering(char kind, int x, int w, int h, const std::string& tail) {
    // Four fields of four characters and the closing zero need 17 bytes. Each number is
    // left-aligned and padded with blanks: x 100 becomes "100 ". The top is written less the band,
    // as the record counts it from below the band while the page counts from its own top.
    char fields[32];
    std::snprintf(fields, sizeof fields, "%-4d%-4d%-4d%-4d", x, 400 - TMS::kBand, w, h);
    return std::string("002") + kind + "00201001" + fields + tail;
}

// The common pictures first (as a workspace that was always saved has
// them), three pictures, two tables.
const std::vector<std::string> kLayout = {
    "002C00100000220 143 120 45  hsy.png",
    "002C00300000513 143 120 45  ydcp.png",
    Ordering('V', 100, 100, 100, "a.png"),
    Ordering('V', 250, 100, 100, "b.png"),
    Ordering('V', 400, 100, 100, "c.png"),
    Ordering('G', 600, 150, 200, "00001"),
    Ordering('G', 800, 150, 200, "00001"),
};

// An element's name in the cases: its picture, or "t" and a table's left.
std::string NameOf(const CanvasElement* e) {
    // A table has no picture name, so its left edge stands in: the one at x 600 is "t600". The
    // name therefore changes when the table moves, and tables can be told apart only while their
    // left edges differ.
    if (const auto* a = qobject_cast<const TA*>(e)) return a->FileNamePart();
    return "t" + std::to_string(e->Bounds().left());
}

// Hidden pictures are passed over, so the result can be clicked. Null means that no such element
// is there. A pointer got here may not outlive an undo, which can build the elements anew; look it
// up again afterwards.
CanvasElement* Element(TMS& page, const std::string& name) {
    for (CanvasElement* e : page.Pictures.LiveElements())
        if (NameOf(e) == name && !e->isHidden()) return e;
    for (CanvasElement* e : page.Tables.LiveElements())
        if (NameOf(e) == name) return e;
    return nullptr;
}

// The record order the writers keep: pictures, then tables.
std::vector<std::string> RecordOrder(const TMS& page) {
    // Hidden elements are counted too, unlike in ShownStack, so the two lists agree only on a page
    // where everything shows.
    std::vector<std::string> out;
    for (const CanvasElement* e : page.Pictures.LiveElements()) out.push_back(NameOf(e));
    for (const CanvasElement* e : page.Tables.LiveElements()) out.push_back(NameOf(e));
    return out;
}

// The elements as the page shows them stacked, bottom first.
std::vector<std::string> ShownStack(const TMS& page) {
    // Qt keeps the child list of a widget in stacking order: raising a child moves it to the end
    // of the list. Walking the children thus reads what is really drawn on top, independently of
    // the lists that the records are written from.
    std::vector<std::string> out;
    for (const QObject* child : page.children())
        if (const auto* e = qobject_cast<const CanvasElement*>(child); e && !e->isHidden()) out.push_back(NameOf(e));
    return out;
}

// The page's elements in the file's order, as the device reads them.
std::vector<std::string> FileOrder(const std::string& bytes) {
    // Lines of other kinds are skipped. A table is named from its X field in the same way as
    // NameOf does it, so the result can be compared directly with RecordOrder and kBuilt.
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(bytes)) {
        const records::OrderingRecord r = records::CutOrderingLine(line);
        if (r.Kind == "G") out.push_back("t" + r.X);
        else if (r.Kind == "V" || r.Kind == "C") out.push_back(r.FileName);
    }
    return out;
}

// A drag of `e` by `delta` from its middle, the modifiers held throughout.
void Drag(CanvasElement* e, QPoint delta, Qt::KeyboardModifiers modifiers = {}) {
    // The path is kept in global coordinates because the element moves under the pointer during
    // the drag. The local position is worked out anew for every event; one fixed at the start
    // would be off by the distance already moved.
    const QPoint from = e->mapToGlobal(e->rect().center());
    const auto send = [&](QEvent::Type type, QPoint global) {
        // Follows Qt's convention: a move names no causing button but reports the left one as
        // held, and a release names the left button but reports none as held.
        QMouseEvent ev(type, QPointF(e->mapFromGlobal(global)), QPointF(global),
                       type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, modifiers);
        QApplication::sendEvent(e, &ev);
    };
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, from + delta);
    send(QEvent::MouseButtonRelease, from + delta);
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

// Every test starts with the layout above, its own empty settings folder and no window. The
// members outlive the windows, which are local to the test bodies.
class Arranging : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings go to a temporary folder, so tests neither see nor change those of the user or
        // of each other. It has to happen before a window is built, since QSettings objects that
        // already exist keep their path.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        // Without set meals the first page shown is category 01's.
        ws.Complete({"01凉菜", "02热菜类"}, false);
        for (const char* name : {"a.png", "b.png", "c.png"}) ws.Picture(name);
        // Written last, so that this is the layout the window reads.
        ws.WriteLines("TXT/layout.txt", kLayout);
    }

    // What a save of the shown page would write now.
    std::string SavedBytes(const TMS& page) const {
        // Nothing is written to disk. The page is merged into the present bytes of the file, so
        // comparing two results shows whether any record would change, including those of other
        // pages.
        return WritePage(ws.ReadBytes("TXT/layout.txt"), PageOf(page, EditorMode::Ordering));
    }

    static void Activate(TForm1& f) {
        // Shortcuts and keyboard focus work only in the active window, and activation may come
        // with a delay, so the helper waits for it.
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    static void Key(TForm1& f, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The key goes to the window and not to a widget, so Qt routes it as it does a real key
        // press: shortcuts first, then the widget with the focus.
        QTest::keyClick(f.windowHandle(), key, modifiers);
    }

    QTemporaryDir settings;
    AppWorkspace ws;
};

// ---- Stacking --------------------------------------------------------------------------

struct StackCase {
    const char* name;
    // A name as NameOf gives it.
    const char* selected;
    CommandId command;
    // The record order after the command; empty: the command is off and
    // `tip` says why.
    std::vector<std::string> order;
    QString tip;
};

// The order right after loading, the same as in kLayout. It is both the record order and the order
// on screen.
const std::vector<std::string> kBuilt = {"hsy.png", "ydcp.png", "a.png", "b.png", "c.png", "t600", "t800"};

// Adds the parameter to the existing fixture, whose base is a plain Test, so WithParamInterface is
// used in place of TestWithParam.
class Stacking : public Arranging, public ::testing::WithParamInterface<StackCase> {};

TEST_P(Stacking, OnlyTheOrderWithinTheRowChangesAsOneStep) {
    const StackCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TMS* page = f.BuiltPage();
    ASSERT_NE(page, nullptr);
    // The starting point is checked in both lists, so that a change in loading is not taken for a
    // fault of the command.
    ASSERT_EQ(RecordOrder(*page), kBuilt);
    ASSERT_EQ(ShownStack(*page), kBuilt);
    CanvasElement* e = Element(*page, c.selected);
    ASSERT_NE(e, nullptr);
    Click(e);
    const std::string before = SavedBytes(*page);
    QAction* action = f.Action(c.command);

    // The table of cases carries the rule: a case without an order expects the command to be off.
    EXPECT_EQ(action->isEnabled(), !c.order.empty());
    // Run is called even when the action is off. It must then change nothing and leave no step in
    // the history.
    f.Run(c.command);
    if (c.order.empty()) {
        EXPECT_EQ(action->toolTip(), c.tip);
        EXPECT_EQ(RecordOrder(*page), kBuilt);
        EXPECT_FALSE(f.History().CanUndo());
        return;
    }
    // Records and widgets are reordered separately, so both have to be checked. If only one moved,
    // the screen would differ from what is saved.
    EXPECT_EQ(RecordOrder(*page), c.order);
    EXPECT_EQ(ShownStack(*page), c.order);
    // The pointer is compared, so the command must move the existing element and keep it selected,
    // not replace it.
    EXPECT_EQ(SelectedElement(f.State()), e);
    EXPECT_EQ(FileOrder(SavedBytes(*page)).size(), 7u);
    EXPECT_EQ(FileOrder(SavedBytes(*page)), c.order);

    // One undo must give back the same bytes as before and empty the history, which shows that the
    // whole reordering was a single step.
    f.Run(CommandId::Undo);
    EXPECT_EQ(RecordOrder(*page), kBuilt);
    EXPECT_EQ(ShownStack(*page), kBuilt);
    EXPECT_EQ(SavedBytes(*page), before);
    EXPECT_FALSE(f.History().CanUndo());
    f.Run(CommandId::Redo);
    EXPECT_EQ(ShownStack(*page), c.order);

    // Saved and built again, as the device and the preview build it.
    f.Run(CommandId::Save);
    EXPECT_EQ(FileOrder(ws.ReadBytes("TXT/layout.txt")), c.order);
    // Builds the page again from the file just saved, so the order must survive writing and
    // reading, not only live in the widgets.
    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(ShownStack(*f.BuiltPage()), c.order);
    EXPECT_TRUE(app.failures.empty());
}

// Shown when the selected picture is already the topmost picture, or the table the lowest table.
// The way on is barred by the other kind, so the tip gives this rule instead of saying that the
// end is reached.
const QString kTablesAbove = QStringLiteral("菜品列表总在图片之上：图片不能移到菜品列表上面");
const QString kPicturesBelow = QStringLiteral("菜品列表总在图片之上：菜品列表不能移到图片下面");

// Elements move only among their own kind. With hsy, ydcp, a, b, c, bringing a.png forward swaps
// it with b.png, and sending b.png backward gives the same order. To the back means below the
// common pictures as well, so b.png lands before hsy.png.
INSTANTIATE_TEST_SUITE_P(
    Commands, Stacking,
    ::testing::Values(
        StackCase{"PictureToFront", "a.png", CommandId::StackToFront,
                  {"hsy.png", "ydcp.png", "b.png", "c.png", "a.png", "t600", "t800"}, {}},
        StackCase{"PictureForward", "a.png", CommandId::StackForward,
                  {"hsy.png", "ydcp.png", "b.png", "a.png", "c.png", "t600", "t800"}, {}},
        StackCase{"PictureBackward", "b.png", CommandId::StackBackward,
                  {"hsy.png", "ydcp.png", "b.png", "a.png", "c.png", "t600", "t800"}, {}},
        StackCase{"PictureToBack", "b.png", CommandId::StackToBack,
                  {"b.png", "hsy.png", "ydcp.png", "a.png", "c.png", "t600", "t800"}, {}},
        StackCase{"TableToFront", "t600", CommandId::StackToFront,
                  {"hsy.png", "ydcp.png", "a.png", "b.png", "c.png", "t800", "t600"}, {}},
        StackCase{"TableBackward", "t800", CommandId::StackBackward,
                  {"hsy.png", "ydcp.png", "a.png", "b.png", "c.png", "t800", "t600"}, {}},
        StackCase{"TopPictureToFront", "c.png", CommandId::StackToFront, {}, kTablesAbove},
        StackCase{"TopPictureForward", "c.png", CommandId::StackForward, {}, kTablesAbove},
        StackCase{"BottomTableToBack", "t600", CommandId::StackToBack, {}, kPicturesBelow},
        StackCase{"BottomTableBackward", "t600", CommandId::StackBackward, {}, kPicturesBelow},
        StackCase{"TopTableForward", "t800", CommandId::StackForward, {}, QStringLiteral("已在最上层")},
        StackCase{"BottomPictureBackward", "hsy.png", CommandId::StackBackward, {},
                  QStringLiteral("已在最下层")}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

TEST_F(Arranging, StackingIsOffWithNothingSelected) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    // With nothing selected, all four commands give the same reason, whatever their direction.
    for (CommandId id : {CommandId::StackToFront, CommandId::StackForward, CommandId::StackBackward,
                         CommandId::StackToBack}) {
        EXPECT_FALSE(f.Action(id)->isEnabled());
        EXPECT_EQ(f.Action(id)->toolTip(), QStringLiteral("先选中一张图片或一个菜品列表"));
    }
}

// ---- Duplicate -------------------------------------------------------------------------

class Duplicates : public Arranging, public ::testing::WithParamInterface<const char*> {};

TEST_P(Duplicates, CtrlDPastesACopy10PixelsDownAndRightAsOneStep) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TMS* page = f.BuiltPage();
    CanvasElement* e = Element(*page, GetParam());
    ASSERT_NE(e, nullptr);
    Click(e);
    const std::string before = SavedBytes(*page);
    const QRect at = e->Bounds();
    Activate(f);
    Key(f, Qt::Key_D, Qt::ControlModifier);
    CanvasElement* copy = SelectedElement(f.State());
    // The selection must have moved on to the copy. The checks below read the copy through the
    // selection.
    ASSERT_NE(copy, e);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Bounds(), at.translated(10, 10));
    // Only the first letter is compared because a table's name holds its left edge: the copy of
    // t600 is t610.
    EXPECT_EQ(NameOf(copy).substr(0, 1), std::string(GetParam()).substr(0, 1));
    // The clipboard holds nothing: paste stays off.
    EXPECT_FALSE(f.Action(CommandId::Paste)->isEnabled());
    // Again from the original: the place the first copy took is passed.
    Click(e);
    f.Run(CommandId::Duplicate);
    // The original is selected again, so its copy would land 10 pixels off, but the first copy is
    // there. The place is moved on by another 10, to 20 and 20.
    EXPECT_EQ(SelectedElement(f.State())->Bounds(), at.translated(20, 20));
    EXPECT_EQ(RecordOrder(*page).size(), kBuilt.size() + 2);

    // Two undos for two copies, after which the history must be empty: each copy was one step.
    f.Run(CommandId::Undo);
    f.Run(CommandId::Undo);
    EXPECT_FALSE(f.History().CanUndo());
    EXPECT_EQ(SavedBytes(*page), before);
    EXPECT_TRUE(app.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Elements, Duplicates, ::testing::Values("b.png", "t600"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not hold a dot, so b.png cannot be used as it
                             // stands.
                             return std::string(info.param).substr(0, 1) == "t" ? "Table" : "Picture";
                         });

// ---- The page's own arrow keys ---------------------------------------------------------

struct ArrowCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The distance in pixels that one press is expected to move the element.
    QPoint move;
};

class PageArrows : public Arranging, public ::testing::WithParamInterface<ArrowCase> {};

TEST_P(PageArrows, MoveTheSelectionWhileThePageHasTheFocus) {
    const ArrowCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    CanvasElement* e = Element(*f.BuiltPage(), "b.png");
    Click(e);
    Activate(f);
    const QRect start = e->Bounds();

    // Another control has the focus: the key is that control's.
    f.Button1->setFocus();
    Key(f, c.key, c.modifiers);
    EXPECT_EQ(e->Bounds(), start);

    e->setFocus();
    Key(f, c.key, c.modifiers);
    Key(f, c.key, c.modifiers);
    // Two presses, so twice the distance: FarLeft takes the left edge from 250 to 230, and the
    // status strip must show 230 as well.
    EXPECT_EQ(e->Bounds(), start.translated(c.move * 2));
    EXPECT_EQ(f.Labelx->text(), QString::number(start.left() + 2 * c.move.x()));
    // A run of presses is one step.
    f.Run(CommandId::Undo);
    EXPECT_EQ(e->Bounds(), start);
    EXPECT_FALSE(f.History().CanUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PageArrows,
    ::testing::Values(ArrowCase{"Left", Qt::Key_Left, {}, {-1, 0}}, ArrowCase{"Right", Qt::Key_Right, {}, {1, 0}},
                      ArrowCase{"Up", Qt::Key_Up, {}, {0, -1}}, ArrowCase{"Down", Qt::Key_Down, {}, {0, 1}},
                      ArrowCase{"FarLeft", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, {-10, 0}},
                      ArrowCase{"FarDown", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, {0, 10}}),
    [](const ::testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

// Several selected: each press moves them all, as one step; Ctrl+D copies
// them all, as one step.
TEST_F(Arranging, TheArrowKeysAndCtrlDTakeTheWholeSelection) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TMS* page = f.BuiltPage();
    CanvasElement* a = Element(*page, "a.png");
    CanvasElement* b = Element(*page, "b.png");
    Click(a);
    // A click with Shift adds to the selection, where a plain click would replace it.
    QTest::mouseClick(b, Qt::LeftButton, Qt::ShiftModifier, b->rect().center());
    ASSERT_EQ(SelectedElements(f.State()).size(), 2u);
    const std::string before = SavedBytes(*page);
    const QRect atA = a->Bounds(), atB = b->Bounds();
    Activate(f);
    // The focus is on the page itself and not on an element. The keys still have to reach the
    // selected elements.
    page->setFocus();
    Key(f, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(a->Bounds(), atA.translated(0, 10));
    EXPECT_EQ(b->Bounds(), atB.translated(0, 10));
    f.Run(CommandId::Undo);
    EXPECT_EQ(SavedBytes(*page), before);
    EXPECT_FALSE(f.History().CanUndo());

    // The undo may build the elements anew and keep them selected.
    a = Element(*page, "a.png");
    b = Element(*page, "b.png");
    // Starts from an empty selection. The undo may have left both selected, and the clicks below
    // must give exactly a and b.
    f.Run(CommandId::Deselect);
    Click(a);
    QTest::mouseClick(b, Qt::LeftButton, Qt::ShiftModifier, b->rect().center());
    f.Run(CommandId::Duplicate);
    const std::vector<CanvasElement*> copies = SelectedElements(f.State());
    ASSERT_EQ(copies.size(), 2u);
    // The copies come back in the order of their originals, a before b, each moved by the same 10
    // pixels.
    EXPECT_EQ(copies[0]->Bounds(), atA.translated(10, 10));
    EXPECT_EQ(copies[1]->Bounds(), atB.translated(10, 10));
    EXPECT_EQ(RecordOrder(*page).size(), kBuilt.size() + 2);
    f.Run(CommandId::Undo);
    EXPECT_EQ(SavedBytes(*page), before);
    EXPECT_TRUE(app.failures.empty());
}

// The hot keys keep their meaning beside the page's own keys.
TEST_F(Arranging, CtrlAndShiftArrowsStillMoveAndSizeByOnePixel) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    CanvasElement* e = Element(*f.BuiltPage(), "b.png");
    Click(e);
    Activate(f);
    // With the focus on the element, the page's own arrow handling could see these keys too. A key
    // handled twice would show as 2 pixels.
    e->setFocus();
    const QRect start = e->Bounds();
    Key(f, Qt::Key_Right, Qt::ControlModifier);
    Key(f, Qt::Key_Down, Qt::ShiftModifier);
    // Ctrl+Right moves both side edges by 1, and Shift+Down moves only the bottom edge by 1.
    EXPECT_EQ(e->Bounds(), start.adjusted(1, 0, 1, 1));
}

// ---- Tab -------------------------------------------------------------------------------

TEST_F(Arranging, TabStepsThroughTheShownElementsInStackingOrderAndLeavesThePage) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TMS* page = f.BuiltPage();
    Activate(f);
    // From the page itself the first Tab goes to the lowest element.
    page->setFocus(Qt::TabFocusReason);
    std::vector<std::string> stepped;
    for (size_t i = 0; i < kBuilt.size(); ++i) {
        Key(f, Qt::Key_Tab);
        const CanvasElement* e = SelectedElement(f.State());
        ASSERT_NE(e, nullptr);
        // Selection and focus must go together, otherwise the arrow keys would act on a different
        // element from the one marked.
        EXPECT_EQ(QApplication::focusWidget(), e);
        stepped.push_back(NameOf(e));
    }
    EXPECT_EQ(stepped, kBuilt);
    // Past the last one the focus goes on to the window's next control.
    Key(f, Qt::Key_Tab);
    // Leaving the page also drops the selection, so no element stays marked while the focus is
    // elsewhere.
    EXPECT_EQ(SelectedElement(f.State()), nullptr);
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, page);
    EXPECT_EQ(qobject_cast<CanvasElement*>(next), nullptr);

    Element(*page, "b.png")->setFocus();
    Click(Element(*page, "b.png"));
    // Qt reports Shift+Tab as a key of its own, Backtab. From b.png it steps down to a.png.
    Key(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(NameOf(SelectedElement(f.State())), "a.png");
}

// The category strip is in the window's focus chain: Space opens a category.
TEST_F(Arranging, TabReachesACategoryAndSpaceOpensIt) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    Activate(f);
    f.Button1->setFocus(Qt::TabFocusReason);
    ClickLabel* hot = nullptr;
    // The bound ends the loop if the focus chain never reaches the label. The assertion below then
    // reports it.
    for (int i = 0; i < 60 && !hot; ++i) {
        Key(f, Qt::Key_Tab);
        auto* label = qobject_cast<ClickLabel*>(QApplication::focusWidget());
        if (label && label->text().contains(QStringLiteral("热菜"))) hot = label;
    }
    ASSERT_NE(hot, nullptr);
    EXPECT_FALSE(hot->accessibleName().isEmpty());
    Key(f, Qt::Key_Space);
    // The page is fetched again because opening a category can replace it. Its key is 02, the
    // leading digits of the name given in SetUp.
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.BuiltPage()->Frame.at.category, "02");
    EXPECT_TRUE(app.failures.empty());
}

// Hidden elements (the home root's common pictures) are not stepped to.
TEST_F(Arranging, TabSkipsHiddenElements) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    TMS* page = f.BuiltPage();
    ASSERT_NE(page, nullptr);
    Activate(f);
    page->setFocus(Qt::TabFocusReason);
    Key(f, Qt::Key_Tab);
    ASSERT_NE(SelectedElement(f.State()), nullptr);
    // The only element that shows on this page, so the next Tab already leaves it.
    EXPECT_EQ(NameOf(SelectedElement(f.State())), "dh_meal.png");
    Key(f, Qt::Key_Tab);
    EXPECT_EQ(SelectedElement(f.State()), nullptr);
}

// ---- Locks -----------------------------------------------------------------------------

TEST_F(Arranging, ALockedElementIsNotTakenByTheMouseAndIsKeptAcrossRestarts) {
    const std::string records = ws.ReadBytes("TXT/layout.txt");
    {
        // The inner block destroys the first window, so the second one below can know of the lock
        // only from what was stored on disk.
        AppUnderTest app(ws);
        TForm1& f = *app.form;
        f.Run(CommandId::Ordering);
        TMS* page = f.BuiltPage();
        CanvasElement* b = Element(*page, "b.png");
        Click(b);
        ASSERT_TRUE(f.Action(CommandId::Lock)->isEnabled());
        // Triggered through the action, as a menu does it, so that its check mark is tested
        // together with the lock.
        f.Action(CommandId::Lock)->trigger();
        EXPECT_TRUE(IsLocked(*b));
        EXPECT_TRUE(f.Action(CommandId::Lock)->isChecked());
        // Only b: its neighbours and its duplicate are free.
        EXPECT_FALSE(IsLocked(*Element(*page, "a.png")));
        f.Run(CommandId::Duplicate);
        EXPECT_FALSE(IsLocked(*SelectedElement(f.State())));
        f.Run(CommandId::Undo);
        // The undo may build the page's elements anew; the lock stays.
        b = Element(*page, "b.png");
        ASSERT_TRUE(IsLocked(*b));

        Click(b);
        // A click on a locked element selects nothing.
        EXPECT_EQ(SelectedElement(f.State()), nullptr);
        const QRect at = b->Bounds();
        Drag(b, {40, 30});
        EXPECT_EQ(b->Bounds(), at);
        // The duplicate was undone and the drag did nothing, so an empty history also shows that
        // locking is not an undo step.
        EXPECT_FALSE(f.History().CanUndo());
        f.Run(CommandId::Save);
    }
    // The device's records hold no lock.
    EXPECT_EQ(FileOrder(ws.ReadBytes("TXT/layout.txt")), kBuilt);
    // Locks live in a file of their own under log. Neither the order nor the length of the layout
    // file may change because of them.
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt").size(), records.size());
    EXPECT_FALSE(ws.ReadBytes("log/element_locks.txt").empty());

    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TMS* page = f.BuiltPage();
    CanvasElement* b = Element(*page, "b.png");
    ASSERT_TRUE(IsLocked(*b));
    // Tab still reaches it, and the menu's entry unlocks it.
    Activate(f);
    // Tab goes from a.png to the next element up, which is b.png. This is the way to a locked
    // element, since the mouse passes it by.
    Element(*page, "a.png")->setFocus();
    Click(Element(*page, "a.png"));
    Key(f, Qt::Key_Tab);
    ASSERT_EQ(SelectedElement(f.State()), b);
    f.Run(CommandId::Lock);
    EXPECT_FALSE(IsLocked(*b));
    // Takes the selection away from b first, so that the next click proves the mouse can select it
    // again.
    Click(Element(*page, "a.png"));
    Click(b);
    EXPECT_EQ(SelectedElement(f.State()), b);
}

TEST_F(Arranging, AHoveredLockedElementShowsALock) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    CanvasElement* b = Element(*f.BuiltPage(), "b.png");
    // Sends the enter or leave event straight to the element, so the result does not depend on
    // where the real pointer is, and returns what is then drawn.
    const auto hovered = [b](bool in) {
        QEvent leave(QEvent::Leave);
        QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
        QApplication::sendEvent(b, in ? static_cast<QEvent*>(&enter) : &leave);
        return b->grab().toImage();
    };
    const QImage plain = hovered(false);
    EXPECT_EQ(hovered(true), plain);  // not locked: nothing shows
    SetLocked(*b, true);
    EXPECT_NE(hovered(true), plain);
    // The sign must go when the pointer leaves, although the lock is still set.
    EXPECT_EQ(hovered(false), plain);
}

// ---- Grid ------------------------------------------------------------------------------

struct GridCase {
    const char* name;
    // The width of a grid step in pixels. GridSetting::kCoarse makes the test switch to the coarse
    // grid.
    int spacing;
    QPoint drag;
    Qt::KeyboardModifiers modifiers;
    int left;  // where b's left edge (250) ends
};

class GridDrags : public Arranging, public ::testing::WithParamInterface<GridCase> {};

TEST_P(GridDrags, SnapWithinTheGuidesReachUnlessAltIsHeld) {
    const GridCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // Snapping to neighbours is turned off, so only the grid can pull the element.
    SetSnapToGuides(f.State(), false);
    EXPECT_EQ(f.State().Grid, GridSetting{});  // off by default
    f.Run(CommandId::GridSnap);
    if (c.spacing == GridSetting::kCoarse) f.Run(CommandId::GridCoarse);
    // The setting is stored as soon as it changes and not when the window closes.
    EXPECT_EQ(LoadGrid(), f.State().Grid);
    f.Run(CommandId::Ordering);
    CanvasElement* b = Element(*f.BuiltPage(), "b.png");
    Drag(b, c.drag, c.modifiers);
    EXPECT_EQ(b->Bounds().left(), c.left);
}

// A drag of 13 takes the left edge from 250 to 263. With steps of 8 the nearest line is 33 * 8 =
// 264; with steps of 10 it is 260; with Alt it stays at 263. A drag of -3 gives 247, with the
// right side at 347, and both are 3 short of a line of 10, so the element returns to 250.
INSTANTIATE_TEST_SUITE_P(
    Steps, GridDrags,
    ::testing::Values(GridCase{"EightNear", 8, {13, 0}, {}, 264}, GridCase{"TenNear", 10, {13, 0}, {}, 260},
                      GridCase{"EightWithAlt", 8, {13, 0}, Qt::AltModifier, 263},
                      GridCase{"TenRightEdge", 10, {-3, 0}, {}, 250}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST_F(Arranging, TheShownGridIsDrawnOnThePageAndRemembered) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    QWidget* background = f.BuiltPage()->Background;
    const QImage off = background->grab().toImage();
    f.Run(CommandId::GridShow);
    EXPECT_TRUE(f.Action(CommandId::GridShow)->isChecked());
    EXPECT_TRUE(LoadGrid().shown);
    const QImage on = background->grab().toImage();
    // On the grid's lines only.
    EXPECT_NE(on.pixel(16, 3), off.pixel(16, 3));
    EXPECT_EQ(on.pixel(12, 3), off.pixel(12, 3));
    f.Run(CommandId::GridCoarse);
    const QImage coarse = background->grab().toImage();
    // The coarse step is 10: column 20 now carries a line, and column 16, which did before, must
    // be back to the plain background.
    EXPECT_NE(coarse.pixel(20, 3), off.pixel(20, 3));
    EXPECT_EQ(coarse.pixel(16, 3), off.pixel(16, 3));
    // The screen as the device shows it (an export) has no grid.
    const QImage exported = DrawScreen(*f.BuiltPage());
    f.Run(CommandId::GridShow);
    // The first export was drawn with the grid shown and this one with it hidden. Equal images
    // mean that the grid never gets into an export.
    EXPECT_EQ(exported, DrawScreen(*f.BuiltPage()));
}

// ---- Keys, menu, names -----------------------------------------------------------------

TEST_F(Arranging, EveryEntryOfThePageMenuShowsItsKeys) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    int entries = 0;
    // A submenu's entries count, the submenu itself has no keys.
    std::vector<QMenu*> menus = {f.PageMenu};
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                menus.push_back(a->menu());
                continue;
            }
            ++entries;
            EXPECT_FALSE(a->shortcut().isEmpty()) << a->text().toStdString();
            // Qt can leave shortcuts out of context menus, so having one is not enough; it must
            // also be set to show there.
            EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << a->text().toStdString();
        }
    }
    // A lower bound, so that an empty menu cannot pass by having nothing to check.
    EXPECT_GE(entries, 16);
}

TEST_F(Arranging, F1ShowsEveryCommandWithItsKeys) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    QStringList listed;
    // Two handlers are queued, one for the F1 key and one for the menu entry at the end. Each one
    // fills the list anew.
    for (int i = 0; i < 2; ++i) {
        app.prompt.dialogs.push_back([&](QDialog& dialog) {
            auto* keys = qobject_cast<KeyListDialog*>(&dialog);
            // ASSERT cannot be used in a lambda that returns a value, so the failure is recorded
            // here and the next line returns by hand.
            EXPECT_NE(keys, nullptr);
            if (!keys) return int(QDialog::Rejected);
            listed.clear();
            for (int r = 0; r < keys->Keys->rowCount(); ++r)
                listed << keys->Keys->item(r, 0)->text() + '=' + keys->Keys->item(r, 1)->text();
            return int(QDialog::Rejected);
        });
    }
    Activate(f);
    Key(f, Qt::Key_F1);
    ASSERT_FALSE(listed.isEmpty());
    // One handler is left, so F1 opened exactly one dialog.
    EXPECT_EQ(app.prompt.dialogs.size(), 1u);
    for (const CommandRow& row : CommandTable()) {
        const QAction* a = f.Action(row.id);
        // Commands without keys need not be in the list.
        if (a->shortcuts().isEmpty()) continue;
        const QString keys = a->shortcuts().first().toString(QKeySequence::NativeText);
        const bool found = std::any_of(listed.begin(), listed.end(), [&](const QString& l) {
            // Each row was joined as name=keys. Everything after the first equals sign is the key
            // column, which may hold several keys parted by " / ", and the part before it must not
            // be empty.
            return l.section('=', 1).split(QStringLiteral(" / ")).contains(keys) && !l.section('=', 0, 0).isEmpty();
        });
        EXPECT_TRUE(found) << row.name;
    }
    // The menu entry shows the same list.
    f.Run(CommandId::Ordering);
    ASSERT_TRUE(f.PageMenu->actions().contains(f.Action(CommandId::KeyList)));
    f.Action(CommandId::KeyList)->trigger();
    // The menu entry took the second handler, so it opened the dialog too.
    EXPECT_TRUE(app.prompt.dialogs.empty());
}

TEST_F(Arranging, EveryControlCarriesAnAccessibleName) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    int named = 0;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        // Only what the keyboard can reach is checked: controls that are shown in the window and
        // accept the focus.
        if (!w->isVisibleTo(&f) || w->focusPolicy() == Qt::NoFocus) continue;
        ++named;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString() << " "
                                                    << w->metaObject()->className();
    }
    EXPECT_GT(named, 20);  // the toolbar, the page and its elements
    // Checked by itself, because a label normally takes no focus and the loop would pass it over.
    EXPECT_FALSE(f.Labelx->accessibleName().isEmpty());
}

} // namespace
} // namespace qv::testing
