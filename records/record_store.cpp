// The record files as files: finding, loading, appending, deleting by prefix.
#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/store_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::records {
namespace fs = std::filesystem;

std::string RelativeRecordPath(std::string_view file) {
    return "TXT\\" + std::string(file);
}

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

FailureDetail ErrnoText(const fs::path& path, int err) {
    return FileFailure(path, err);
}

// The whole-file rewrite: every record line ended by CR LF, blank lines left out.
void WriteRecordLines(const Workspace& workspace, const fs::path& path, const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (const auto& l : lines)
        if (!IsBlankLine(l)) kept.push_back(l);
    WriteWorkspaceFile(workspace, path, JoinLinesCrlf(kept));
}

RecordStore::RecordStore(const Workspace& workspace) : mWorkspace(workspace) {}

fs::path RecordStore::RecordFilePath(std::string_view file) const {
    std::string relative = RelativeRecordPath(file);
    auto path = mWorkspace.Find(relative);
    if (!path)
        throw EFOpenError(FileFailure(mWorkspace.Resolve(relative), ENOENT,
                                      "Cannot open file \"" + relative + "\". No such file or directory"));
    return *path;
}

std::string RecordStore::LoadBytes(std::string_view file) const {
    return ReadWorkspaceFile(mWorkspace, RecordFilePath(file));
}

std::vector<std::string> RecordStore::LoadLines(std::string_view file) const {
    return SplitLines(LoadBytes(file));
}

void RecordStore::AppendRecord(std::string_view file, std::string_view record) const {
    if (IsBlankLine(record)) return;
    if (HoldsLineBreak(record)) throw EInOutError("A record cannot hold a line break: " + GbkToUtf8(record));
    const fs::path path = RecordFilePath(file);
    // Read as well: the last byte tells whether the last line is ended.
    WorkspaceFile opened(mWorkspace, path, WorkspaceFile::Access::Append);
    const int fd = opened.Descriptor();
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw EInOutError(ErrnoText(path, errno));
    // An unterminated last line is ended first, so that the record starts a
    // line of its own.
    std::string bytes;
    if (st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) != 1) throw EInOutError(ErrnoText(path, errno));
        if (last != '\n' && last != '\r') bytes = "\r\n";
    }
    bytes += record;
    bytes += "\r\n";
    if (!WriteAll(fd, bytes)) {
        const int err = errno;
        // A half-written record would corrupt the file: cut it back.
        [[maybe_unused]] int r = ::ftruncate(fd, st.st_size);
        throw EInOutError(ErrnoText(path, err));
    }
    opened.Close();
}

void RecordStore::DeleteRecordsByPrefix(std::string_view file, std::string_view prefix) const {
    fs::path path = RecordFilePath(file);
    std::vector<std::string> lines = LoadLines(file);
    // Blank lines neither stop the scan nor stay.
    std::erase_if(lines, [&](const std::string& l) { return IsBlankLine(l) || StartsWith(l, prefix); });
    WriteRecordLines(mWorkspace, path, lines);
}

} // namespace qv::records
