#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Whole-file reading and writing, and the line handling of the record and
// catalogue files. Bytes are passed through unchanged (GBK stays GBK).

// The file's bytes, or nullopt when it does not exist or cannot be read.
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
