#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <memory>

// A running instance_probe whose output lines the test waits for.
class ProbeProcess {
public:
    // `inChild` runs in the child before the probe starts (to drop privileges).
    ProbeProcess(const QStringList& args, const QProcessEnvironment& env, std::function<void()> inChild = {})
        : mProcess(std::make_unique<QProcess>()) {
        mProcess->setProcessEnvironment(env);
        if (inChild) mProcess->setChildProcessModifier(std::move(inChild));
        mProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess->start(QStringLiteral(PROBE_PATH), args);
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
