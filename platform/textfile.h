#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Workspace;

// Whole-file reading and writing, and the line handling of the record and
// catalogue files. Bytes are passed through unchanged (GBK stays GBK).

// The file's bytes, or nullopt when it does not exist, cannot be read or is
// not a regular file (a FIFO is refused without waiting for a writer).
std::optional<std::string> TryReadFile(const std::filesystem::path& path);

// Splits text into lines the way the editor has always read its files: CR LF,
// a bare LF and a bare CR each end a line; a final line break does not start
// another (empty) line.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF.
std::string JoinLinesCrlf(const std::vector<std::string>& lines);

// Replaces the file's contents atomically: the bytes go to a temporary file
// beside it (".NAME.tmpN", N a random number below 10^9), are flushed to disk,
// and the temporary file is renamed over the target; then the folder is
// flushed. On any failure before the rename the old file is left whole, the
// temporary file is removed and EInOutError is thrown (a folder that fails to
// flush after the rename is reported too, the new bytes then in place).
// Readers that opened the old file keep reading the old bytes.
// - A file this process may not write is refused (EInOutError), as an append
//   would refuse it; a missing file is created.
// - A file without any write permission bit is refused (EReadOnlyFile) even
//   where this process could write it (root), as vim and rm -i treat it: the
//   owner made it read-only on purpose.
// - Anything but a regular file is refused (ENotRegularFile).
// - A symbolic link is followed: its target is replaced (the temporary file
//   goes beside the target) and the link stays.
// - The new file keeps the old one's mode, and its owner and group where this
//   process may set them (else its group where it may).
// - When the folder takes no new file (or does not let the file be replaced)
//   but the file itself may be written, it is written in place: the old bytes
//   are held in memory, the file is cut to nothing, written and flushed; a
//   failed write puts the old bytes back. That write is not atomic: a crash
//   or a reader in between sees a cut file.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The files of a workspace (record files, settings) come from USB sticks and
// archives, so their names may lead anywhere. These read and write such a
// file only where Workspace::Confine finds it inside the workspace
// (EOutsideWorkspace otherwise; a link that stays inside is followed), and
// only when it is a regular file (ENotRegularFile; a FIFO or a device is
// opened without blocking and refused). Nothing outside the workspace is
// read, written or created through them.

// A regular file of the workspace, open while this object lives.
class WorkspaceFile {
public:
    enum class Access {
        Read,
        Append,  // read and append; a file without write bits: EReadOnlyFile
    };

    // EFOpenError when it cannot be opened for reading; for Append,
    // EInOutError when it cannot be opened for writing.
    WorkspaceFile(const Workspace& workspace, const std::filesystem::path& path, Access access);
    ~WorkspaceFile();
    WorkspaceFile(const WorkspaceFile&) = delete;
    WorkspaceFile& operator=(const WorkspaceFile&) = delete;

    int Descriptor() const { return mFd; }
    // Closes it now; EInOutError when the close reports a failed write.
    void Close();
    // The size when opened.
    std::uintmax_t Size() const { return mSize; }
    // Where the file really lies.
    const std::filesystem::path& RealPath() const { return mRealPath; }

private:
    int mFd = -1;
    std::uintmax_t mSize = 0;
    std::filesystem::path mRealPath;
};

// The bytes of a workspace file; EFOpenError (or a kind of it) when it cannot
// be read.
std::string ReadWorkspaceFile(const Workspace& workspace, const std::filesystem::path& path);

// WriteFileAtomic on the workspace file: the file a link inside the
// workspace leads to is replaced, the temporary file beside it. A folder that
// cannot be resolved fails as a write (EInOutError).
// The workspace's keeper is told first.
void WriteWorkspaceFile(const Workspace& workspace, const std::filesystem::path& path, std::string_view bytes);

// Removes a regular file of the workspace (nothing when none is there), the
// workspace's keeper told first; EInOutError when it cannot be removed.
void RemoveWorkspaceFile(const Workspace& workspace, const std::filesystem::path& path);

// Writes all of `bytes` to the open descriptor, going on after short and
// interrupted writes; false when a write fails (errno says why).
bool WriteAll(int fd, std::string_view bytes);

// Flushes a folder, so that a rename or a link made in it survives a crash.
// A folder that cannot be opened for reading cannot be flushed and counts as
// done (the files' own bytes are flushed by their writers); false when the
// flush itself fails (errno says why).
bool FlushFolder(const std::filesystem::path& folder);

// Appends bytes to an existing file; EInOutError when it cannot be opened for
// appending or the write fails.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// Creates an empty file if nothing exists at `path`; returns false on failure
// (nothing is thrown). An existing file is never touched.
bool CreateEmptyFileIfMissing(const std::filesystem::path& path);

} // namespace qv
