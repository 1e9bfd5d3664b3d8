#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

namespace qv {

// One editor per workspace folder, whoever starts it and from where. A lock
// file in the workspace's log folder ("log/QVEdit.lock", which the menu device
// never reads) decides who runs: a crashed editor's lock, whose process is
// gone from this machine, is taken over; a lock written on another machine is
// never taken over, since its process cannot be looked up from here. The
// holder listens on a local socket in the user's runtime folder, keyed by the
// workspace; a later start asks it to restore its window and reports
// isPrimary() == false. Whether that request was answered tells the caller
// whether the running editor could be reached at all (another user, another
// runtime folder or another machine cannot be). Editors of two different
// workspaces run side by side.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `workspaceFolder` keys the instance; `appName` names the lock and the
    // socket ("QVEdit"); `runtimeFolder` holds the socket (empty: the user's
    // runtime folder).
    explicit SingleInstance(const QString& workspaceFolder, const QString& appName = QStringLiteral("QVEdit"),
                            const QString& runtimeFolder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    bool isPrimary() const { return mPrimary; }

    // Whether this editor holds the workspace's own lock, so that no other
    // editor can be writing the workspace: not so where the log folder could
    // not hold the lock and the runtime folder's (or none) is used instead.
    bool holdsWorkspaceLock() const { return mHoldsWorkspaceLock; }

    // For a second start: whether the running editor answered the request.
    bool requestAnswered() const { return mAnswered; }

    // For a second start: the editor holding the lock, as its lock file names
    // it (empty host and 0 when the file cannot be read).
    QString holderHostName() const { return mHolderHost; }
    qint64 holderPid() const { return mHolderPid; }
    bool holderOnThisMachine() const;

    QString lockFilePath() const { return mLockPath; }
    QString serverName() const { return mServerName; }

    // Shows `window` normal (not minimised), raised and active: what a
    // restore request asks of the main window.
    static void RestoreWindow(QWidget* window);

signals:
    // Another start asked this editor to show its window.
    void restoreRequested();

private:
    bool TryLock(const QString& path);
    void Listen();
    void AskPrimaryToRestore();

    QString mLockPath;
    QString mServerName;
    std::unique_ptr<QLockFile> mLock;
    QLocalServer* mServer = nullptr;
    bool mPrimary = false;
    bool mAnswered = false;
    bool mHoldsWorkspaceLock = false;
    QString mHolderHost;
    qint64 mHolderPid = 0;
};

} // namespace qv
