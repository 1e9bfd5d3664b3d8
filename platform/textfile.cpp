#include "platform/textfile.h"

#include "platform/errors.h"
#include "platform/workspace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qv {
namespace fs = std::filesystem;

namespace {

FailureDetail ErrnoText(const fs::path& path, int err) {
    return FileFailure(path, err);
}

} // namespace

bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool FlushFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    errno = err;
    return rc == 0;
}

namespace {

// Opens a file for reading without waiting: a FIFO opened for reading would
// block until somebody writes to it. Blocking is switched back on for the
// reads (a regular file never waits anyway).
int OpenForReading(const fs::path& path, int extraFlags = 0) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extraFlags);
    if (fd < 0) return fd;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The rest of an open file; nullopt (errno set) when a read fails.
std::optional<std::string> ReadToEnd(int fd, size_t sizeHint) {
    std::string out;
    out.resize(sizeHint);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() + 4096);
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
}

} // namespace

std::optional<std::string> TryReadFile(const fs::path& path) {
    int fd = OpenForReading(path);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) out = ReadToEnd(fd, static_cast<size_t>(st.st_size));
    ::close(fd);
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLinesCrlf(const std::vector<std::string>& lines) {
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

namespace {

bool PwriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    off_t at = 0;
    while (left > 0) {
        ssize_t n = ::pwrite(fd, p, left, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The file a path names once its symbolic links are followed (also a link
// whose target does not exist yet): a rewrite replaces the target, so the link
// stays and later saves still reach the same file.
fs::path FollowLinks(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::error_code ec;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) throw EInOutError(ErrnoText(path, ec.value()));
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    throw EInOutError(ErrnoText(path, ELOOP));
}

// The new file takes the old one's owner where this process may give it
// (else at least its group) and then its mode, which a change of owner can
// clear bits of.
void TakeOverAttributes(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        [[maybe_unused]] int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Flushes the folder after the rename of `path` into it; a file system that
// cannot flush folders (EINVAL, EROFS) is no failure.
void SyncFolder(const fs::path& path, const fs::path& dir) {
    if (!FlushFolder(dir.empty() ? fs::path(".") : dir) && errno != EINVAL && errno != EROFS)
        throw EInOutError(ErrnoText(path, errno));
}

// Writes the file over itself when its folder takes no new file: not atomic
// (a crash in between leaves a cut file), so used only where a temporary file
// cannot be made. The old bytes are held so that a failed write can put them
// back. `fd` is the file opened for writing.
void RewriteInPlace(int fd, const fs::path& path, const fs::path& target, std::string_view bytes, int why) {
    auto old = TryReadFile(target);
    if (!old) throw EInOutError(ErrnoText(path, why));
    if (::ftruncate(fd, 0) == 0 && PwriteAll(fd, bytes) && ::fsync(fd) == 0) return;
    int err = errno;
    bool restored = ::ftruncate(fd, 0) == 0 && PwriteAll(fd, *old) && ::fsync(fd) == 0;
    FailureDetail failure = ErrnoText(path, err);
    if (!restored) failure.message += " (the old contents could not be put back)";
    throw EInOutError(failure);
}

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

namespace {

bool HasWriteBits(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

// The refusals every rewrite shares: what stands at `target` (not followed
// when it is a link, which only a race can put there after Confine) must be
// a regular file with a write bit.
void CheckRewritable(const fs::path& shown, const fs::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return;
        throw EInOutError(ErrnoText(shown, errno));
    }
    if (S_ISLNK(st.st_mode)) throw EInOutError(ErrnoText(shown, ELOOP));
    if (!S_ISREG(st.st_mode)) throw ENotRegularFile(FileFailure(shown, 0, shown.string() + ": not a regular file"));
    if (!HasWriteBits(st.st_mode))
        throw EReadOnlyFile(FileFailure(shown, 0, shown.string() + ": read-only file (no write permission bits)"));
}

// Replaces the file `target` (links already followed) with `bytes`; failures
// name `path`.
void ReplaceFile(const fs::path& path, const fs::path& target, std::string_view bytes) {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    CheckRewritable(path, target);
    // Only a file this process may write is replaced: the rename would
    // otherwise overwrite a read-only file.
    FdCloser existing{::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW)};
    struct stat old {};
    if (existing.fd >= 0) {
        if (::fstat(existing.fd, &old) != 0) throw EInOutError(ErrnoText(path, errno));
        if (!S_ISREG(old.st_mode)) throw ENotRegularFile(FileFailure(path, 0, path.string() + ": not a regular file"));
        if (!HasWriteBits(old.st_mode))
            throw EReadOnlyFile(FileFailure(path, 0, path.string() + ": read-only file (no write permission bits)"));
    } else if (errno != ENOENT) {
        throw EInOutError(ErrnoText(path, errno));
    }
    const fs::path dir = target.parent_path();
    // A hidden name beside the target, so the rename stays on one file system.
    fs::path temp = dir / ("." + target.filename().string() + ".tmp" + std::to_string(rng() % 1000000000ULL));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        if (existing.fd >= 0 && (err == EACCES || err == EPERM))
            return RewriteInPlace(existing.fd, path, target, bytes, err);
        throw EInOutError(ErrnoText(path, err));
    }
    if (existing.fd >= 0) TakeOverAttributes(fd, old);
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        // A folder that lets this process add files but not replace this one
        // (sticky, another user's file): written in place like a read-only folder.
        if (existing.fd >= 0 && (err == EACCES || err == EPERM))
            return RewriteInPlace(existing.fd, path, target, bytes, err);
        throw EInOutError(ErrnoText(path, err));
    }
    if (!ok) {
        ::unlink(temp.c_str());
        throw EInOutError(ErrnoText(path, err));
    }
    SyncFolder(path, dir);
}

} // namespace

void WriteFileAtomic(const fs::path& path, std::string_view bytes) { ReplaceFile(path, FollowLinks(path), bytes); }

void WriteWorkspaceFile(const Workspace& workspace, const fs::path& path, std::string_view bytes) {
    fs::path target;
    try {
        target = workspace.Confine(path);
    } catch (const EOutsideWorkspace&) {
        throw;
    } catch (const EFOpenError& e) {
        // A folder that is gone (or a link loop) fails the write as any
        // other write failure.
        throw EInOutError(e.Detail());
    }
    workspace.BeforeChange(target, bytes);
    ReplaceFile(path, target, bytes);
}

void RemoveWorkspaceFile(const Workspace& workspace, const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return;
    const fs::path target = workspace.Confine(path);
    workspace.BeforeChange(target, std::nullopt);
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) throw EInOutError(ErrnoText(path, errno));
}

WorkspaceFile::WorkspaceFile(const Workspace& workspace, const fs::path& path, Access access)
    : mRealPath(workspace.Confine(path)) {
    // Opened for reading first, without following a link and without
    // waiting: what is not a regular file is refused before anything else.
    FdCloser reading{OpenForReading(mRealPath, O_NOFOLLOW)};
    if (reading.fd < 0) {
        const int err = errno;
        throw EFOpenError(FileFailure(path, err, "Cannot open file \"" + path.string() + "\": " + std::strerror(err)));
    }
    struct stat st {};
    if (::fstat(reading.fd, &st) != 0) throw EFOpenError(ErrnoText(path, errno));
    if (!S_ISREG(st.st_mode)) throw ENotRegularFile(FileFailure(path, 0, path.string() + ": not a regular file"));
    mSize = static_cast<std::uintmax_t>(st.st_size);
    if (access == Access::Read) {
        mFd = std::exchange(reading.fd, -1);
        return;
    }
    if (!HasWriteBits(st.st_mode))
        throw EReadOnlyFile(FileFailure(path, 0, path.string() + ": read-only file (no write permission bits)"));
    FdCloser writing{::open(mRealPath.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK)};
    if (writing.fd < 0) throw EInOutError(ErrnoText(path, errno));
    struct stat again {};
    if (::fstat(writing.fd, &again) != 0) throw EInOutError(ErrnoText(path, errno));
    // Replaced between the two opens: the checks were of another file.
    if (again.st_dev != st.st_dev || again.st_ino != st.st_ino)
        throw EInOutError(path.string() + ": replaced while being opened");
    const int flags = ::fcntl(writing.fd, F_GETFL);
    if (flags >= 0) ::fcntl(writing.fd, F_SETFL, flags & ~O_NONBLOCK);
    mFd = std::exchange(writing.fd, -1);
}

void WorkspaceFile::Close() {
    if (mFd < 0) return;
    if (::close(std::exchange(mFd, -1)) != 0) throw EInOutError(ErrnoText(mRealPath, errno));
}

WorkspaceFile::~WorkspaceFile() {
    if (mFd >= 0) ::close(mFd);
}

std::string ReadWorkspaceFile(const Workspace& workspace, const fs::path& path) {
    WorkspaceFile file(workspace, path, WorkspaceFile::Access::Read);
    std::optional<std::string> bytes = ReadToEnd(file.Descriptor(), static_cast<size_t>(file.Size()));
    if (!bytes) throw EInOutError(ErrnoText(path, errno));
    return std::move(*bytes);
}

void AppendToFile(const fs::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw EInOutError(ErrnoText(path, errno));
    bool ok = WriteAll(fd, bytes);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) throw EInOutError(ErrnoText(path, err));
}

bool CreateEmptyFileIfMissing(const fs::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

} // namespace qv
