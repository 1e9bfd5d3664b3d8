// The main window's editing additions: undo and redo through the window's
// shortcuts, the history across the roads away from a page, picture files
// dropped on the page, and the page's context menu.
#include "app/command_table.h"
#include "app/tests/app_fixture.h"
#include "canvas/snapping.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "platform/desktop/hotkeys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <array>
#include <functional>

namespace qv::testing {
namespace {

// The visible picture of that file on the page.
TA* Named(TMS& page, const std::string& file) {
    // Gives the first match in the order of Live(). A hidden picture of that name is passed over,
    // so nullptr means that none is visible, which is how the tests check that a delete took
    // effect.
    for (TA* a : page.Pictures.Live())
        if (a->FileNamePart() == file && !a->isHidden()) return a;
    return nullptr;
}

// Presses at the centre, which keeps clear of the handle in the bottom-right corner: the click
// selects and doesn't resize.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

class WindowEditing : public ::testing::Test {
protected:
    void SetUp() override { ws.Complete(); }

    // Qt matches a window's shortcuts only while that window is active, so the window is activated
    // before every key.
    void Keys(TForm1& f, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(&f);
        QTest::keyClick(&f, key, modifiers);
    }

    AppWorkspace ws;
};

// A root picture (id 30000) that opens level 30000, which opens 31000.
const std::vector<std::string> kLevels = {
    "T0000130000" "00000" "500 10  100 100 hsy.png",
    "T3000031000" "00001" "0   0   100 100 syj.png",
    "T3100031100" "30000" "0   0   100 100 hsy.png",
};

// The record file is compared byte by byte with two snapshots, one from before the delete and one
// from after it: each undo has to give the first and each redo the second, whichever redo shortcut
// is used.
TEST_F(WindowEditing, CtrlZPutsBackAHomePictureWithItsLevelsAndCtrlShiftZDeletesThemAgain) {
    ws.WriteLines("TXT/process.txt", kLevels);
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    const std::string before = ws.ReadBytes("TXT/process.txt");
    TA* picture = Named(*f.BuiltPage(), "hsy.png");
    ASSERT_NE(picture, nullptr);
    Click(picture);
    f.Run(CommandId::DeletePicture);
    const std::string after = ws.ReadBytes("TXT/process.txt");
    // Without a change on disk the comparisons after undo and redo would hold even if neither did
    // anything.
    ASSERT_NE(after, before);

    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), before);
    // The page is built anew from the level as it was: the picture stands
    // there again, selected.
    ASSERT_NE(Named(*f.BuiltPage(), "hsy.png"), nullptr);
    EXPECT_TRUE(f.Button3->isEnabled());
    Keys(f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), after);
    EXPECT_EQ(Named(*f.BuiltPage(), "hsy.png"), nullptr);
    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    Keys(f, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), after);
    // Ends on an undo, so that the picture and the level below it exist again for the step that
    // follows.
    Keys(f, Qt::Key_Z, Qt::ControlModifier);

    // The level below is there to step into, with its own picture.
    ASSERT_TRUE(f.Button5->isEnabled());
    f.Run(CommandId::NextPage);
    // The root picture's record names 30000 as the level it opens, and syj.png is the picture
    // recorded there; finding it shows that the delete's undo brought back the lower level and not
    // just the root picture.
    EXPECT_EQ(f.State().CurrentScreenId, "30000");
    EXPECT_NE(Named(*f.BuiltPage(), "syj.png"), nullptr);
    EXPECT_TRUE(app.failures.empty());
}

// `home` picks the mode the delete is made in, and with it the picture and the record file;
// `leave` is what happens between the delete and the undo.
struct LeaveCase {
    const char* name;
    bool home;
    std::function<void(TForm1&)> leave;
};

// Adds the parameter to WindowEditing through WithParamInterface, because TestWithParam would
// bring in a second ::testing::Test base.
class HistoryGoesOn : public WindowEditing, public ::testing::WithParamInterface<LeaveCase> {};

// A delete, then the page left (or saved) by each road: Ctrl+Z shows the
// page of the delete again with the picture back, and the record file holds
// its bytes from before the delete; Ctrl+Y takes the picture away again.
TEST_P(HistoryGoesOn, CtrlZAfterLeavingThePageShowsItAndTakesTheDeleteBack) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    (GetParam().home ? f.Button9 : f.Button10)->click();
    const std::string name = GetParam().home ? "dh_meal.png" : "hsy.png";
    const std::string file = "TXT/" + f.State().CurrentRecordFile;
    // Kept as a copy, since `leave` may switch the state to another record file and the undo has
    // to bring this one back.
    const std::string recordFile = f.State().CurrentRecordFile;
    const std::string before = ws.ReadBytes(file);
    TMS* page = f.BuiltPage();
    TA* picture = Named(*page, name);
    ASSERT_NE(picture, nullptr);
    Click(picture);
    f.Run(CommandId::DeletePicture);
    // Makes sure there is a step to take back before the page is left, so that a later failure
    // points at the leaving and not at the delete.
    ASSERT_TRUE(f.History().CanUndo());
    GetParam().leave(f);
    app.prompt.shown.clear();

    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.State().CurrentRecordFile, recordFile);
    // The page is fetched afresh from here on: leaving may have replaced it, so `page` and
    // `picture` from before may no longer be valid.
    ASSERT_NE(f.BuiltPage(), nullptr);
    // The delete was made on page 1. In the NextPage case the undo starts from page 2, so it has
    // to turn back as well as restore the picture.
    EXPECT_EQ(f.BuiltPage()->Frame.at.pageNo, 1);
    EXPECT_NE(Named(*f.BuiltPage(), name), nullptr);
    EXPECT_EQ(ws.ReadBytes(file), before);
    Keys(f, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Named(*f.BuiltPage(), name), nullptr);
    EXPECT_TRUE(app.failures.empty());
}

// Save doesn't turn the page, while the other ordering roads go to another page, category or mode.
// HomeSave is the one row that deletes in home mode, and so the one that uses dh_meal.png.
INSTANTIATE_TEST_SUITE_P(
    Roads, HistoryGoesOn,
    ::testing::Values(LeaveCase{"Save", false, [](TForm1& f) { f.Run(CommandId::Save); }},
                      LeaveCase{"NextPage", false, [](TForm1& f) { f.Run(CommandId::NextPage); }},
                      LeaveCase{"Category", false, [](TForm1& f) { f.updatePage(f.Strip->CategoryLabels[1].data()); }},
                      LeaveCase{"HomeMode", false, [](TForm1& f) { f.Run(CommandId::Home); }},
                      LeaveCase{"OrderingModeAgain", false, [](TForm1& f) { f.Run(CommandId::Ordering); }},
                      LeaveCase{"HomeSave", true, [](TForm1& f) { f.Run(CommandId::Save); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

// Another program writes the record file after a step: Ctrl+Z leaves the
// file as they wrote it, and the status strip says that the history is gone.
TEST_F(WindowEditing, ARecordFileChangedOutsideClearsTheHistoryWithALineInTheStatusStrip) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TA* picture = Named(*f.BuiltPage(), "hsy.png");
    ASSERT_NE(picture, nullptr);
    Click(picture);
    f.Run(CommandId::DeletePicture);
    // Leaves the page of the delete, so the undo would have to go back to it through a file that
    // has changed in the meantime.
    f.Run(CommandId::NextPage);
    // The foreign line is added to the file as it stands after the delete, so its survival shows
    // that the undo didn't write the old bytes over it.
    const std::string theirs = ws.ReadBytes("TXT/layout.txt") + "written by another program\r\n";
    ws.WriteBytes("TXT/layout.txt", theirs);
    // The write by itself shows nothing; it is the undo below that runs into the changed file and
    // reports it.
    EXPECT_FALSE(f.HistoryLine->isVisible());

    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(f.HistoryLine->isVisible());
    EXPECT_EQ(f.HistoryLine->toolTip(), QStringLiteral("记录文件已在编辑器外被修改，撤销记录已清空"));
    EXPECT_NE(ws.ReadBytes("TXT/layout.txt").find("written by another program"), std::string::npos);
    // The step is dropped and not kept for another try, so Undo is off afterwards.
    EXPECT_FALSE(f.Action(CommandId::Undo)->isEnabled());
    EXPECT_TRUE(app.failures.empty());
}

// ---- Dropped files -------------------------------------------------------------------

struct DropCase {
    const char* name;
    std::vector<std::string> files;  // made in a folder outside the workspace
    std::vector<std::string> added;  // the file names the new elements record
    // Runs parallel to `added`: captions[i] says whether the element for added[i] has a caption
    // group, so both need the same length.
    std::vector<bool> captions;
    // What the prompt must show during the drop, in order; empty when every file is taken.
    QStringList messages;
};

class Drops : public WindowEditing, public ::testing::WithParamInterface<DropCase> {};

// Sends the enter and drop events to the window itself, then checks the messages, the new elements
// and the copied files. One undo has to remove them all, however many files were dropped.
TEST_P(Drops, DroppedPicturesAreAddedAtTheDropPointAsOneStep) {
    const DropCase& c = GetParam();
    // A second workspace serves as the folder outside: its files lie in its own TP, so `ws` gets
    // them only by copying.
    AppWorkspace outside;
    QList<QUrl> urls;
    for (const std::string& name : c.files) {
        // A .txt gets plain text, so it is no picture by content either; the others are real 64 x
        // 48 images.
        if (name.ends_with(".txt")) outside.WriteBytes("TP/" + name, "text");
        else outside.Picture(name, 64, 48);
        urls << QUrl::fromLocalFile(QString::fromStdString(outside.Path("TP/" + name).string()));
    }
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr) << app.prompt.Texts().join(' ').toStdString() << app.failures.size();
    TMS& page = *f.BuiltPage();
    // Taken before the drop, like `shown` below, so that only what the drop adds is checked: new
    // elements start at index `before`, new messages at `shown`.
    const size_t before = page.Pictures.Live().size();
    const QPoint at(420, 300);  // page coordinates
    const qsizetype shown = app.prompt.shown.size();

    QMimeData mime;
    mime.setUrls(urls);
    // The events go to the window, so the point on the page has to be turned into window
    // coordinates first.
    const QPointF pos = page.mapTo(&f, QPointF(at));
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&f, &enter);
    // Holds for each row, also the one with menu.txt in the list: a file that is no picture is
    // refused at the drop, with a message, and doesn't make the whole drag refused.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&f, &drop);

    EXPECT_EQ(app.prompt.Texts().mid(shown), c.messages);
    const std::vector<TA*> live = page.Pictures.Live();
    ASSERT_EQ(live.size(), before + c.added.size());
    for (size_t i = 0; i < c.added.size(); ++i) {
        TA* e = live[before + i];
        EXPECT_EQ(e->FileNamePart(), c.added[i]);
        // Each further element sits 10 pixels right of and below the one before, so the third of
        // ThreePhotos is at (440, 320). Only added files count: in NotAPicture the photo comes
        // second in the list and still lands on (420, 300).
        EXPECT_EQ(e->Bounds().topLeft(), at + QPoint(10, 10) * static_cast<int>(i));
        EXPECT_EQ(e->HasCaptionGroup(), c.captions[i]);
        EXPECT_TRUE(std::filesystem::exists(ws.Path("TP/" + c.added[i]))) << "copied into TP";
    }
    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page.Pictures.Live().size(), before);
    EXPECT_TRUE(app.failures.empty());
}

// NotAPicture puts the refused file first, so the photo after it shows that a refusal doesn't end
// the drop. Its message says that menu.txt is not a picture file and cannot be added.
INSTANTIATE_TEST_SUITE_P(
    Files, Drops,
    ::testing::Values(
        DropCase{"APhoto", {"photo.png"}, {"photo.png"}, {false}, {}},
        DropCase{"ThreePhotos", {"a.png", "b.jpg", "c.png"}, {"a.png", "b.jpg", "c.png"}, {false, false, false}, {}},
        DropCase{"ADishsPicture", {"00001.jpg"}, {"00001.jpg"}, {true}, {}},
        DropCase{"NotAPicture", {"menu.txt", "photo.png"}, {"photo.png"}, {false},
                 {QStringLiteral("menu.txt不是图片文件，不能添加！")}}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(WindowEditing, DropsOutsideThePageOrBeforeAModeAreRefused) {
    AppWorkspace outside;
    outside.Picture("photo.png");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(outside.Path("TP/photo.png").string()))});
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // Sent before any mode is chosen, when the program has only just been built and there is no
    // page to drop on.
    QDragEnterEvent noMode(QPoint(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&f, &noMode);
    EXPECT_FALSE(noMode.isAccepted());
    f.Run(CommandId::Ordering);
    // A mode is chosen by now, so the point near the window's top edge is the reason for this
    // refusal.
    QDragEnterEvent toolbar(QPoint(400, 20), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(&f, &toolbar);
    EXPECT_FALSE(toolbar.isAccepted());
}

// ---- The page's context menu ------------------------------------------------------------

struct MenuCase {
    const char* name;
    // Runs in ordering mode on the page just built, before the menu is opened, and leaves the
    // selection, history and clipboard that the row is about.
    std::function<void(TForm1&)> arrange;
    // 撤销, 重做, 复制, 粘贴, 删除
    std::array<bool, 5> enabled;
};

class PageMenus : public WindowEditing, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(PageMenus, EachItemIsOnOnlyWhenItCanAct) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    GetParam().arrange(f);
    // Opens the menu as the keyboard's menu key does, with no mouse button involved, so the
    // selection made by `arrange` isn't touched by a click.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(10, 10), f.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&f, &key);
    EXPECT_TRUE(f.PageMenu->isVisible());
    // Read with the menu open, in the order of MenuCase::enabled: undo, redo, copy, paste, delete.
    const std::array<bool, 5> enabled = {f.MenuUndo->isEnabled(), f.MenuRedo->isEnabled(), f.MenuCopy->isEnabled(),
                                         f.MenuPaste->isEnabled(), f.MenuDelete->isEnabled()};
    EXPECT_EQ(enabled, GetParam().enabled);
    f.PageMenu->hide();
}

// Needs hsy.png visible on the page that is built, as the result of Named() goes straight to
// Click().
void SelectHsy(TForm1& f) { Click(Named(*f.BuiltPage(), "hsy.png")); }

// The rows follow two rules. Copy and delete need a selection: a delete takes it away, its undo
// brings it back. Undo and redo need a step: a copy makes none and only turns paste on, while a
// paste makes one and leaves paste on.
INSTANTIATE_TEST_SUITE_P(
    States, PageMenus,
    ::testing::Values(
        MenuCase{"NothingSelected", [](TForm1&) {}, {false, false, false, false, false}},
        MenuCase{"PictureSelected", SelectHsy, {false, false, true, false, true}},
        MenuCase{"AfterADelete", [](TForm1& f) { SelectHsy(f); f.MenuDelete->trigger(); },
                 {true, false, false, false, false}},
        MenuCase{"AfterAnUndo", [](TForm1& f) { SelectHsy(f); f.MenuDelete->trigger(); f.MenuUndo->trigger(); },
                 {false, true, true, false, true}},
        MenuCase{"AfterACopy", [](TForm1& f) { SelectHsy(f); f.MenuCopy->trigger(); },
                 {false, false, true, true, true}},
        MenuCase{"AfterAPaste", [](TForm1& f) { SelectHsy(f); f.MenuCopy->trigger(); f.MenuPaste->trigger(); },
                 {true, false, true, true, true}}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// ---- Mouse drags and right clicks -----------------------------------------------------

struct MouseCase {
    const char* name;
    Qt::MouseButton button;
    bool onHandle;       // the bottom-right handle
    QPoint move;         // 0, 0: a click
    // `step`: the gesture changes the bounds and adds one step to the history. `menu`: the context
    // menu is open after the release.
    bool step, menu;
};

class MouseSteps : public WindowEditing, public ::testing::WithParamInterface<MouseCase> {
protected:
    // A mouse event on `e` at `local` (element coordinates where the press was).
    static void Mouse(QEvent::Type type, CanvasElement* e, QPoint global, Qt::MouseButton button) {
        // Worked out for each event, because the element moves under the drag and the same global
        // point then has other element coordinates.
        const QPointF local = e->mapFromGlobal(QPointF(global));
        // Follows Qt's rules for real events: a release no longer counts its button among the held
        // ones, and a move names no button of its own but reports the one held.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent ev(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                       Qt::NoModifier);
        QApplication::sendEvent(e, &ev);
    }
};

TEST_P(MouseSteps, ADragIsOneStepAndAStillRightClickOpensTheMenu) {
    const MouseCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TA* e = Named(*f.BuiltPage(), "hsy.png");
    ASSERT_NE(e, nullptr);
    const QRect before = e->Bounds();
    // Two pixels in from the bottom-right corner is on the handle; the centre is clear of it, so a
    // drag from there moves the element.
    const QPoint press = e->mapToGlobal(c.onHandle ? QPoint(e->width() - 2, e->height() - 2) : e->rect().center());
    Mouse(QEvent::MouseButtonPress, e, press, c.button);
    // A click sends no move at all, so press and release fall on the same point.
    if (!c.move.isNull()) Mouse(QEvent::MouseMove, e, press + c.move, c.button);
    Mouse(QEvent::MouseButtonRelease, e, press + c.move, c.button);
    const QRect after = e->Bounds();

    EXPECT_EQ(f.PageMenu->isVisible(), c.menu);
    // Hidden whether it was open or not, so that no popup is open when the undo and redo keys are
    // sent.
    f.PageMenu->hide();
    // The app is new, so the count is exact: a whole drag, from press to release, is one step, and
    // a click is none.
    EXPECT_EQ(f.History().Stack().count(), c.step ? 1 : 0);
    EXPECT_EQ(after != before, c.step);
    // For the two clicks the history is empty and `before` equals `after`, so the same checks then
    // say that the keys move nothing.
    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e->Bounds(), before);
    Keys(f, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e->Bounds(), after);
    EXPECT_TRUE(app.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseSteps,
    ::testing::Values(MouseCase{"LeftDrag", Qt::LeftButton, false, {40, 25}, true, false},
                      MouseCase{"RightDrag", Qt::RightButton, false, {40, 25}, true, false},
                      MouseCase{"HandleDrag", Qt::LeftButton, true, {30, 20}, true, false},
                      MouseCase{"LeftClick", Qt::LeftButton, false, {0, 0}, false, false},
                      MouseCase{"RightClick", Qt::RightButton, false, {0, 0}, false, true}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

TEST_F(WindowEditing, ARightClickOnThePageOpensTheMenuAndItsSnapItemSwitchesSnapping) {
    QTemporaryDir settings;
    // Points the user's settings at an empty temporary folder, so the test neither reads nor
    // changes real ones. It has to come before the app is built, as it only affects QSettings
    // objects created later.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    QWidget* background = f.BuiltPage()->Background;
    QTest::mouseClick(background, Qt::RightButton, {}, QPoint(700, 600));
    ASSERT_TRUE(f.PageMenu->isVisible());
    EXPECT_TRUE(f.MenuSnap->isCheckable());
    // Nothing is stored yet in the new folder, so this is the default: snapping on.
    EXPECT_TRUE(f.MenuSnap->isChecked());
    f.MenuSnap->trigger();
    // The item has to change both the running state and the stored setting, which
    // LoadSnapToGuides() reads back.
    EXPECT_FALSE(f.State().SnapToGuides);
    EXPECT_FALSE(LoadSnapToGuides());
    f.PageMenu->hide();
    // Opened a second time to see that the check mark follows the state.
    QTest::mouseClick(background, Qt::RightButton, {}, QPoint(700, 600));
    EXPECT_FALSE(f.MenuSnap->isChecked());
    f.PageMenu->hide();
}

TEST_F(WindowEditing, ARunOfHotKeyNudgesIsTakenBackByOneCtrlZ) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TA* e = Named(*f.BuiltPage(), "hsy.png");
    ASSERT_NE(e, nullptr);
    Click(e);
    const QRect start = e->Bounds();
    // Emits the signal directly, so the test needs no key events. Ctrl+Right moves the element by
    // one pixel and Shift+Down makes it one pixel taller: three of the first and one of the second
    // give x + 3 and height + 1.
    for (int i = 0; i < 3; ++i) emit f.HotKeys()->hotKey(GlobalHotKeys::kModControl, GlobalHotKeys::kKeyRight);
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModShift, GlobalHotKeys::kKeyDown);
    ASSERT_EQ(e->Bounds(), QRect(start.x() + 3, start.y(), start.width(), start.height() + 1));
    Keys(f, Qt::Key_Z, Qt::ControlModifier);
    // One undo takes back all four nudges, though they are of two kinds, and leaves nothing more
    // to undo.
    EXPECT_EQ(e->Bounds(), start);
    EXPECT_FALSE(f.History().CanUndo());
    EXPECT_EQ(f.Labelx->text(), QString::number(start.x()));
}

// The keys come through the window's own key events, to whichever of its
// controls has the focus: toolbar buttons, the page, the strip, the element.
TEST_F(WindowEditing, HotKeysNudgeWithTheFocusOnAnyControlOfTheWindow) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TA* e = Named(*f.BuiltPage(), "hsy.png");
    ASSERT_NE(e, nullptr);
    Click(e);
    QApplication::setActiveWindow(&f);
    // Fatal, since keys sent to the window handle reach the focused control only while the window
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    int focused = 0;
    for (QWidget* control : f.findChildren<QWidget*>()) {
        // Passes over controls that a user couldn't give the focus to: those with no focus policy,
        // hidden or disabled.
        if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(&f) || !control->isEnabled()) continue;
        control->setFocus();
        // setFocus() may be passed on or not take effect; such a control isn't counted, as the
        // keys would go elsewhere.
        if (QApplication::focusWidget() != control) continue;
        ++focused;
        SCOPED_TRACE(control->objectName().toStdString() + " " + control->metaObject()->className());
        // Taken anew in each round, because the nudges add up over the loop.
        const QRect before = e->Bounds();
        // Sent to the window handle and not to a widget as in Keys(), so Qt itself delivers the
        // key to the control with the focus.
        QTest::keyClick(f.windowHandle(), Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(f.windowHandle(), Qt::Key_Down, Qt::ShiftModifier);
        // Left and right edges move by 1 and the bottom edge by 1: one pixel to the right and one
        // pixel taller.
        EXPECT_EQ(e->Bounds(), before.adjusted(1, 0, 1, 1));
        EXPECT_EQ(f.Labelx->text(), QString::number(before.left() + 1));
    }
    // Without this the test would pass if the loop skipped every control.
    EXPECT_GT(focused, 10); // the toolbar's buttons at least
}

TEST_F(WindowEditing, CtrlCAndCtrlVCopyATableToTheNextPage) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    // Adds the table by calling the command directly. The context holds the page built at this
    // moment, so it must not be used after the page is turned.
    commands::CommandContext ctx{f.State(), f, f.prompt(), f.BuiltPage()};
    ASSERT_TRUE(commands::AddTable(ctx, {"00001"}, 1, 1, 0));
    TB* table = f.BuiltPage()->Tables.Live().at(0);
    Click(table);
    Keys(f, Qt::Key_C, Qt::ControlModifier);
    f.Run(CommandId::NextPage);
    ASSERT_EQ(f.BuiltPage()->Frame.at.pageNo, 2);
    Keys(f, Qt::Key_V, Qt::ControlModifier);
    // Exactly one table: page 2 had none before the paste, and the one copied stays on page 1.
    ASSERT_EQ(f.BuiltPage()->Tables.Live().size(), 1u);
    TB* pasted = f.BuiltPage()->Tables.Live().at(0);
    EXPECT_EQ(pasted->Record().dishIds, std::vector<std::string>{"00001"});
    EXPECT_EQ(pasted->Bounds(), QRect(100, 200, 300, 500));
    EXPECT_TRUE(app.failures.empty());
}

} // namespace
} // namespace qv::testing
