// The program start as a process: the workspace is the executable's folder,
// the dialogs come in the start-up order, a second start ends at once, a
// killed editor's workspace is taken over by the next start, and SIGTERM
// writes the shown page before the editor ends.
#include "commands/Unit10.h"
#include "commands/Unit7.h"
#include "commands/Unit9.h"
#include "app/language.h"
#include "app/tests/app_fixture.h"
#include "canvas/editor_settings.h"
#include "records/record_grammar.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

namespace qv::testing {
namespace {

TEST(StartUp, DialogsAreCreatedInTheStartUpOrder) {
    AppWorkspace ws;
    AppUnderTest app(ws);
    QStringList order;
    for (QObject* child : app.form->children())
        if (auto* dialog = qobject_cast<QDialog*>(child)) order << dialog->metaObject()->className();
    EXPECT_EQ(order, (QStringList{"qv::TForm5", "qv::TForm3", "qv::TForm6", "qv::TForm2", "qv::TForm7", "qv::TForm8",
                                  "qv::TForm9", "qv::TForm10"}));
}

bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(StartUp, TheEditorWorksInItsOwnFolderAndASecondStartEndsAtOnce) {
    AppWorkspace ws, workingFolder, runtime;
    ws.WriteBytes("TXT/keep.txt", "");
    const fs::path exe = ws.Path("QVEdit");
    fs::copy_file(QVEDIT_PATH, exe);

    QProcessEnvironment env = EditorProcessEnvironment(runtime.root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    auto start = [&](QProcess& p) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(workingFolder.root.string()));
        p.setProgram(QString::fromStdString(exe.string()));
        p.start();
        return p.waitForStarted(10000);
    };

    QProcess first;
    ASSERT_TRUE(start(first));
    const bool filesMade = WaitFor([&] { return fs::exists(ws.Path("TXT/video.txt")) && fs::exists(ws.Path("log")); }, 20000);
    EXPECT_TRUE(filesMade);
    EXPECT_EQ(fs::file_size(ws.Path("TXT/layout.txt")), 0u);
    EXPECT_FALSE(fs::exists(workingFolder.Path("TXT")));
    EXPECT_FALSE(fs::exists(workingFolder.Path("log")));

    if (filesMade) {
        QProcess second;
        ASSERT_TRUE(start(second));
        ASSERT_TRUE(second.waitForFinished(20000)) << "the second start kept running";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(first.state(), QProcess::Running);
    }
    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished(5000);
    }
}

// The next editor takes a killed editor's workspace over, from whatever
// runtime folder, and removes the temporary files its saves left.
TEST(StartUp, AKilledEditorsWorkspaceIsTakenOverAndItsHalfSavesRemoved) {
    AppWorkspace ws, runtimeA, runtimeB;
    ws.WriteBytes("TXT/layout.txt", "");
    const fs::path exe = ws.Path("QVEdit");
    fs::copy_file(QVEDIT_PATH, exe);
    auto start = [&](QProcess& p, const AppWorkspace& runtime) {
        QProcessEnvironment env = EditorProcessEnvironment(runtime.root);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProgram(QString::fromStdString(exe.string()));
        p.start();
        return p.waitForStarted(10000);
    };
    auto stop = [](QProcess& p) {
        p.kill();
        p.waitForFinished(10000);
    };

    QProcess killed;
    ASSERT_TRUE(start(killed, runtimeA));
    // The files appear after the lock is taken and the start has cleared up.
    const bool started = WaitFor(
        [&] { return fs::exists(ws.Path("log/QVEdit.lock")) && fs::exists(ws.Path("TXT/video.txt")); }, 20000);
    ws.WriteBytes("TXT/.layout.txt.tmp4711", "half a save");
    ws.WriteBytes("TXT/.layout.txt.tmp4711.keep", "not the editor's");
    stop(killed);
    ASSERT_TRUE(started);

    QProcess next;
    ASSERT_TRUE(start(next, runtimeB));
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(ws.Path("TXT/.layout.txt.tmp4711")); }, 20000));
    EXPECT_TRUE(fs::exists(ws.Path("TXT/.layout.txt.tmp4711.keep")));
    EXPECT_EQ(next.state(), QProcess::Running);
    stop(next);
}

// A private X server: Xvfb on a display it picks itself (-displayfd).
class PrivateDisplay {
public:
    PrivateDisplay() {
        mServer.setProgram(QStringLiteral("Xvfb"));
        mServer.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        mServer.start();
        if (!mServer.waitForStarted(10000)) return;
        QByteArray out;
        QElapsedTimer timer;
        timer.start();
        while (!out.contains('\n') && timer.elapsed() < 20000 && mServer.state() == QProcess::Running) {
            mServer.waitForReadyRead(200);
            out += mServer.readAllStandardOutput();
        }
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) mName = QStringLiteral(":%1").arg(number);
    }
    ~PrivateDisplay() {
        mServer.terminate();
        if (!mServer.waitForFinished(10000)) {
            mServer.kill();
            mServer.waitForFinished(5000);
        }
    }
    QString Name() const { return mName; }  // empty when it did not start

private:
    QProcess mServer;
    QString mName;
};

// Output and exit code of a short command on `display`.
std::pair<int, QString> RunOn(const QString& display, const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {-1, QString()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

// An editor started on a private X server, as a test starts one.
struct EditorOnDisplay {
    PrivateDisplay display;
    QProcess editor;

    // False when Xvfb or the editor did not start.
    bool Start(const fs::path& exe, const fs::path& runtime) {
        if (display.Name().isEmpty()) return false;
        QProcessEnvironment env = EditorProcessEnvironment(runtime);
        env.insert("DISPLAY", display.Name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        editor.setProcessEnvironment(env);
        editor.start(QString::fromStdString(exe.string()), {});
        return editor.waitForStarted(10000);
    }
    void Stop() {
        if (editor.state() == QProcess::NotRunning) return;
        editor.kill();
        editor.waitForFinished(10000);
    }
    ~EditorOnDisplay() { Stop(); }
};

// SIGTERM (a kiosk shutting down) writes the shown page, without a question,
// before the editor ends. The page differs from its record from the start:
// a dish picture recorded 160 x 100 stands at its minimum of 300 x 180.
TEST(Termination, SigtermWritesTheShownPageFirst) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    AppWorkspace ws, runtime;
    ws.Complete({"01凉菜"}, false);
    ws.Picture("00001.png");
    const std::string recorded = records::OrderingPictureRecord("V", "01", 1, {10, 71, 160, 100}, "00001.png", false);
    // Without the default common pictures: the ordering entry adds them,
    // which shows from outside that the entry is under way.
    ws.WriteBytes("TXT/layout.txt", recorded + "\r\n");
    ws.WriteBytes("TXT/process.txt", "");
    const fs::path exe = ws.Path("QVEdit");
    fs::copy_file(QVEDIT_PATH, exe);

    EditorOnDisplay run;
    ASSERT_TRUE(run.Start(exe, runtime.root)) << "Xvfb or the editor did not start";
    const PrivateDisplay& display = run.display;
    QProcess& editor = run.editor;

    const auto [found, windows] =
        RunOn(display.Name(), "xdotool", {"search", "--sync", "--onlyvisible", "--name", "QV-58电子菜谱界面编辑工具"});
    const QString window = windows.split('\n').value(0);
    ASSERT_TRUE(found == 0 && !window.isEmpty()) << "the main window did not show";
    // "点菜  " at the left of the toolbar.
    RunOn(display.Name(), "xdotool", {"mousemove", "--window", window, "105", "28", "click", "1"});
    const bool entered = WaitFor([&] { return ws.ReadBytes("TXT/layout.txt").find("hsy.png") != std::string::npos; }, 20000);
    ASSERT_TRUE(entered) << "ordering mode was not entered";
    const std::string seeded = ws.ReadBytes("TXT/layout.txt");
    ASSERT_NE(seeded.find(recorded + "\r\n"), std::string::npos);

    // The click's handler builds the page before the event loop reads the
    // signal's byte.
    editor.terminate();
    ASSERT_TRUE(editor.waitForFinished(20000)) << "the editor kept running after SIGTERM";
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 0);
    const std::string written = ws.ReadBytes("TXT/layout.txt");
    EXPECT_EQ(written.find(recorded), std::string::npos);
    const std::string shown = records::OrderingPictureRecord("V", "01", 1, {10, 71, 300, 180}, "00001.png", false);
    EXPECT_NE(written.find(shown + "\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("hsy.png"), std::string::npos);
}

// An environment variable of this test program, set for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : mName(name), mWasSet(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (mWasSet) qputenv(mName, mOld);
        else qunsetenv(mName);
    }

private:
    const char* mName;
    bool mWasSet;
    QByteArray mOld;
};

// What the one who runs the tests may have chosen: English saved in the
// editor's settings, or English in a variable the system language is read from.
struct RunnerLanguage {
    const char* name;
    const char* variable;  // nullptr: saved in the settings
    const char* value;
};
void PrintTo(const RunnerLanguage& language, std::ostream* os) { *os << language.name; }

class StartedEditor : public ::testing::TestWithParam<RunnerLanguage> {};

// An editor a test starts shows its own Chinese texts whatever the runner
// chose, and its language switch (Ctrl+Shift+L) writes a settings file of its
// own: the runner's stays as it was.
TEST_P(StartedEditor, IsChineseAndLeavesTheRunnersSettingsAlone) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    AppWorkspace ws, runtime, runner;
    ws.Complete({"01凉菜"}, false);
    const fs::path exe = ws.Path("QVEdit");
    fs::copy_file(QVEDIT_PATH, exe);

    // The runner's settings folder, named by the runner's environment.
    const QString runnerConfig = QString::fromStdString(runner.root.string());
    ScopedVariable config("XDG_CONFIG_HOME", runnerConfig.toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, runnerConfig);
    std::unique_ptr<ScopedVariable> english;
    if (GetParam().variable) english = std::make_unique<ScopedVariable>(GetParam().variable, GetParam().value);
    else SaveLanguageSetting(Language::English);
    const std::string settingsFile = std::string(kSettingsOrganisation) + "/" + kSettingsApplication + ".conf";
    const std::string runnersSettings = runner.ReadBytes(settingsFile);

    EditorOnDisplay run;
    ASSERT_TRUE(run.Start(exe, runtime.root)) << "Xvfb or the editor did not start";
    const PrivateDisplay& display = run.display;
    const QString pid = QString::number(run.editor.processId());
    const QString window =
        RunOn(display.Name(), "xdotool", {"search", "--sync", "--onlyvisible", "--pid", pid}).second.split('\n').value(0);
    const QString title = window.isEmpty() ? QString() : RunOn(display.Name(), "xdotool", {"getwindowname", window}).second;
    EXPECT_TRUE(title.startsWith(QStringLiteral("QV-58电子菜谱界面编辑工具"))) << title.toStdString();

    if (!window.isEmpty()) {
        RunOn(display.Name(), "xdotool", {"windowfocus", "--sync", window});
        RunOn(display.Name(), "xdotool", {"key", "ctrl+shift+l"});
        // The switch writes the setting, then says when it takes effect.
        EXPECT_TRUE(WaitFor([&] { return fs::exists(runtime.Path("config/" + settingsFile)); }, 20000));
    }
    EXPECT_EQ(runner.ReadBytes(settingsFile), runnersSettings);
}

INSTANTIATE_TEST_SUITE_P(Runner, StartedEditor,
                         ::testing::Values(RunnerLanguage{"SavedEnglish", nullptr, nullptr},
                                           RunnerLanguage{"Lang", "LANG", "en_US.UTF-8"},
                                           RunnerLanguage{"LcAll", "LC_ALL", "en_US.UTF-8"},
                                           RunnerLanguage{"LcMessages", "LC_MESSAGES", "en_US.UTF-8"},
                                           RunnerLanguage{"Language", "LANGUAGE", "en"}),
                         [](const ::testing::TestParamInfo<RunnerLanguage>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv::testing
