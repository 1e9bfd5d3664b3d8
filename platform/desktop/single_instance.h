#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

namespace qv {

// One editor per workspace folder and user. A lock file in the user's runtime
// folder decides who runs (a crashed editor's lock, whose process is gone, is
// taken over); the holder listens on a local socket, and a later start only
// asks it to restore its window and reports isPrimary() == false, so that
// main() can end at once, showing nothing. Editors of two different
// workspaces run side by side.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `workspaceFolder` keys the instance; `appName` names the lock and the
    // socket ("QVEdit").
    explicit SingleInstance(const QString& workspaceFolder, const QString& appName = QStringLiteral("QVEdit"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    bool isPrimary() const { return mPrimary; }

    // For a second start: whether the running editor answered the request.
    bool requestAnswered() const { return mAnswered; }

    QString lockFilePath() const { return mLockPath; }
    QString serverName() const { return mServerName; }

    // Shows `window` normal (not minimised), raised and active: what a
    // restore request asks of the main window.
    static void RestoreWindow(QWidget* window);

signals:
    // Another start asked this editor to show its window.
    void restoreRequested();

private:
    void Listen();
    void AskPrimaryToRestore();

    QString mLockPath;
    QString mServerName;
    std::unique_ptr<QLockFile> mLock;
    QLocalServer* mServer = nullptr;
    bool mPrimary = false;
    bool mAnswered = false;
};

} // namespace qv
