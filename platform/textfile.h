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
// beside it, are flushed to disk, and the temporary file is renamed over the
// target. On any failure the old file is left whole, the temporary file is
// removed and EInOutError is thrown. Readers that opened the old file keep
// reading the old bytes.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// Appends bytes to an existing file; EInOutError when it cannot be opened for
// appending or the write fails.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

// Creates an empty file if nothing exists at `path`; returns false on failure
// (nothing is thrown). An existing file is never touched.
bool CreateEmptyFileIfMissing(const std::filesystem::path& path);

} // namespace qv
