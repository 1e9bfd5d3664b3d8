#include "preview/served_files.h"

#include "platform/workspace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qv {
namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // never block on a FIFO

OpenResult Classify(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EXDEV:  // the path, or a link on it, leads out of the document root
        return OpenResult::Missing;
    default:
        return OpenResult::Failed;
    }
}

} // namespace

std::shared_ptr<const FolderListing> ListingCache::Get(int folderFd) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) return nullptr;
    const Key key{st.st_dev, st.st_ino};
    {
        std::shared_lock lock(mMutex);
        auto it = mListings.find(key);
        if (it != mListings.end() && it->second->settled && SameTime(it->second->modified, st.st_mtim) &&
            SameTime(it->second->changed, st.st_ctim))
            return it->second;
    }
    auto listing = List(folderFd, st);
    if (!listing) return nullptr;
    std::unique_lock lock(mMutex);
    if (mListings.size() >= kMaxFolders) mListings.clear();
    mListings[key] = listing;
    return listing;
}

std::shared_ptr<const FolderListing> ListingCache::List(int folderFd, const struct stat& st) {
    int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return nullptr;
    }
    auto listing = std::make_shared<FolderListing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modified = st.st_mtim;
    listing->changed = st.st_ctim;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    listing->settled = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) >= 2;
    std::string lower;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        lower.assign(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        listing->names[lower].emplace_back(name);
    }
    ::closedir(dir);
    return listing;
}

int OpenBeneath(int rootFd, const char* relative, int flags) {
    open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0;; ++attempt) {
        long fd = ::syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // EAGAIN: a rename somewhere in the tree raced with the lookup.
        if ((errno != EAGAIN && errno != EINTR) || attempt >= 16) return -1;
    }
}

namespace {

// The case-insensitive search, one path part at a time: each part is
// matched in its folder's listing (the exact name first, then without regard
// to ASCII case), and each folder on the way is opened under the same rule
// as the file, so no link leads out.
OpenResult OpenFolded(int rootFd, ListingCache& listings, std::string_view relative, int& fd) {
    thread_local std::vector<std::string_view> parts;
    thread_local std::string actual, lower;
    parts.clear();
    for (size_t start = 0; start <= relative.size();) {
        size_t end = std::min(relative.find('/', start), relative.size());
        std::string_view part = relative.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) return OpenResult::Missing;
    actual.clear();
    int folder = rootFd;
    for (size_t i = 0; i < parts.size(); ++i) {
        auto listing = listings.Get(folder);
        if (folder != rootFd) ::close(folder);
        if (!listing) return OpenResult::Missing;
        lower.assign(parts[i]);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        auto it = listing->names.find(lower);
        if (it == listing->names.end()) return OpenResult::Missing;
        const std::string* chosen = &it->second.front();
        for (const std::string& name : it->second)
            if (name == parts[i]) chosen = &name;
        if (!actual.empty()) actual += '/';
        actual += *chosen;
        if (i + 1 < parts.size()) {
            folder = OpenBeneath(rootFd, actual.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) return Classify(errno);
        }
    }
    fd = OpenBeneath(rootFd, actual.c_str(), kOpenFlags);
    return fd >= 0 ? OpenResult::Opened : Classify(errno);
}

} // namespace

OpenResult OpenWorkspaceFile(int rootFd, ListingCache& listings, const std::string& fileGbk, int& fd) {
    thread_local std::string relative;
    std::string_view name = fileGbk;
    if (IsAscii(name)) {
        relative.assign(name);
    } else {
        relative = GbkNameToFileSystem(name);
    }
    std::replace(relative.begin(), relative.end(), '\\', '/');
    size_t skip = relative.find_first_not_of('/');
    const char* rel = skip == std::string::npos ? "." : relative.c_str() + skip;

    fd = OpenBeneath(rootFd, rel, kOpenFlags);
    if (fd >= 0) return OpenResult::Opened;
    OpenResult why = Classify(errno);
    if (why != OpenResult::Missing) return why;
    return OpenFolded(rootFd, listings, rel, fd);
}

namespace {

// An absolute-form target ("http://host:port/path", which HTTP/1.1 servers
// must accept) names its path; any other target is the path itself.
std::string_view OriginPath(std::string_view target) {
    std::string_view rest;
    if (target.size() >= 7 && ::strncasecmp(target.data(), "http://", 7) == 0) rest = target.substr(7);
    else if (target.size() >= 8 && ::strncasecmp(target.data(), "https://", 8) == 0) rest = target.substr(8);
    else return target;
    const size_t slash = rest.find('/');
    return slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
}

// The path of an open descriptor as the system resolved it (links followed),
// in `out`; empty when it cannot be read.
std::string_view OpenedPath(int fd, char (&out)[PATH_MAX]) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, out, sizeof out);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof out) return {};
    return {out, static_cast<size_t>(n)};
}

// True for the editor's log folder, found by where the opened file really is
// (so that no spelling and no link inside the workspace leads into it): the
// first part of its path below the root is "log" in any letter case. A file
// whose place cannot be told is kept too.
bool InLogFolder(int rootFd, int fd) {
    char rootBuffer[PATH_MAX], fileBuffer[PATH_MAX];
    const std::string_view root = OpenedPath(rootFd, rootBuffer);
    const std::string_view file = OpenedPath(fd, fileBuffer);
    if (root.empty() || file.empty()) return true;
    const size_t start = root == "/" ? 1 : root.size() + 1;
    if (file.size() <= start || file.substr(0, root.size()) != root || file[start - 1] != '/') return true;
    const std::string_view below = file.substr(start);
    const size_t slash = below.find('/');
    return slash == 3 && ::strncasecmp(below.data(), "log", 3) == 0;
}

// True for a program: what the system would run, an ELF image or a "#!"
// script, judged by the first bytes. Execute bits say nothing here: a
// workspace copied from a FAT stick has them on every picture and page, and
// a program copied without them is the same program.
bool IsProgram(int fd) {
    char magic[4];
    ssize_t n;
    do n = ::pread(fd, magic, sizeof magic, 0);
    while (n < 0 && errno == EINTR);
    if (n >= 2 && magic[0] == '#' && magic[1] == '!') return true;
    return n == 4 && std::memcmp(magic, "\x7F" "ELF", 4) == 0;
}

} // namespace

ServedFile FindServedFile(int rootFd, ListingCache& listings, std::string_view target, preview::RequestPath& path,
                          int& fd, uint64_t& size) {
    preview::ResolveRequestPath(OriginPath(target.substr(0, target.find('?'))), path);
    if (path.outcome == preview::PathOutcome::Malformed) return ServedFile::Malformed;
    if (path.outcome != preview::PathOutcome::Lookup) return ServedFile::Missing;
    switch (OpenWorkspaceFile(rootFd, listings, path.file, fd)) {
    case OpenResult::Failed:
        return ServedFile::Failed;
    case OpenResult::Missing:
        return ServedFile::Missing;
    case OpenResult::Opened:
        break;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ServedFile::Failed;
    }
    // The log (the exception log, the screenshots of the operator's screen)
    // and the editor's own program are nobody's business on the network:
    // they are not there.
    if (!S_ISREG(st.st_mode) || InLogFolder(rootFd, fd) || IsProgram(fd)) {
        ::close(fd);
        return ServedFile::Missing;
    }
    size = static_cast<uint64_t>(st.st_size);
    return ServedFile::Regular;
}

bool ReadWholeFile(int fd, char* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace qv
