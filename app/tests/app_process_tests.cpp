// The program start as a process: the workspace is the executable's folder,
// the dialogs come in the start-up order, a second start ends at once, and a
// killed editor's workspace is taken over by the next start.
#include "app/Unit10.h"
#include "app/Unit7.h"
#include "app/Unit9.h"
#include "app/tests/app_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.root.string()));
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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.root.string()));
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

} // namespace
} // namespace qv::testing
