#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qv {

// An export asked for on the command line:
//   QVEdit [--workspace DIR] --export-pdf FILE [--export-png DIR]
// The workspace is the executable's folder unless --workspace names one.
struct ExportRequest {
    std::filesystem::path workspace;  // empty: the executable's folder
    std::filesystem::path pdf;        // empty: no PDF
    std::filesystem::path pngFolder;  // empty: no PNG files
};

// The export the arguments ask for; nullopt when they ask for none (the
// editor starts). `error` is set for arguments that cannot be understood.
std::optional<ExportRequest> ParseExportArguments(int argc, char** argv, std::string& error);

// Exports without a window, never taking the workspace from a running
// editor and never writing a record file; the exit code (0: done).
int RunExport(const ExportRequest& request, int argc, char** argv);

} // namespace qv
