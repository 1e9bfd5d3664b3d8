#include "platform/stale_temps.h"

#include "platform/workspace.h"

#include <algorithm>
#include <system_error>

namespace qv {
namespace fs = std::filesystem;

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The number the writer appends: std::to_string of a value below 10^9, so no
// sign, no leading zero and at most nine digits.
bool IsWriterNumber(std::string_view s) {
    if (s.empty() || s.size() > 9) return false;
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return s.size() == 1 || s[0] != '0';
}

// Removes the regular files of `folder` whose names `matches` takes; a
// missing folder, an entry that cannot be read or removed is passed over.
template <class Match>
std::vector<fs::path> RemoveMatching(const Workspace& workspace, const fs::path& folder, Match matches) {
    std::vector<fs::path> removed;
    if (!workspace.Contains(folder)) return removed;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return removed;
    for (const fs::directory_entry& entry : it) {
        if (!matches(entry.path().filename().string())) continue;
        // The writers make plain files only; a link or a folder of that name
        // is somebody else's.
        std::error_code statError;
        if (!entry.is_regular_file(statError) || entry.is_symlink(statError)) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) removed.push_back(entry.path());
    }
    std::sort(removed.begin(), removed.end());
    return removed;
}

} // namespace

bool IsTemporaryFileOf(std::string_view fileName, std::string_view targetName) {
    constexpr std::string_view kTmp = ".tmp";
    if (targetName.empty() || fileName.size() < 1 + targetName.size() + kTmp.size() + 1) return false;
    if (fileName[0] != '.') return false;
    if (!EqualsIgnoringAsciiCase(fileName.substr(1, targetName.size()), targetName)) return false;
    std::string_view rest = fileName.substr(1 + targetName.size());
    if (rest.substr(0, kTmp.size()) != kTmp) return false;
    return IsWriterNumber(rest.substr(kTmp.size()));
}

std::vector<fs::path> RemoveStaleTemporaryFiles(const Workspace& workspace, const fs::path& folder,
                                                const std::vector<std::string>& targetNames) {
    return RemoveMatching(workspace, folder, [&](const std::string& name) {
        return std::any_of(targetNames.begin(), targetNames.end(),
                           [&](const std::string& target) { return IsTemporaryFileOf(name, target); });
    });
}

bool IsPictureCopy(std::string_view fileName) {
    if (fileName.substr(0, kPictureCopyPrefix.size()) != kPictureCopyPrefix) return false;
    const std::string_view rest = fileName.substr(kPictureCopyPrefix.size());
    auto letterOrDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !rest.empty() && rest.size() <= 9 && std::all_of(rest.begin(), rest.end(), letterOrDigit);
}

std::vector<fs::path> RemoveStalePictureCopies(const Workspace& workspace, const fs::path& folder) {
    return RemoveMatching(workspace, folder, [](const std::string& name) { return IsPictureCopy(name); });
}

} // namespace qv
