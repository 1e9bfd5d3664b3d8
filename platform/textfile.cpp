#include "platform/textfile.h"

#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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

std::optional<std::string> TryReadFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() + 4096);
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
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

void WriteFileAtomic(const fs::path& path, std::string_view bytes) {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    const fs::path target = FollowLinks(path);
    // Only a file this process may write is replaced: the rename would
    // otherwise overwrite a read-only file.
    FdCloser existing{::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    struct stat old {};
    if (existing.fd >= 0) {
        if (::fstat(existing.fd, &old) != 0) throw EInOutError(ErrnoText(path, errno));
        if (!S_ISREG(old.st_mode))
            throw EInOutError(FailureDetail{path.string() + ": not a regular file", FailureCause::NotRegularFile, 0,
                                            path.string()});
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
