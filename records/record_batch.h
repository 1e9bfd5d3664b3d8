#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv::records {

class RecordStore;

// A sequence of deletions and appends on one record file, applied to the lines
// in memory and written once, atomically, when committed. The bytes written are
// exactly those the same calls on RecordStore would leave, one by one.
class RecordBatch {
public:
    RecordBatch(const RecordStore& store, std::string_view file);
    // The same operations on a file's bytes held in memory: Bytes() gives
    // the result; there is no file to commit to.
    explicit RecordBatch(std::string_view bytes);

    // Each operation loads the file on first use: EFOpenError when it is
    // missing (an empty append never loads it).
    void DeleteRecordsByPrefix(std::string_view prefix);
    void AppendRecord(std::string_view record);
    // Deletes one line equal to each of the given records (the first such
    // line still there, so two equal records take two equal lines).
    void DeleteRecordLines(const std::vector<std::string>& records);
    // Writes the result once (nothing when no operation changed anything);
    // EInOutError on failure, the file then left as it was. Only for a batch
    // on a file.
    void Commit();

    // The bytes the file holds after Commit (the file as it stands when no
    // operation has loaded it yet).
    std::string Bytes() const;

private:
    void Load();
    // Applies the waiting deletions and takes the appended text into mBase.
    void Flush();

    const RecordStore* mStore;
    std::string mFile;
    std::filesystem::path mPath;
    bool mLoaded = false;
    bool mChanged = false;
    // The file is: mBase with the deletions in mPending applied (which ends
    // every line with CR LF), then mTail as it stands.
    // Held without zero-filling: reading and writing whole files is most of
    // the cost of a page save.
    std::unique_ptr<char[]> mBase;
    size_t mBaseSize = 0;
    size_t mBaseCapacity = 0;
    std::vector<std::string> mPending;
    std::string mTail;
};

} // namespace qv::records
