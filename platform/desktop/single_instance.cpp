#include "platform/desktop/single_instance.h"

#include "platform/workspace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

const QByteArray kRequest = "restore\n";
const QByteArray kAnswer = "ok\n";
const int kWaitMs = 1000;

QString UserName() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

// The same folder under another spelling ("a/../b", a trailing separator, a
// symbolic link) is the same workspace.
QString CanonicalFolder(const QString& folder) {
    QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
    return path;
}

QString WorkspaceKey(const QString& folder) {
    const QByteArray path = CanonicalFolder(folder).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(16));
}

// A log folder made by one user (root, through sudo) must not keep the
// workspace's owner from taking the lock later: it gets the workspace folder's
// mode, and its owner where this process may give it.
void TakeOwnerAndMode(const std::filesystem::path& folder, const std::filesystem::path& from) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return;
    [[maybe_unused]] const int owned = ::chown(folder.c_str(), st.st_uid, st.st_gid);
    ::chmod(folder.c_str(), st.st_mode & 07777);
}

// "log/<appName>.lock" in the workspace, the log folder made when missing (it
// would be made at start anyway). The folder is found as the editor finds its
// files, so every editor of the workspace names the same file.
QString WorkspaceLockPath(const QString& folder, const QString& appName) {
    const Workspace workspace{std::filesystem::path(QFile::encodeName(CanonicalFolder(folder)).toStdString())};
    std::filesystem::path log = workspace.Find("log").value_or(workspace.Resolve("log"));
    std::error_code ec;
    if (std::filesystem::create_directory(log, ec)) TakeOwnerAndMode(log, workspace.Root());
    return QFile::decodeName(QByteArray::fromStdString((log / (appName.toStdString() + ".lock")).string()));
}

// A lock that another user's editor (one started through sudo) left behind
// when it died: QLockFile would remove it as stale, but opens it for writing
// to do so, which this user may not. It is removed here when its process is
// gone from this machine and no process holds its lock; the lock taken on the
// very file read keeps two starts from removing each other's new locks.
bool RemoveLeftLockOfAnotherUser(QLockFile& lock, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) == 0) return false;  // QLockFile's own case
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0 || host != QSysInfo::machineHostName()) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat held {}, named {};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                         ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
                         held.st_ino == named.st_ino && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

SingleInstance::SingleInstance(const QString& workspaceFolder, const QString& appName, const QString& runtimeFolder,
                               QObject* parent)
    : QObject(parent) {
    QString runtime = runtimeFolder;
    if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString base = appName + QLatin1Char('-') + UserName() + QLatin1Char('-') + WorkspaceKey(workspaceFolder);
    mServerName = QDir(runtime).filePath(base + QStringLiteral(".socket"));

    // Where the log folder cannot hold a lock for this user, the runtime
    // folder keeps at least this user's editors of the workspace apart.
    mHoldsWorkspaceLock = TryLock(WorkspaceLockPath(workspaceFolder, appName));
    if (!mHoldsWorkspaceLock && mLock->error() != QLockFile::LockFailedError)
        TryLock(QDir(runtime).filePath(base + QStringLiteral(".lock")));
    if (mPrimary) {
        Listen();
        return;
    }
    if (mLock->error() != QLockFile::LockFailedError) {
        // No lock can be made at all: no other editor is known, so this one
        // runs rather than none.
        mPrimary = true;
        return;
    }
    QString holderApp;
    if (!mLock->getLockInfo(&mHolderPid, &mHolderHost, &holderApp)) {
        mHolderPid = 0;
        mHolderHost.clear();
    }
    // A socket here never reaches an editor on another machine.
    if (mHolderHost.isEmpty() || holderOnThisMachine()) AskPrimaryToRestore();
}

bool SingleInstance::TryLock(const QString& path) {
    mLockPath = path;
    mLock = std::make_unique<QLockFile>(mLockPath);
    // Only a lock whose process is gone from this machine is stale, however
    // old it is: one written elsewhere stays.
    mLock->setStaleLockTime(0);
    mPrimary = mLock->tryLock(100);
    if (!mPrimary && mLock->error() == QLockFile::LockFailedError && RemoveLeftLockOfAnotherUser(*mLock, path))
        mPrimary = mLock->tryLock(100);
    return mPrimary;
}

bool SingleInstance::holderOnThisMachine() const {
    return !mHolderHost.isEmpty() && mHolderHost == QSysInfo::machineHostName();
}

SingleInstance::~SingleInstance() {
    if (mServer) mServer->close();
    if (mLock && mLock->isLocked()) mLock->unlock();
}

void SingleInstance::Listen() {
    // A crashed editor leaves its socket file behind.
    QLocalServer::removeServer(mServerName);
    mServer = new QLocalServer(this);
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(mServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = mServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One short request per connection; anything else is ignored.
                if (socket->bytesAvailable() < kRequest.size()) return;
                const QByteArray request = socket->read(kRequest.size());
                socket->readAll();
                if (request != kRequest) {
                    socket->disconnectFromServer();
                    return;
                }
                socket->write(kAnswer);
                socket->flush();
                emit restoreRequested();
            });
        }
    });
    mServer->listen(mServerName);
}

void SingleInstance::AskPrimaryToRestore() {
    QLocalSocket socket;
    // The holder of the lock may be a moment away from listening.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        socket.connectToServer(mServerName);
        if (socket.waitForConnected(kWaitMs)) break;
        if (waited.elapsed() >= kWaitMs) return;
        socket.abort();
        QThread::msleep(20);
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(kWaitMs)) return;
    QByteArray answer;
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(kWaitMs)) answer += socket.readAll();
    mAnswered = answer.startsWith(kAnswer);
    socket.disconnectFromServer();
}

void SingleInstance::RestoreWindow(QWidget* window) {
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace qv
