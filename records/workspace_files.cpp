#include "records/workspace_files.h"

#include "platform/textfile.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace qv::records {

void EnsureWorkspaceFiles(const Workspace& workspace) {
    for (std::string_view name : {"TXT\\layout.txt", "TXT\\process.txt", "TXT\\video.txt"}) {
        if (workspace.Find(name)) continue;
        // Fails quietly when TXT is missing: the file is not created then.
        // A TXT that leads out of the workspace gets nothing.
        const std::filesystem::path path = workspace.Resolve(name);
        if (workspace.Contains(path.parent_path())) CreateEmptyFileIfMissing(path);
    }
    if (!workspace.Find("log")) {
        std::error_code ec;
        std::filesystem::create_directory(workspace.Resolve("log"), ec);
    }
}

} // namespace qv::records
