#pragma once

#include "platform/workspace.h"

namespace qv::records {

// Creates the files and folders the editor expects when they are missing:
// "TXT\layout.txt", "TXT\process.txt" and "TXT\video.txt" empty, in that
// order, then the "log" folder. Existing files are never touched and the TXT
// folder is never created; what cannot be created is left missing silently
// (the mode checks report it later).
void EnsureWorkspaceFiles(const Workspace& workspace);

} // namespace qv::records
