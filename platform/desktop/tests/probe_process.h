#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A copy of the probe in a temporary folder every user may enter, for a
// start as another user: the build folder may lie in a private checkout
// (a home or mktemp -d folder of mode 0700) that the other user cannot reach.
class ProbeCopy {
public:
    ProbeCopy() {
        constexpr auto kOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        mPath = QDir(mFolder.path()).filePath(QStringLiteral("instance_probe"));
        mValid = mFolder.isValid() && QFile::setPermissions(mFolder.path(), kOpen) &&
                 QFile::copy(QStringLiteral(PROBE_PATH), mPath) && QFile::setPermissions(mPath, kOpen);
    }
    bool IsValid() const { return mValid; }
    QString Path() const { return mPath; }
    QString Folder() const { return mFolder.path(); }

private:
    QTemporaryDir mFolder;
    QString mPath;
    bool mValid = false;
};

// A running instance_probe whose output lines the test waits for.
class ProbeProcess {
public:
    // `inChild` runs in the child before the probe starts (to drop privileges).
    ProbeProcess(const QStringList& args, const QProcessEnvironment& env, std::function<void()> inChild = {})
        : ProbeProcess(QStringLiteral(PROBE_PATH), args, env, std::move(inChild)) {}
    // The copy is started from its own folder, which its user can reach.
    ProbeProcess(const ProbeCopy& copy, const QStringList& args, const QProcessEnvironment& env,
                 std::function<void()> inChild)
        : ProbeProcess(copy.Path(), args, env, std::move(inChild), copy.Folder()) {}

    ProbeProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                 std::function<void()> inChild, const QString& workingFolder = QString())
        : mProcess(std::make_unique<QProcess>()) {
        mProcess->setProcessEnvironment(env);
        if (inChild) mProcess->setChildProcessModifier(std::move(inChild));
        if (!workingFolder.isEmpty()) mProcess->setWorkingDirectory(workingFolder);
        mProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess->start(program, args);
    }
    ~ProbeProcess() { Stop(); }

    // The first unread line starting with `prefix` (lines before it are
    // dropped); empty when none comes in time or the process ends.
    QString WaitForLine(const QString& prefix, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (mProcess->canReadLine()) {
                const QString line = QString::fromUtf8(mProcess->readLine()).trimmed();
                mLines << line;
                if (line.startsWith(prefix)) return line;
            }
            if (deadline.hasExpired()) return QString();
            if (!mProcess->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) &&
                mProcess->state() != QProcess::Running && !mProcess->canReadLine())
                return QString();
        }
    }

    // Every line read so far plus whatever is waiting.
    QStringList Lines() {
        while (mProcess->canReadLine()) mLines << QString::fromUtf8(mProcess->readLine()).trimmed();
        return mLines;
    }

    bool WaitForExit(int ms = 10000) { return mProcess->waitForFinished(ms); }
    int ExitCode() const { return mProcess->exitCode(); }
    QProcess::ExitStatus ExitStatus() const { return mProcess->exitStatus(); }
    qint64 Pid() const { return mProcess->processId(); }
    void Kill() {
        mProcess->kill();
        mProcess->waitForFinished(5000);
    }
    // Ends the probe by closing its stdin.
    void Stop() {
        if (mProcess->state() == QProcess::NotRunning) return;
        mProcess->closeWriteChannel();
        if (!mProcess->waitForFinished(5000)) Kill();
    }

private:
    std::unique_ptr<QProcess> mProcess;
    QStringList mLines;
};
