/*
 * Checks the desktop layer against real Qt widgets and, for the workspace lock, against real
 * processes. The font, hot key, prompt and screen tests run inside this process and expect the
 * QApplication to exist already; keys are sent with QTest, and a modal box is closed by a timer
 * that runs in its own event loop. The single-instance tests start a probe program several times
 * on temporary workspaces and compare the lines it prints, because who holds a lock, and whether
 * it is stale, depends on living and dead process ids.
 */
#include "platform/desktop/fonts.h"
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/prompt.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/single_instance.h"
#include "probe_process.h"
#include "qstring_printer.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QGlyphRun>
#include <QRawFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- fonts and translations

struct FaceCase {
    // The font name a caller asks for, as UTF-8.
    const char* face;
    // The installed family it must end up with.
    const char* family;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.face << " -> " << c.family; }

class FontSubstitution : public ::testing::TestWithParam<FaceCase> {};

// QFontInfo tells which family was really matched, whereas QFont::family() would only repeat the
// requested name. The test therefore needs the Noto CJK fonts on the machine.
TEST_P(FontSubstitution, WindowsFaceResolvesToNotoCjkSc) {
    qv::InstallFontSubstitutions();
    QFont font(QString::fromUtf8(GetParam().face));
    font.setPixelSize(16);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(GetParam().family));
    // Real glyphs, so caption padding measures real widths.
    QFontMetrics metrics(font);
    EXPECT_TRUE(metrics.inFont(QChar(0x83DC))); // 菜
    // Four full-width characters at 16 pixels take about 64 pixels, far more than three spaces; a
    // face without these glyphs could measure quite differently.
    EXPECT_GT(metrics.horizontalAdvance(QString::fromUtf8("菜品名称")), 3 * metrics.horizontalAdvance(QChar(' ')));
}

// Test names may hold only ASCII letters, digits and underscores, so the Chinese face names can't
// serve. The names are looked up by position: a face added to the list below needs its name here
// at the same index.
std::string FaceName(const ::testing::TestParamInfo<FaceCase>& info) {
    static const char* const names[] = {"Xihei", "Youyuan", "Song", "Li", "Kai"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Faces, FontSubstitution,
                         ::testing::Values(FaceCase{"华文细黑", "Noto Sans CJK SC"}, FaceCase{"幼圆", "Noto Sans CJK SC"},
                                           FaceCase{"宋体", "Noto Serif CJK SC"}, FaceCase{"隶书", "Noto Serif CJK SC"},
                                           FaceCase{"楷体", "Noto Serif CJK SC"}),
                         FaceName);

TEST(Fonts, DefaultFontFallsBackToSimplifiedChinese) {
    qv::InstallFontSubstitutions();
    EXPECT_TRUE(QApplication::font().families().contains(QStringLiteral("Noto Sans CJK SC")));
    // Chinese text in the default font is drawn with the Simplified Chinese
    // face, not the Japanese one fontconfig prefers under C.UTF-8.
    QTextLayout layout(QString::fromUtf8("菜品"), QApplication::font());
    // Glyph runs exist only for lines that have been laid out, so one line is created even though
    // nothing is painted.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(runs.isEmpty());
    for (const auto& run : runs) EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("Noto Sans CJK SC"));
    // Installing twice does not pile up families.
    const auto count = QApplication::font().families().count(QStringLiteral("Noto Sans CJK SC"));
    qv::InstallFontSubstitutions();
    // The comparison is with the earlier count, not with 1, so it tests only that the second call
    // adds nothing.
    EXPECT_EQ(QApplication::font().families().count(QStringLiteral("Noto Sans CJK SC")), count);
}

// A button box fetches its standard texts when it is built, so the translations have to be
// installed before the box is made. The box is never shown.
TEST(Translations, StandardButtonsAreChinese) {
    ASSERT_TRUE(qv::InstallChineseTranslations(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
}

// ---- hot keys: taken from the application's own key events

struct KeyCase {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    int modifier;   // expected hotKey() arguments; 0: no hot key
    int virtualKey;
};

// The first eight rows are the nudge keys. The last four are near misses that must stay silent: an
// arrow without a modifier, Ctrl with Alt, Ctrl with Shift, and Ctrl with a letter. Together they
// require exactly one of the two modifiers, not merely its presence.
const KeyCase kKeyCases[] = {
    {Qt::ControlModifier, Qt::Key_Left, 2, 0x25},  {Qt::ControlModifier, Qt::Key_Up, 2, 0x26},
    {Qt::ControlModifier, Qt::Key_Right, 2, 0x27}, {Qt::ControlModifier, Qt::Key_Down, 2, 0x28},
    {Qt::ShiftModifier, Qt::Key_Left, 4, 0x25},    {Qt::ShiftModifier, Qt::Key_Up, 4, 0x26},
    {Qt::ShiftModifier, Qt::Key_Right, 4, 0x27},   {Qt::ShiftModifier, Qt::Key_Down, 4, 0x28},
    {Qt::NoModifier, Qt::Key_Left, 0, 0},          {Qt::ControlModifier | Qt::AltModifier, Qt::Key_Left, 0, 0},
    {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0, 0}, {Qt::ControlModifier, Qt::Key_A, 0, 0},
};

// Gives each test a shown, active window, since the routing of keys depends on the active window
// and the focus. A test's own GlobalHotKeys is a local of its body and so is destroyed before
// mWindow.
class FallbackHotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        mWindow.resize(200, 100);
        mWindow.show();
        QApplication::setActiveWindow(&mWindow);
        // Activation arrives through the event loop. If it fails, the assertion ends the set-up
        // and the test body doesn't run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mWindow));
    }
    QWidget mWindow;
};

// Runs the whole table through one registration. Ctrl+Up, for example, must arrive as the pair 2,
// 0x26, and the near misses must leave the list empty.
TEST_F(FallbackHotKeys, EveryNudgeKeyArrivesWithItsWindowsCodes) {
    qv::GlobalHotKeys keys;
    EXPECT_EQ(keys.Register(&mWindow), 8);
    EXPECT_EQ(keys.mode(), qv::GlobalHotKeys::Mode::Application);
    std::vector<std::pair<int, int>> got;
    QObject::connect(&keys, &qv::GlobalHotKeys::hotKey, [&](int m, int k) { got.emplace_back(m, k); });
    for (const auto& c : kKeyCases) {
        got.clear();
        // The events are delivered before keyClick() returns, so the list can be checked at once.
        // A click is a press and a release; expecting a single entry shows that the release sends
        // no second signal.
        QTest::keyClick(&mWindow, c.key, c.modifiers);
        if (c.modifier == 0) {
            EXPECT_TRUE(got.empty()) << "key " << c.key << " mods " << int(c.modifiers);
        } else {
            ASSERT_EQ(got.size(), 1u) << "key " << c.key << " mods " << int(c.modifiers);
            EXPECT_EQ(got[0], std::make_pair(c.modifier, c.virtualKey));
        }
    }
}

TEST_F(FallbackHotKeys, NothingArrivesAfterUnregisterOrDestruction) {
    // Declared outside the block because it is read again after the hot keys are destroyed.
    int count = 0;
    {
        qv::GlobalHotKeys keys;
        keys.Register(&mWindow);
        QObject::connect(&keys, &qv::GlobalHotKeys::hotKey, [&] { ++count; });
        QTest::keyClick(&mWindow, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(count, 1);
        keys.Unregister();
        EXPECT_EQ(keys.registeredCount(), 0);
        QTest::keyClick(&mWindow, Qt::Key_Left, Qt::ControlModifier);
        // Still 1: the press after Unregister() wasn't counted.
        EXPECT_EQ(count, 1);
        keys.Register(&mWindow); // again, then destroyed while registered
    }
    QTest::keyClick(&mWindow, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(count, 1);
}

// The second window is a separate top-level one without a parent and not modal, so it stands for a
// tool window of the editor. Shift+Down pressed there must still arrive as 4, 0x28, although
// Register() was given mWindow.
TEST_F(FallbackHotKeys, KeysReachTheEditorWhileAnotherOfItsWindowsIsActive) {
    qv::GlobalHotKeys keys;
    keys.Register(&mWindow);
    QSignalSpy spy(&keys, &qv::GlobalHotKeys::hotKey);
    QWidget other;
    other.resize(100, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 4);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 0x28);
}

// The keys belong to a text field with the focus (word jumps, selection) and
// to a modal dialog in front of the editor; the editor gets them again once
// the field loses the focus or the dialog closes.
TEST_F(FallbackHotKeys, AFocusedTextFieldKeepsItsWordJumpsAndSelection) {
    qv::GlobalHotKeys keys;
    keys.Register(&mWindow);
    QSignalSpy spy(&keys, &qv::GlobalHotKeys::hotKey);
    // Both controls are children of mWindow but live on the stack. They are destroyed before the
    // fixture's window and take themselves off its child list, so they aren't deleted twice.
    QLineEdit edit(QStringLiteral("two words"), &mWindow);
    QPushButton button(QStringLiteral("ok"), &mWindow);
    edit.show();
    button.show();
    edit.setFocus();
    // The text has nine characters, so the cursor starts at its end. Ctrl+Left then jumps to the
    // start of the second word, position 4, and Shift+Right selects the one character after it,
    // "w".
    edit.setCursorPosition(9);
    // Sent to the native window rather than to a widget, so that Qt passes the key to whichever
    // control has the focus, as it does with real typing.
    QTest::keyClick(mWindow.windowHandle(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(edit.cursorPosition(), 4);
    QTest::keyClick(mWindow.windowHandle(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.selectedText(), QStringLiteral("w"));
    EXPECT_EQ(spy.count(), 0);
    // Only the focus changes here; a push button has no text cursor to move, so the same key now
    // goes to the editor.
    button.setFocus();
    QTest::keyClick(mWindow.windowHandle(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(FallbackHotKeys, AModalDialogKeepsTheKeys) {
    qv::GlobalHotKeys keys;
    keys.Register(&mWindow);
    QSignalSpy spy(&keys, &qv::GlobalHotKeys::hotKey);
    QDialog dialog(&mWindow);
    QPushButton inDialog(QStringLiteral("ok"), &dialog);
    dialog.open(); // window-modal, as exec() makes it, without a nested loop
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Makes sure that the dialog really is the modal one; otherwise the silence checked below
    // would prove nothing.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // Tries both ways in: through the dialog's window to its focused control, and straight to a
    // button inside it.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&inDialog, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(spy.count(), 0);
    // Closing the dialog ends its modality, so the next press on the editor's window counts again.
    dialog.reject();
    QTest::keyClick(&mWindow, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(spy.count(), 1);
}

// ---- prompts

// Message boxes show their text as plain text: messages carry names from the
// workspace.
class PlainTextPrompt : public ::testing::TestWithParam<bool> {};

TEST_P(PlainTextPrompt, MessageBoxShowsMarkupAsText) {
    // The text starts with something that looks like an image tag, so a box left to guess the
    // format could take it for markup.
    const QString text = QStringLiteral("<img src=g.png>.png图片不存在!");
    qv::WidgetPrompt prompt;
    // Starts as a value that fails the check below, so a box that was never seen can't pass the
    // test.
    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // The prompt call blocks in the box's event loop, and this timer fires inside that loop. It
    // repeats because the box may not be up at the first tick.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            // Copied while the box is open: it is a local of the prompt call and is gone once that
            // returns.
            shown = box->text();
            // Ends the blocking call; the answer it leads to isn't looked at.
            box->accept();
        }
    });
    poll.start(10);
    if (GetParam()) prompt.ShowMessage(text);
    else prompt.MessageBox(QStringLiteral("提示"), text, qv::Prompt::Icon::Information, qv::Prompt::Buttons::Ok);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, text);
}

// Bool() yields false and then true, which gives one test for MessageBox() and one for
// ShowMessage().
INSTANTIATE_TEST_SUITE_P(Boxes, PlainTextPrompt, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ShowMessage" : "MessageBox");
                         });

// ---- screen capture

TEST(ScreenCapture, WholePrimaryScreen) {
    const QImage image = qv::CaptureScreen();
    ASSERT_FALSE(image.isNull());
    QScreen* screen = QGuiApplication::primaryScreen();
    // The geometry is in device-independent pixels while the image is in physical ones: a screen
    // of 800 by 600 at a ratio of 2 must give 1600 by 1200.
    EXPECT_EQ(image.size(), screen->geometry().size() * screen->devicePixelRatio());
}

// ---- single instance, with separate processes

class SingleInstanceTest : public ::testing::Test {
protected:
    // The probes run on Qt's offscreen platform and so need no display. Only the workspace folders
    // are made here; the log folder is left for the editor under test to create.
    void SetUp() override {
        ASSERT_TRUE(mWorkspaces.isValid());
        mEnv = QProcessEnvironment::systemEnvironment();
        mEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir(mWorkspaces.path()).mkpath(QStringLiteral("a"));
        QDir(mWorkspaces.path()).mkpath(QStringLiteral("b"));
    }
    QString Workspace(const char* name) const { return QDir(mWorkspaces.path()).filePath(QString::fromUtf8(name)); }
    // A private runtime folder per number, as another login or another
    // XDG_RUNTIME_DIR would have.
    QString Runtime(int number) {
        // Adds folders up to the requested number, so the same number means the same folder
        // throughout a test. Only the owner has access, as Qt expects of XDG_RUNTIME_DIR.
        while (int(mRuntimes.size()) <= number) {
            mRuntimes.push_back(std::make_unique<QTemporaryDir>());
            QFile::setPermissions(mRuntimes.back()->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return mRuntimes[size_t(number)]->path();
    }
    // The probe finds its socket through XDG_RUNTIME_DIR, so starts with different runtime numbers
    // can't reach one another, while the lock in the workspace is still common to them.
    std::unique_ptr<ProbeProcess> Start(const QString& workspace, int runtime = 0) {
        QProcessEnvironment env = mEnv;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime(runtime));
        return std::make_unique<ProbeProcess>(QStringList{QStringLiteral("instance"), workspace, QStringLiteral("QV probe")},
                                              env);
    }
    // The path is spelled out instead of being asked of SingleInstance, so a change of the lock's
    // place shows up as a failure.
    QString LockFile(const char* workspace) const {
        return QDir(Workspace(workspace)).filePath(QStringLiteral("log/QVEdit.lock"));
    }

    // Members of the fixture outlive the locals of a test, so the probe objects are destroyed
    // before the folders they use are removed.
    std::vector<std::unique_ptr<QTemporaryDir>> mRuntimes;
    QTemporaryDir mWorkspaces;
    QProcessEnvironment mEnv;
};

TEST_F(SingleInstanceTest, SecondStartRestoresTheFirstAndEndsAtOnce) {
    auto first = Start(Workspace("a"));
    // Waiting for this line settles the order; without it either start could win the lock.
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    auto second = Start(Workspace("a"));
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 0);
    // The whole output is compared: a start whose request was answered prints no line about the
    // holder.
    EXPECT_EQ(second->Lines(), QStringList{QStringLiteral("secondary answered=1")});
    EXPECT_EQ(first->WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));
}

TEST_F(SingleInstanceTest, SameFolderSpelledDifferentlyIsTheSameWorkspace) {
    auto first = Start(Workspace("a"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // Folder b has to exist for this spelling to resolve. Both spellings then have the same
    // canonical path, and with it the same lock file and socket name.
    auto second = Start(Workspace("b/../a/"));
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->Lines().value(0), QStringLiteral("secondary answered=1"));
}

TEST_F(SingleInstanceTest, TwoWorkspacesRunTheirOwnEditors) {
    auto first = Start(Workspace("a"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // Another folder means another lock file and another socket name, so the two have nothing in
    // common to contend for.
    auto other = Start(Workspace("b"));
    EXPECT_EQ(other->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
}

// The lock is the workspace's own: a start with another runtime folder cannot
// reach the running editor, but does not become a second one either.
TEST_F(SingleInstanceTest, AnotherRuntimeFolderFindsTheWorkspaceTaken) {
    auto first = Start(Workspace("a"), 0);
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    EXPECT_TRUE(QFileInfo(LockFile("a")).isFile());
    // This start finds the lock taken and reads the holder from it, but looks for the socket in
    // runtime folder 1, where nobody listens. It therefore reports no answer, and names the first
    // probe's process on this machine.
    auto second = Start(Workspace("a"), 1);
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_EQ(second->Lines(), (QStringList{QStringLiteral("secondary answered=0"),
                                            QStringLiteral("holder %1 %2 this-machine=1")
                                                .arg(QSysInfo::machineHostName())
                                                .arg(first->Pid())}));
    // An empty result means that no such line came in time: the running editor was never asked.
    EXPECT_TRUE(first->WaitForLine(QStringLiteral("restored"), 300).isEmpty());
}

TEST_F(SingleInstanceTest, LockOfACrashedEditorDoesNotBlockTheNextStart) {
    auto crashed = Start(Workspace("a"), 0);
    ASSERT_EQ(crashed->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    crashed->Kill(); // SIGKILL: the lock file and the socket file stay behind
    ASSERT_TRUE(QFileInfo(LockFile("a")).isFile());
    // Another runtime folder than the crashed editor's, so the start depends on taking over the
    // workspace's lock and not on anything left beside the old socket.
    auto next = Start(Workspace("a"), 1);
    ASSERT_EQ(next->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // And it serves restore requests on its socket.
    auto third = Start(Workspace("a"), 1);
    ASSERT_TRUE(third->WaitForExit());
    EXPECT_EQ(third->Lines().value(0), QStringLiteral("secondary answered=1"));
    EXPECT_EQ(next->WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));
    // From the crashed one's runtime folder the running editor cannot be
    // reached: its socket there is dead, and the start learns so.
    auto fourth = Start(Workspace("a"), 0);
    ASSERT_TRUE(fourth->WaitForExit());
    EXPECT_EQ(fourth->Lines().value(0), QStringLiteral("secondary answered=0"));
}

// The log folder made for the lock is the workspace owner's, so that an
// editor once started through sudo does not keep the owner's editor from the
// lock afterwards.
TEST_F(SingleInstanceTest, LogFolderMadeForTheLockIsTheWorkspaceOwners) {
    const QByteArray folder = QFile::encodeName(Workspace("b"));
    // A mode that a newly made folder wouldn't usually get, so finding it on the log folder shows
    // that it was copied from the workspace.
    ASSERT_EQ(::chmod(folder.constData(), 0770), 0);
    // Only root can give a folder to another user; elsewhere the test is skipped.
    if (::geteuid() != 0 || ::chown(folder.constData(), 65534, 65534) != 0) GTEST_SKIP() << "needs root";
    auto first = Start(Workspace("b"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    struct stat log {};
    // The folder didn't exist before the start, so its owner and mode are the ones the probe gave
    // it.
    ASSERT_EQ(::stat((folder + "/log").constData(), &log), 0);
    EXPECT_EQ(log.st_uid, 65534u);
    EXPECT_EQ(log.st_gid, 65534u);
    EXPECT_EQ(log.st_mode & 07777, 0770u);
}

// Where the workspace cannot hold the lock (here a file is in the way of the
// log folder), the runtime folder still keeps one editor per user.
TEST_F(SingleInstanceTest, WithoutRoomForTheLockTheRuntimeFolderHoldsIt) {
    // With a plain file named "log", no lock file can be created beneath it. That is a different
    // error from a lock held by someone else, and it is what sends SingleInstance on to the
    // runtime folder.
    QFile inTheWay(QDir(Workspace("a")).filePath(QStringLiteral("log")));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    auto first = Start(Workspace("a"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // Uses the same runtime folder as the first, so it meets the first one's substitute lock there
    // and can also reach its socket.
    auto second = Start(Workspace("a"));
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->Lines(), QStringList{QStringLiteral("secondary answered=1")});
    EXPECT_EQ(first->WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));
}

// A lock left in the workspace: taken over when its process is gone from this
// machine, never when another machine wrote it; also when another user's
// editor (one started through sudo) left it, a file this user may not write.
struct LeftLockCase {
    const char* name;
    // Whether the lock file names this machine as its host.
    bool thisMachine;
    // Whether the start is expected to become the primary in spite of the lock.
    bool takenOver;
    bool byAnotherUser = false;
};
void PrintTo(const LeftLockCase& c, std::ostream* os) { *os << c.name; }

class SingleInstanceLeftLock : public SingleInstanceTest, public ::testing::WithParamInterface<LeftLockCase> {
protected:
    ProbeCopy mProbeCopy;  // what another user starts
};

TEST_P(SingleInstanceLeftLock, TakenOverOnlyWhenItsProcessIsKnownGone) {
    // Runs a short process to its end, so that its id belongs to nothing running. QProcess reports
    // 0 once the process has ended, and the fixed number then stands in.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(5000));
    const qint64 deadPid = ended.processId() > 0 ? ended.processId() : 4194000;
    const QString host = GetParam().thisMachine ? QSysInfo::machineHostName() : QStringLiteral("till-2.example");
    QDir(Workspace("a")).mkpath(QStringLiteral("log"));
    QFile lock(LockFile("a"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Follows the layout QLockFile reads: process id, application name and host name, one to a
    // line. The lock is written by hand because a real one would carry this machine's name.
    lock.write(QStringLiteral("%1\nQVEdit\n%2\n").arg(deadPid).arg(host).toUtf8());
    lock.close();

    std::unique_ptr<ProbeProcess> start;
    if (GetParam().byAnotherUser) {
        // The lock stays root's, 0644; the workspace and its log folder are
        // the user's, and the start runs as that user.
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to start as another user";
        // Any id but root's serves here, as long as it has no claim to the lock file.
        const uid_t user = 65534;
        // QTemporaryDir gives access to its owner only; the other user has to pass through it to
        // reach the workspace.
        ASSERT_EQ(::chmod(QFile::encodeName(mWorkspaces.path()).constData(), 0755), 0);
        // Removing a file takes write permission on its folder, not on the file. Owning the log
        // folder is thus what lets this user delete root's lock, and the runtime folder must be
        // its own to hold the socket.
        for (const QString& folder : {Workspace("a"), QDir(Workspace("a")).filePath(QStringLiteral("log")), Runtime(0)})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user, user), 0) << folder.toStdString();
        // Readable, so the process id and host can be looked up, but not writable, which is the
        // condition for the removal of another user's lock.
        ASSERT_EQ(::chmod(QFile::encodeName(LockFile("a")).constData(), 0644), 0);
        QProcessEnvironment env = mEnv;
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime(0));
        ASSERT_TRUE(mProbeCopy.IsValid());
        start = std::make_unique<ProbeProcess>(
            mProbeCopy, QStringList{QStringLiteral("instance"), Workspace("a"), QStringLiteral("QV probe")}, env,
            [user] {
                // The group goes first: once the user id is given up, the process may no longer
                // change its group. If either call fails, the child ends rather than going on as
                // root.
                if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(97);
            });
    } else {
        start = Start(Workspace("a"));
    }
    if (GetParam().takenOver) {
        // A primary keeps running, so only its line is awaited, not its exit.
        EXPECT_EQ(start->WaitForLine(QString()), QStringLiteral("primary"));
    } else {
        ASSERT_TRUE(start->WaitForExit());
        // The holder is reported exactly as written in the lock. A holder on another machine isn't
        // sent a request at all, hence answered=0.
        EXPECT_EQ(start->Lines(), (QStringList{QStringLiteral("secondary answered=0"),
                                               QStringLiteral("holder %1 %2 this-machine=0").arg(host).arg(deadPid)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleInstanceLeftLock,
                         ::testing::Values(LeftLockCase{"DeadProcessOnThisMachine", true, true},
                                           LeftLockCase{"AnotherMachine", false, false},
                                           LeftLockCase{"DeadProcessOfAnotherUser", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// However many runtime folders the starts use, one of them runs.
class SingleInstanceSimultaneous : public SingleInstanceTest, public ::testing::WithParamInterface<int> {};

TEST_P(SingleInstanceSimultaneous, StartsGiveExactlyOneEditor) {
    const int runtimes = GetParam();
    std::vector<std::unique_ptr<ProbeProcess>> starts;
    // Nothing is awaited between the starts, so they race for the lock. With two runtime folders
    // they use 0, 1, 0, 1, 0, 1; with six, each has its own.
    for (int i = 0; i < 6; ++i) starts.push_back(Start(Workspace("a"), i % runtimes));
    int primaries = 0, secondaries = 0;
    for (auto& p : starts) {
        const QString line = p->WaitForLine(QString());
        // Only the start of the secondary line is compared, since whether the winner answered
        // depends on sharing its runtime folder.
        if (line == QLatin1String("primary")) ++primaries;
        else if (line.startsWith(QLatin1String("secondary"))) ++secondaries;
    }
    // The two counts must add up to all six starts; one that printed something else, or nothing,
    // would leave the sum short.
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(secondaries, 5);
}

// One folder shared by all, two shared by three starts each, and one for every start.
INSTANTIATE_TEST_SUITE_P(RuntimeFolders, SingleInstanceSimultaneous, ::testing::Values(1, 2, 6),
                         [](const auto& info) { return "runtimes" + std::to_string(info.param); });

} // namespace
