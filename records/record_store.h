#pragma once

#include "platform/workspace.h"

#include <string>
#include <string_view>
#include <vector>

// The operations that change and check the record files ("process.txt",
// "layout.txt" in the workspace's TXT folder). Each call loads what it needs
// and writes at once; nothing is cached. Record text is GBK bytes.
namespace qv::records {

inline constexpr std::string_view kHomeFile = "process.txt";
inline constexpr std::string_view kOrderingFile = "layout.txt";

class RecordStore {
public:
    explicit RecordStore(const Workspace& workspace);

    // All lines of "TXT\" + file; EFOpenError when it does not exist.
    std::vector<std::string> LoadLines(std::string_view file) const;

    // `file` is the caller's CurrentRecordFile.
    void AppendRecord(std::string_view file, std::string_view record) const;
    void DeleteRecordsByPrefix(std::string_view file, std::string_view prefix) const;

    // Home tree operations on process.txt.
    void DeleteRecordById(std::string_view id) const;
    std::vector<std::string> ChildLevels(std::string_view level) const;
    void DeleteLevelRecords(std::string_view level) const;
    void DeleteLevelSubtree(std::string_view level) const;
    std::string NewElementId() const;

    bool IsRecordFileComplete(std::string_view file) const;
    void SeedDefaultRecords(std::string_view file) const;

    // The workspace checks: `notice` is emptied, then one GBK line is added per
    // problem found. Result: no problem.
    bool CheckCatalogueFiles(std::vector<std::string>& notice) const;
    bool CheckPicturesExist(std::string_view file, std::vector<std::string>& notice) const;
    bool CheckPictureSizes(std::string_view file, std::vector<std::string>& notice) const;

    const Workspace& workspace() const { return mWorkspace; }

private:
    const Workspace& mWorkspace;
};

// A sequence of deletions and appends on one record file, applied to the lines
// in memory and written once, atomically, when committed. The bytes written are
// exactly those the same calls on RecordStore would leave, one by one.
class RecordBatch {
public:
    RecordBatch(const RecordStore& store, std::string_view file);

    void DeleteRecordsByPrefix(std::string_view prefix);
    void AppendRecord(std::string_view record);
    // Writes the result (EInOutError on failure, the file left as it was).
    void Commit();

private:
    const RecordStore& mStore;
    std::string mFile;
    std::string mBytes;
    bool mChanged = false;
};

} // namespace qv::records
