#pragma once

#include "platform/errors.h"
#include "platform/workspace.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What the record store's units share: the record files' paths, failure
// texts and the whole-file rewrite. For records/ only.
namespace qv::records {

// "TXT\" + file.
std::string RelativeRecordPath(std::string_view file);
bool StartsWith(std::string_view line, std::string_view prefix);
bool HoldsLineBreak(std::string_view text);
// "<path>: <strerror>", with the cause the reporter tells the operator.
FailureDetail ErrnoText(const std::filesystem::path& path, int err);
// The whole-file rewrite: every record line ended by CR LF, blank lines left
// out, written atomically (only a regular file inside the workspace).
void WriteRecordLines(const Workspace& workspace, const std::filesystem::path& path,
                      const std::vector<std::string>& lines);

} // namespace qv::records
