#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Workspace;

// The temporary files that a rewrite (WriteFileAtomic) leaves behind when the
// process is killed before its rename: "." + the target's name + ".tmp" + a
// decimal number of up to nine digits, beside the target. Only a process that
// knows no other editor is writing these files may remove them.

// Whether `fileName` is such a temporary file of `targetName` (the target's
// name matched without regard to ASCII case, as the workspace matches names).
bool IsTemporaryFileOf(std::string_view fileName, std::string_view targetName);

// Removes from `folder` every regular file that is a temporary file of one of
// `targetNames`, and returns what was removed. A missing folder, an entry that
// cannot be read or removed is passed over: nothing is thrown. A folder whose
// real path is not inside `workspace` (reached through a link that leads
// out) is passed over too: nothing outside the workspace is removed.
std::vector<std::filesystem::path> RemoveStaleTemporaryFiles(const Workspace& workspace,
                                                             const std::filesystem::path& folder,
                                                             const std::vector<std::string>& targetNames);

// The hidden copy that bringing a picture into a folder (TP) writes before
// the picture takes its name: kPictureCopyPrefix + up to nine letters or
// digits. A process killed in between leaves it behind.
inline constexpr std::string_view kPictureCopyPrefix = ".qvcopy.";
bool IsPictureCopy(std::string_view fileName);

// Removes every regular file of `folder` that is such a copy, as above.
std::vector<std::filesystem::path> RemoveStalePictureCopies(const Workspace& workspace,
                                                            const std::filesystem::path& folder);

} // namespace qv
