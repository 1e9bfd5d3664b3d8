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

QString Xdotool(const QStringList& args) {
    return RunCommand(QStringLiteral("xdotool"), args).second;
}

bool HaveXdotool() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// Qt's key codes as the probe prints them ("key <qt key> <modifiers>").
QString KeyLine(Qt::Key key, Qt::KeyboardModifiers mods) {
    return QStringLiteral("key %1 %2").arg(int(key)).arg(int(mods));
}

class X11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
        mEnv = QProcessEnvironment::systemEnvironment();
    }

    // Another X client with a window that takes the keyboard focus.
    std::unique_ptr<ProbeProcess> StartFocusedClient(const QString& title) {
        auto probe = std::make_unique<ProbeProcess>(QStringList{QStringLiteral("window"), title}, mEnv);
        EXPECT_EQ(probe->WaitForLine(QStringLiteral("shown")), QStringLiteral("shown"));
        const QString id = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
                               .section(QLatin1Char('\n'), 0, 0);
        EXPECT_FALSE(id.isEmpty());
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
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

const Press kNudges[] = {
    {"ctrl+Left", 2, 0x25},  {"ctrl+Up", 2, 0x26},  {"ctrl+Right", 2, 0x27},  {"ctrl+Down", 2, 0x28},
    {"shift+Left", 4, 0x25}, {"shift+Up", 4, 0x26}, {"shift+Right", 4, 0x27}, {"shift+Down", 4, 0x28},
};

TEST_F(X11, HotKeysReachTheEditorWhileAnotherClientHasTheFocus) {
    qv::GlobalHotKeys keys;
    ASSERT_EQ(keys.Register(nullptr), 8);
    EXPECT_EQ(keys.mode(), qv::GlobalHotKeys::Mode::X11);
    std::vector<std::pair<int, int>> got;
    QObject::connect(&keys, &qv::GlobalHotKeys::hotKey, [&](int m, int k) { got.emplace_back(m, k); });

    auto other = StartFocusedClient(QStringLiteral("other client"));
    for (const auto& press : kNudges) {
        got.clear();
        Xdotool({QStringLiteral("key"), QString::fromLatin1(press.keys)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 5000)) << press.keys;
        EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{press.modifier, press.virtualKey}})) << press.keys;
    }

    // With Caps Lock or Num Lock on they are still ours.
    for (const char* lock : {"Caps_Lock", "Num_Lock"}) {
        got.clear();
        Xdotool({QStringLiteral("key"), QString::fromLatin1(lock)});
        Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Left")});
        Xdotool({QStringLiteral("key"), QString::fromLatin1(lock)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 5000)) << lock;
        EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2, 0x25}})) << lock;
    }

    // Other keys and other modifier combinations stay with the focused client.
    got.clear();
    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Left")});
    Xdotool({QStringLiteral("key"), QStringLiteral("Left")});
    EXPECT_EQ(other->WaitForLine(KeyLine(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier), 5000),
              KeyLine(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_EQ(other->WaitForLine(KeyLine(Qt::Key_Left, Qt::NoModifier), 5000),
              KeyLine(Qt::Key_Left, Qt::NoModifier));
    QTest::qWait(100);
    EXPECT_TRUE(got.empty());
    // The nudges never reached the focused client.
    for (const QString& line : other->Lines())
        EXPECT_FALSE(line == KeyLine(Qt::Key_Left, Qt::ControlModifier) ||
                     line == KeyLine(Qt::Key_Down, Qt::ShiftModifier))
            << line.toStdString();

    // Released: now the focused client gets them.
    keys.Unregister();
    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Left")});
    EXPECT_EQ(other->WaitForLine(KeyLine(Qt::Key_Left, Qt::ControlModifier), 5000),
              KeyLine(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_TRUE(got.empty());
}

TEST_F(X11, KeysHeldByAnotherProgramAreLeftOutSilently) {
    auto holder = std::make_unique<ProbeProcess>(QStringList{QStringLiteral("hotkeys")}, mEnv);
    ASSERT_EQ(holder->WaitForLine(QStringLiteral("registered")), QStringLiteral("registered 8"));
    {
        qv::GlobalHotKeys keys;
        EXPECT_EQ(keys.Register(nullptr), 0);
        EXPECT_EQ(keys.mode(), qv::GlobalHotKeys::Mode::X11);
        // The holder keeps getting them: our failed grabs took nothing away.
        Xdotool({QStringLiteral("key"), QStringLiteral("shift+Up")});
        EXPECT_EQ(holder->WaitForLine(QStringLiteral("hotkey"), 5000), QStringLiteral("hotkey 4 38"));
    }
    holder->Stop();
    qv::GlobalHotKeys keys;
    EXPECT_EQ(keys.Register(nullptr), 8);
}

TEST_F(X11, SecondStartRestoresTheRunningEditorsWindow) {
    QTemporaryDir workspace;
    ASSERT_TRUE(workspace.isValid());
    const QString title = QStringLiteral("QV-58 editor probe");
    const QStringList args{QStringLiteral("instance"), workspace.path(), title};
    ProbeProcess first(args, mEnv);
    ASSERT_EQ(first.WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // Its window is not shown yet (as if minimised).
    EXPECT_TRUE(Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QLatin1Char('^') + title + QLatin1Char('$')})
                    .isEmpty());
    auto focus = StartFocusedClient(QStringLiteral("something else"));

    ProbeProcess second(args, mEnv);
    ASSERT_TRUE(second.WaitForExit());
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(second.Lines(), QStringList{QStringLiteral("secondary answered=1")});
    EXPECT_EQ(first.WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));

    // One window with that title, shown, and it has the focus.
    const QString found = Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    EXPECT_EQ(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1) << found.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}) == title; }, 5000));
}

TEST_F(X11, ScreenCaptureIsTheWholeScreen) {
    const QImage image = qv::CaptureScreen();
    EXPECT_EQ(image.size(), QSize(1280, 1024));
}

} // namespace

QV_X11_TEST_MAIN()
