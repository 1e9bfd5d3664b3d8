#include "platform/desktop/fonts.h"
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/single_instance.h"
#include "probe_process.h"
#include "qstring_printer.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QGlyphRun>
#include <QRawFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- fonts and translations

struct FaceCase {
    const char* face;
    const char* family;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.face << " -> " << c.family; }

class FontSubstitution : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FontSubstitution, WindowsFaceResolvesToNotoCjkSc) {
    qv::InstallFontSubstitutions();
    QFont font(QString::fromUtf8(GetParam().face));
    font.setPixelSize(16);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromUtf8(GetParam().family));
    // Real glyphs, so caption padding measures real widths.
    QFontMetrics metrics(font);
    EXPECT_TRUE(metrics.inFont(QChar(0x83DC))); // 菜
    EXPECT_GT(metrics.horizontalAdvance(QString::fromUtf8("菜品名称")), 3 * metrics.horizontalAdvance(QChar(' ')));
}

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
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const auto runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const auto& run : runs) EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("Noto Sans CJK SC"));
    // Installing twice does not pile up families.
    const auto count = QApplication::font().families().count(QStringLiteral("Noto Sans CJK SC"));
    qv::InstallFontSubstitutions();
    EXPECT_EQ(QApplication::font().families().count(QStringLiteral("Noto Sans CJK SC")), count);
}

TEST(Translations, StandardButtonsAreChinese) {
    ASSERT_TRUE(qv::InstallChineseTranslations(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("取消"));
}

// ---- hot keys without X11: application-wide shortcuts

struct KeyCase {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    int modifier;   // expected hotKey() arguments; 0: no hot key
    int virtualKey;
};

const KeyCase kKeyCases[] = {
    {Qt::ControlModifier, Qt::Key_Left, 2, 0x25},  {Qt::ControlModifier, Qt::Key_Up, 2, 0x26},
    {Qt::ControlModifier, Qt::Key_Right, 2, 0x27}, {Qt::ControlModifier, Qt::Key_Down, 2, 0x28},
    {Qt::ShiftModifier, Qt::Key_Left, 4, 0x25},    {Qt::ShiftModifier, Qt::Key_Up, 4, 0x26},
    {Qt::ShiftModifier, Qt::Key_Right, 4, 0x27},   {Qt::ShiftModifier, Qt::Key_Down, 4, 0x28},
    {Qt::NoModifier, Qt::Key_Left, 0, 0},          {Qt::ControlModifier | Qt::AltModifier, Qt::Key_Left, 0, 0},
    {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Up, 0, 0}, {Qt::ControlModifier, Qt::Key_A, 0, 0},
};

class FallbackHotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        mWindow.resize(200, 100);
        mWindow.show();
        QApplication::setActiveWindow(&mWindow);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mWindow));
    }
    QWidget mWindow;
};

TEST_F(FallbackHotKeys, EveryNudgeKeyArrivesWithItsWindowsCodes) {
    qv::GlobalHotKeys keys;
    EXPECT_EQ(keys.Register(&mWindow), 8);
    EXPECT_EQ(keys.mode(), qv::GlobalHotKeys::Mode::Application);
    std::vector<std::pair<int, int>> got;
    QObject::connect(&keys, &qv::GlobalHotKeys::hotKey, [&](int m, int k) { got.emplace_back(m, k); });
    for (const auto& c : kKeyCases) {
        got.clear();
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
        EXPECT_EQ(count, 1);
        keys.Register(&mWindow); // again, then destroyed while registered
    }
    QTest::keyClick(&mWindow, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(count, 1);
}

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

// ---- screen capture

TEST(ScreenCapture, WholePrimaryScreen) {
    const QImage image = qv::CaptureScreen();
    ASSERT_FALSE(image.isNull());
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(image.size(), screen->geometry().size() * screen->devicePixelRatio());
}

// ---- single instance, with separate processes

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mRuntime.isValid());
        ASSERT_TRUE(mWorkspaces.isValid());
        QFile::setPermissions(mRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        mEnv = QProcessEnvironment::systemEnvironment();
        mEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime.path());
        mEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QDir(mWorkspaces.path()).mkpath(QStringLiteral("a"));
        QDir(mWorkspaces.path()).mkpath(QStringLiteral("b"));
    }
    QString Workspace(const char* name) const { return QDir(mWorkspaces.path()).filePath(QString::fromUtf8(name)); }
    std::unique_ptr<ProbeProcess> Start(const QString& workspace) {
        return std::make_unique<ProbeProcess>(QStringList{QStringLiteral("instance"), workspace, QStringLiteral("QV probe")},
                                              mEnv);
    }

    QTemporaryDir mRuntime;
    QTemporaryDir mWorkspaces;
    QProcessEnvironment mEnv;
};

TEST_F(SingleInstanceTest, SecondStartRestoresTheFirstAndEndsAtOnce) {
    auto first = Start(Workspace("a"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    auto second = Start(Workspace("a"));
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->ExitCode(), 0);
    EXPECT_EQ(second->Lines(), QStringList{QStringLiteral("secondary answered=1")});
    EXPECT_EQ(first->WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));
}

TEST_F(SingleInstanceTest, SameFolderSpelledDifferentlyIsTheSameWorkspace) {
    auto first = Start(Workspace("a"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    auto second = Start(Workspace("b/../a/"));
    ASSERT_TRUE(second->WaitForExit());
    EXPECT_EQ(second->Lines().value(0), QStringLiteral("secondary answered=1"));
}

TEST_F(SingleInstanceTest, TwoWorkspacesRunTheirOwnEditors) {
    auto first = Start(Workspace("a"));
    ASSERT_EQ(first->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    auto other = Start(Workspace("b"));
    EXPECT_EQ(other->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
}

TEST_F(SingleInstanceTest, LockOfACrashedEditorDoesNotBlockTheNextStart) {
    auto crashed = Start(Workspace("a"));
    ASSERT_EQ(crashed->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    crashed->Kill(); // SIGKILL: the lock file and the socket file stay behind
    const QStringList left = QDir(mRuntime.path()).entryList(QDir::Files | QDir::System);
    ASSERT_TRUE(std::any_of(left.begin(), left.end(), [](const QString& f) { return f.endsWith(".lock"); }))
        << left.join(' ').toStdString();
    auto next = Start(Workspace("a"));
    ASSERT_EQ(next->WaitForLine(QStringLiteral("primary")), QStringLiteral("primary"));
    // And it serves restore requests on the socket the crashed one left.
    auto third = Start(Workspace("a"));
    ASSERT_TRUE(third->WaitForExit());
    EXPECT_EQ(third->Lines().value(0), QStringLiteral("secondary answered=1"));
    EXPECT_EQ(next->WaitForLine(QStringLiteral("restored")), QStringLiteral("restored visible=1"));
}

TEST_F(SingleInstanceTest, SimultaneousStartsGiveExactlyOneEditor) {
    std::vector<std::unique_ptr<ProbeProcess>> starts;
    for (int i = 0; i < 6; ++i) starts.push_back(Start(Workspace("a")));
    int primaries = 0, secondaries = 0;
    for (auto& p : starts) {
        const QString line = p->WaitForLine(QString());
        if (line == QLatin1String("primary")) ++primaries;
        else if (line.startsWith(QLatin1String("secondary"))) ++secondaries;
    }
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(secondaries, 5);
}

} // namespace
