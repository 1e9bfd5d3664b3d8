#pragma once

#include "platform/workspace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The operations that change and check the record files ("process.txt",
// "layout.txt" in the workspace's TXT folder). Each call loads what it needs
// and writes at once; nothing is cached. Record text is GBK bytes.
// Defined in record_store.cpp (the files), level_tree.cpp (the home tree) and
// workspace_checks.cpp (the mode checks and the default records).
namespace qv::records {

inline constexpr std::string_view kHomeFile = "process.txt";
inline constexpr std::string_view kOrderingFile = "layout.txt";

class RecordStore {
public:
    explicit RecordStore(const Workspace& workspace);

    // All lines of "TXT\" + file; EFOpenError when it does not exist.
    std::vector<std::string> LoadLines(std::string_view file) const;
    // The path of "TXT\" + file as found (names match without regard to
    // case); EFOpenError when it does not exist.
    std::filesystem::path RecordFilePath(std::string_view file) const;
    // The file's bytes as they stand; EFOpenError when missing or unreadable.
    // Every load and rewrite below reaches only a regular file inside the
    // workspace (a link that stays inside is followed): EOutsideWorkspace
    // and ENotRegularFile (kinds of EFOpenError) refuse anything else without
    // blocking, and a file without write permission bits is never rewritten
    // or appended to (EReadOnlyFile, a kind of EInOutError), whoever runs the
    // editor.
    std::string LoadBytes(std::string_view file) const;

    // `file` is the caller's CurrentRecordFile.
    // Appends record + CR LF to the file as it stands, ending an unterminated
    // last line first. Blank text does nothing; EFOpenError when the file is
    // missing; EInOutError when the text holds a line break (it would become
    // several records) or the write fails, the file then cut back to its old
    // length.
    // Every rewrite below writes each record line ended by CR LF and leaves
    // blank lines out; no scan stops at a blank line.
    void AppendRecord(std::string_view file, std::string_view record) const;
    // Deletes the lines that start with `prefix`; always rewrites the file.
    void DeleteRecordsByPrefix(std::string_view file, std::string_view prefix) const;

    // Home tree operations on process.txt.
    // Deletes the first line whose columns 7-11 equal `id`, whatever its kind.
    void DeleteRecordById(std::string_view id) const;
    // Columns 7-11 of the "T" records of `level`, in file order (repeats kept).
    std::vector<std::string> ChildLevels(std::string_view level) const;
    // Deletes every "T" and "B" record of `level` (the whole file is scanned).
    void DeleteLevelRecords(std::string_view level) const;
    // Deletes the level's records and, recursively, those of every level
    // below it. Computed in memory and written once, so a failure leaves the
    // file as it was; the result is that of the level-by-level deletions.
    void DeleteLevelSubtree(std::string_view level) const;
    // Deleting a home picture: its own record (the first line whose columns
    // 7-11 equal `id`, passing over "B" records), then DeleteLevelSubtree(id),
    // in one atomic rewrite.
    void DeleteElementAndSubtree(std::string_view id) const;
    // A random id "00001".."99998" not used in columns 7-11 of process.txt.
    // EListError when every id is taken.
    std::string NewElementId() const;
    // As NewElementId with the caller's random source: `draw` returns a value
    // in 0..99998 (values outside are drawn again).
    std::string NewElementIdWith(const std::function<std::uint32_t()>& draw) const;

    // Whether the file holds exactly its default records (process.txt: six
    // counted lines, layout.txt: both default common pictures); false for any
    // other name.
    bool IsRecordFileComplete(std::string_view file) const;
    // Rewrites the default records of an incomplete file, in one atomic write.
    void SeedDefaultRecords(std::string_view file) const;

    // The workspace checks: `notice` is emptied, then one GBK line is added per
    // problem found. Result: no problem. A missing record file is reported as
    // "TXT\" + file, not thrown; a line that ends before its file name as
    // "TXT\" + file + "第N行记录不完整！" (N counts every line from 1).
    // CheckPictureSizes throws EFOpenError for a picture that cannot be opened.
    bool CheckCatalogueFiles(std::vector<std::string>& notice) const;
    bool CheckPicturesExist(std::string_view file, std::vector<std::string>& notice) const;
    bool CheckPictureSizes(std::string_view file, std::vector<std::string>& notice) const;

    const Workspace& workspace() const { return mWorkspace; }

private:
    const Workspace& mWorkspace;
};

// The home records an incomplete process.txt is seeded with: the two common
// buttons (hsy.png, syj.png) and the ordering entry dh_meal.png on the root
// level.
std::vector<std::string> DefaultHomeRecords();

} // namespace qv::records

// Several operations on one file written at once (page saves) go through
// RecordBatch, declared with the store's users in mind here too.
#include "records/record_batch.h"
