#include "platform/workspace.h"

#include "platform/errors.h"
#include "platform/gbk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string_view> SplitParts(std::string_view relative) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= relative.size(); ++i) {
        if (i == relative.size() || relative[i] == '\\' || relative[i] == '/') {
            std::string_view part = relative.substr(start, i - start);
            if (!part.empty() && part != ".") parts.push_back(part);
            start = i + 1;
        }
    }
    return parts;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
        if (x != y) return false;
    }
    return true;
}

// The entry of `dir` named `name`: exact first, then without regard to case.
std::optional<fs::path> FindEntry(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    fs::path exact = dir / fs::path(std::string(name));
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return exact;
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::string entry = it->path().filename().string();
        if (EqualsIgnoringAsciiCase(entry, name)) return it->path();
    }
    return std::nullopt;
}

// The real path of an existing file or folder; nullopt (errno set) when it
// cannot be resolved.
std::optional<fs::path> RealPath(const fs::path& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return fs::path(buffer);
}

// Whether the real path `inner` is `outer` or lies beneath it.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

} // namespace

Workspace::Workspace(fs::path root) : mRoot(std::move(root)) {}

std::optional<fs::path> Workspace::Find(std::string_view relative) const {
    // The file system would end the name at a NUL byte and find another file.
    if (relative.find('\0') != std::string_view::npos) return std::nullopt;
    fs::path current = mRoot;
    for (std::string_view part : SplitParts(relative)) {
        if (part == "..") return std::nullopt;
        auto next = FindEntry(current, part);
        if (!next) return std::nullopt;
        current = std::move(*next);
    }
    return current;
}

std::optional<fs::path> Workspace::FindGbk(std::string_view relativeGbk) const {
    return Find(GbkNameToFileSystem(relativeGbk));
}

fs::path Workspace::Resolve(std::string_view relative) const {
    fs::path current = mRoot;
    bool existing = true;
    for (std::string_view part : SplitParts(relative)) {
        std::string name = part == ".." ? std::string("_") : std::string(part);
        if (existing) {
            if (auto next = FindEntry(current, name)) {
                current = std::move(*next);
                continue;
            }
            existing = false;
        }
        current /= name;
    }
    return current;
}

fs::path Workspace::ResolveGbk(std::string_view relativeGbk) const {
    return Resolve(GbkNameToFileSystem(relativeGbk));
}

bool Workspace::IsFile(std::string_view relative) const {
    auto p = Find(relative);
    std::error_code ec;
    return p && fs::is_regular_file(*p, ec);
}

bool Workspace::IsFileGbk(std::string_view relativeGbk) const {
    return IsFile(GbkNameToFileSystem(relativeGbk));
}

fs::path Workspace::Confine(const fs::path& path) const {
    const std::string shown = path.string();
    // Links are followed by hand as far as they lead, so that a last link to
    // a file not there yet (a rewrite would create it) is judged by where
    // that file would be.
    fs::path p = path;
    bool exists = false;
    for (int hops = 0;; ++hops) {
        if (hops == 40) throw EFOpenError(shown + ": " + std::strerror(ELOOP));
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            const int err = errno;
            if (err != ENOENT) throw EFOpenError(FileFailure(path, err, shown + ": " + std::strerror(err)));
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) throw EFOpenError(shown + ": " + ec.message());
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    std::optional<fs::path> real = exists ? RealPath(p) : RealPath(p.parent_path());
    if (!real) {
        const int err = errno;
        throw EFOpenError(FileFailure(path, err, shown + ": " + std::strerror(err)));
    }
    if (!exists) *real /= p.filename();
    const std::optional<fs::path> root = RealPath(mRoot);
    if (!root) throw EFOpenError(mRoot.string() + ": " + std::strerror(errno));
    if (!IsWithin(*real, *root))
        throw EOutsideWorkspace(FileFailure(path, 0, shown + ": leads to " + real->string() + ", outside the workspace"));
    return *real;
}

bool Workspace::Contains(const fs::path& path) const {
    const std::optional<fs::path> real = RealPath(path);
    const std::optional<fs::path> root = RealPath(mRoot);
    return real && root && IsWithin(*real, *root);
}

std::string GbkNameToFileSystem(std::string_view gbk) {
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(gbk);
    if (auto utf8 = GbkToUtf8Strict(gbk)) return *utf8;
    return std::string(gbk);
}

} // namespace qv
