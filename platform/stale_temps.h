#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The temporary files that a rewrite (WriteFileAtomic) leaves behind when the
// process is killed before its rename: "." + the target's name + ".tmp" + a
// decimal number of up to nine digits, beside the target. Only a process that
// knows no other editor is writing these files may remove them.

// Whether `fileName` is such a temporary file of `targetName` (the target's
// name matched without regard to ASCII case, as the workspace matches names).
bool IsTemporaryFileOf(std::string_view fileName, std::string_view targetName);

// Removes from `folder` every regular file that is a temporary file of one of
// `targetNames`, and returns what was removed. A missing folder, an entry that
// cannot be read or removed is passed over: nothing is thrown.
std::vector<std::filesystem::path> RemoveStaleTemporaryFiles(const std::filesystem::path& folder,
                                                             const std::vector<std::string>& targetNames);

} // namespace qv
