#pragma once

#include "records/record_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Heading of the notice shown when the checks before starting or stopping the
// preview server find missing files (UTF-8).
inline constexpr std::string_view kPreviewNoticeHeading = "以下文件缺失，程序无法运行！";

// The workspace checks the preview button runs before it starts or stops the
// server, stopping at the first that fails: the catalogue files, then the
// pictures of the home records ("process.txt"), then those of the ordering
// records ("layout.txt"). `notice` holds the failing check's findings (GBK
// lines). Result: every check passed.
bool RunPreviewChecks(const records::RecordStore& store, std::vector<std::string>& notice);

} // namespace qv
