#include "platform/workspace.h"

#include "platform/gbk.h"

#include <algorithm>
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

std::string GbkNameToFileSystem(std::string_view gbk) {
    if (std::all_of(gbk.begin(), gbk.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(gbk);
    if (auto utf8 = GbkToUtf8Strict(gbk)) return *utf8;
    return std::string(gbk);
}

} // namespace qv
