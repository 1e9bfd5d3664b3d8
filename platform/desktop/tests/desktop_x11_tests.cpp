// Hot keys, single instance and screen capture on a real X server.
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/single_instance.h"
#include "probe_process.h"
#include "qstring_printer.h"
#include "x11_test_main.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Drops the exit code and keeps the trimmed output, so a command that fails without printing, or
// runs past RunCommand's time limit, shows up here as an empty string. Callers test for that.
QString Xdotool(const QStringList& args) {
    return RunCommand(QStringLiteral("xdotool"), args).second;
}

bool HaveXdotool() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Qt's key codes as the probe prints them ("key <qt key> <modifiers>").
QString KeyLine(Qt::Key key, Qt::KeyboardModifiers mods) {
    // Must match the format in the probe's keyPressEvent, as the tests compare whole lines.
    // Ctrl+Left gives "key 16777234 67108864".
    return QStringLiteral("key %1 %2").arg(int(key)).arg(int(mods));
}

class X11 : public ::testing::Test {
protected:
    void SetUp() override {
        // QV_X11_TEST_MAIN sets this platform before the application exists; under another one
        // xdotool would not find the test's windows.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
        // Taken after main() has changed the environment, so the probes inherit the run's own
        // settings folder and neutral locale.
        mEnv = QProcessEnvironment::systemEnvironment();
    }

    // Another X client with a window that takes the keyboard focus.
    std::unique_ptr<ProbeProcess> StartFocusedClient(const QString& title) {
        auto probe = std::make_unique<ProbeProcess>(QStringList{QStringLiteral("window"), title}, mEnv);
        EXPECT_EQ(probe->WaitForLine(QStringLiteral("shown")), QStringLiteral("shown"));
        // --name takes a regular expression, hence the anchors: without them a longer title
        // containing this one would match too. --sync waits for the window to appear, and the
        // first id is used if several come back.
        const QString id = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                               .section(QLatin1Char('\n'), 0, 0);
        EXPECT_FALSE(id.isEmpty());
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
        // Keys sent later go to whichever window has the focus, so this confirms it before the
        // test relies on it.
        EXPECT_EQ(Xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}), title);
        return probe;
    }

    QProcessEnvironment mEnv;
};

struct Press {
    const char* keys; // for xdotool key
    int modifier;
    int virtualKey;
};

// Modifier 2 goes with ctrl and 4 with shift; 0x25 to 0x28 run Left, Up, Right, Down. These are
// the pairs the hotKey signal is expected to deliver.
const Press kNudges[] = {
    {"ctrl+Left", 2, 0x25},  {"ctrl+Up", 2, 0x26},  {"ctrl+Right", 2, 0x27},  {"ctrl+Down", 2, 0x28},
    {"shift+Left", 4, 0x25}, {"shift+Up", 4, 0x26}, {"shift+Right", 4, 0x27}, {"shift+Down", 4, 0x28},
};

// The X window named `title` (exactly), given the keyboard focus.
QString FocusWindowNamed(const QString& title) {
    const QString id = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                           .section(QLatin1Char('\n'), 0, 0);
    // Without a match the focus stays where it was and the caller gets an empty id.
    if (!id.isEmpty()) Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    return id;
}

// Covers the four codes in kNudges; 0x28 is handled by the default.
Qt::Key QtKeyOf(int virtualKey) {
    switch (virtualKey) {
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    default: return Qt::Key_Down;
    }
}

// The editor's window for these tests: shown, taking the nudge keys.
class EditorWindow : public X11 {
protected:
    void SetUp() override {
        X11::SetUp();
        // GTEST_SKIP returns from the base SetUp alone, so without this check the rest of this one
        // would still run.
        if (IsSkipped()) return;
        mWindow.setWindowTitle(QStringLiteral("editor window"));
        mWindow.resize(300, 200);
        mWindow.show();
        // One registration for each entry of kNudges.
        ASSERT_EQ(mKeys.Register(&mWindow), 8);
        QObject::connect(&mKeys, &qv::GlobalHotKeys::hotKey, [this](int m, int k) { mGot.emplace_back(m, k); });
    }
    void FocusEditor() {
        ASSERT_FALSE(FocusWindowNamed(mWindow.windowTitle()).isEmpty());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mWindow));
    }

    QWidget mWindow;
    // Declared after mWindow and so destroyed before it: the window outlives the hot keys
    // registered on it.
    qv::GlobalHotKeys mKeys;
    std::vector<std::pair<int, int>> mGot;
};

// Sends each nudge first to a focused probe, then to the focused editor, and compares what each
// side saw. The last loop looks just for the two combinations sent at the end, since ctrl+Left and
// the other nudges are rightly in the probe's lines from the first round.
TEST_F(EditorWindow, NudgeKeysGoToTheFocusedClientAndToTheEditorOnlyWhileItIsFocused) {
    auto other = StartFocusedClient(QStringLiteral("other client"));
    for (const auto& press : kNudges) {
        Xdotool({QStringLiteral("key"), QString::fromLatin1(press.keys)});
        const Qt::KeyboardModifiers mods = press.modifier == 2 ? Qt::ControlModifier : Qt::ShiftModifier;
        EXPECT_EQ(other->WaitForLine(KeyLine(QtKeyOf(press.virtualKey), mods), 5000),
                  KeyLine(QtKeyOf(press.virtualKey), mods))
            << press.keys;
    }
    // Delivers anything already queued for the editor, so that an unwanted hot key would be in
    // mGot before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(mGot.empty());

    FocusEditor();
    for (const auto& press : kNudges) {
        // Cleared before each press, so the comparison also fails if one press is reported twice.
        mGot.clear();
        Xdotool({QStringLiteral("key"), QString::fromLatin1(press.keys)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mGot.empty(); }, 5000)) << press.keys;
        EXPECT_EQ(mGot, (std::vector<std::pair<int, int>>{{press.modifier, press.virtualKey}})) << press.keys;
    }
    // With Caps Lock or Num Lock on they still nudge.
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        mGot.clear();
        Xdotool({QStringLiteral("key"), QString::fromLatin1(lock)});
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Left")});
        // The lock state belongs to the X server and outlasts this press, so a second press
        // switches it off again for the next round and later tests.
        Xdotool({QStringLiteral("key"), QString::fromLatin1(lock)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !mGot.empty(); }, 5000)) << lock;
        EXPECT_EQ(mGot, (std::vector<std::pair<int, int>>{{2, 0x25}})) << lock;
    }
    // Other combinations are no nudge.
    mGot.clear();
    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Left")});
    Xdotool({QStringLiteral("key"), QStringLiteral("Left")});
    // There is no event to wait for when nothing should happen, so the event loop runs for a while
    // to let a wrong one arrive.
    QTest::qWait(200);
    EXPECT_TRUE(mGot.empty());
    // Nothing the editor took reached the other client.
    for (const QString& line : other->Lines())
        EXPECT_FALSE(line == KeyLine(Qt::Key_Left, Qt::NoModifier) ||
                     line == KeyLine(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier))
            << line.toStdString();
}

// Two editors (another one running on the same display): each gets the keys
// while its own window has the focus, and only then.
TEST_F(EditorWindow, TwoEditorsEachGetTheKeysWhileTheirWindowIsFocused) {
    ProbeProcess holder({QStringLiteral("hotkeys"), QStringLiteral("other editor")}, mEnv);
    // The prefix finds the line and the whole line is compared, so the count of 8 is checked as
    // well.
    ASSERT_EQ(holder.WaitForLine(QStringLiteral("registered")), QStringLiteral("registered 8"));
    ASSERT_FALSE(FocusWindowNamed(QStringLiteral("other editor")).isEmpty());
    Xdotool({QStringLiteral("key"), QStringLiteral("shift+Up")});
    // The probe prints decimal numbers: shift is 4 and Up, 0x26, is 38.
    EXPECT_EQ(holder.WaitForLine(QStringLiteral("hotkey"), 5000), QStringLiteral("hotkey 4 38"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(mGot.empty());

    FocusEditor();
    Xdotool({QStringLiteral("key"), QStringLiteral("shift+Down")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mGot.empty(); }, 5000));
    EXPECT_EQ(mGot, (std::vector<std::pair<int, int>>{{4, 0x28}}));
    QTest::qWait(200);
    // Still the one line from before; had the other editor also taken shift+Down, "hotkey 4 40"
    // would follow it.
    EXPECT_EQ(holder.Lines().filter(QStringLiteral("hotkey")), QStringList{QStringLiteral("hotkey 4 38")});
}

TEST_F(X11, SecondStartRestoresTheRunningEditorsWindow) {
    QTemporaryDir workspace;
    ASSERT_TRUE(workspace.isValid());
    const QString title = QStringLiteral("QV-58 editor probe");
    // Both starts get the same workspace folder, which is how the second one meets the first.
    const QStringList args{QStringLiteral("instance"), workspace.path(), title};
    ProbeProcess first(args, mEnv);
    ASSERT_EQ(first.WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // Its window is not shown yet (as if minimised).
    EXPECT_TRUE(Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QLatin1Char('^') + title + QLatin1Char('$')})
                    .isEmpty());
    // Takes the focus away beforehand, so the final check shows that the restore moved it.
    auto focus = StartFocusedClient(QStringLiteral("something else"));

    ProbeProcess second(args, mEnv);
    ASSERT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitCode(), 0);
    // Exactly one line: a start that got no answer would print 0 and add a "holder" line.
    EXPECT_EQ(second.Lines(), QStringList{QStringLiteral("secondary answered=1")});
    EXPECT_EQ(first.WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));

    // One window with that title, shown, and it has the focus.
    const QString found = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    EXPECT_EQ(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << found.toStdString();
    // The focus may change a little after the probe reports the restore, so it is polled.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}) == title; }, 5000));
}

TEST_F(X11, ScreenCaptureIsTheWholeScreen) {
    const QImage image = qv::CaptureScreen();
    // The X server has to be started with a screen of this size.
    EXPECT_EQ(image.size(), QSize(1280, 1024));
}

} // namespace

// Stays outside the unnamed namespace, as it defines the program's main().
QV_X11_TEST_MAIN()
