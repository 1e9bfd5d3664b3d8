// Page saves as one write: deletions and appends applied in memory.
#include "records/record_batch.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/record_store.h"
#include "records/store_files.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::records {
namespace fs = std::filesystem;

namespace {

// Finds line breaks ('\r' or '\n') 16 bytes at a time where SSE2 is there
// (every x86-64), byte by byte elsewhere.
class BreakFinder {
public:
    BreakFinder(const char* text, size_t size) : mText(text), mSize(size) {}

    // The position of the first '\r' or '\n' at or after `from`; the size
    // when there is none.
    size_t Find(size_t from) {
        if (from >= mBlock && from < mBlock + 16) {
            uint32_t m = mMask & (~0u << (from - mBlock));
            if (m) return mBlock + static_cast<size_t>(__builtin_ctz(m));
            from = mBlock + 16;
        }
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        while (from + 16 <= mSize) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mText + from));
            auto m = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            if (m) {
                mBlock = from;
                mMask = m;
                return from + static_cast<size_t>(__builtin_ctz(m));
            }
            from += 16;
        }
#endif
        for (; from < mSize; ++from)
            if (mText[from] == '\r' || mText[from] == '\n') return from;
        return mSize;
    }

private:
    const char* mText;
    size_t mSize;
    size_t mBlock = SIZE_MAX - 16;  // the 16 bytes whose breaks are in mMask
    uint32_t mMask = 0;
};

// Walks the lines of a text by the file's line rules (CR LF, bare LF and bare
// CR each end a line; a final line break starts no further line).
struct LineCursor {
    LineCursor(const char* text, size_t size, size_t from = 0) : text(text), size(size), pos(from), breaks(text, size) {}

    const char* text;
    size_t size;
    size_t pos;
    BreakFinder breaks;

    // The next line as [start, start + length) followed by `term` bytes of
    // line break (0 for an unterminated last line).
    bool Next(size_t& start, size_t& length, size_t& term) {
        if (pos >= size) return false;
        start = pos;
        size_t at = breaks.Find(pos);
        length = at - start;
        if (at >= size) term = 0;
        else term = (text[at] == '\r' && at + 1 < size && text[at + 1] == '\n') ? 2 : 1;
        pos = at + term;
        return true;
    }
};

// The deletions waiting to be applied. Consecutive deletions are one pass:
// a line goes when any prefix matches it.
class PrefixSet {
public:
    explicit PrefixSet(const std::vector<std::string>& prefixes) {
        for (const auto& p : prefixes) {
            if (p.empty()) {
                mMatchAll = true;
                continue;
            }
            auto g = std::find_if(mGroups.begin(), mGroups.end(), [&](const Group& x) { return x.length == p.size(); });
            if (g == mGroups.end()) g = mGroups.insert(mGroups.end(), Group{p.size(), {}, {}});
            g->lastBytes[static_cast<unsigned char>(p.back())] = true;
            g->prefixes.push_back(&p);
        }
    }

    bool Matches(const char* line, size_t length) const {
        if (mMatchAll) return true;
        for (const Group& g : mGroups) {
            // Most lines differ from every prefix in its last byte (page numbers).
            if (length < g.length || !g.lastBytes[static_cast<unsigned char>(line[g.length - 1])]) continue;
            for (const std::string* p : g.prefixes)
                if (SameBytesBackwards(line, p->data(), g.length)) return true;
        }
        return false;
    }

private:
    // Record prefixes are short and differ near their end (category, page):
    // compare from there, inline.
    static bool SameBytesBackwards(const char* a, const char* b, size_t n) {
        while (n > 0) {
            --n;
            if (a[n] != b[n]) return false;
        }
        return true;
    }

    struct Group {
        size_t length;
        std::array<bool, 256> lastBytes;
        std::vector<const std::string*> prefixes;
    };
    bool mMatchAll = false;
    std::vector<Group> mGroups;
};

bool IsBlank(const char* line, size_t length) {
    return IsBlankLine(std::string_view(line, length));
}

// Appends to `out` the lines of text[from, size) that the deletions keep, each
// ended by CR LF; blank lines go with the deleted ones.
void KeepLinesInto(std::string& out, const char* text, size_t from, size_t size, const PrefixSet& prefixes) {
    LineCursor cursor(text, size, from);
    size_t start = 0, length = 0, term = 0;
    while (cursor.Next(start, length, term)) {
        if (IsBlank(text + start, length) || prefixes.Matches(text + start, length)) continue;
        out.append(text + start, length);
        out += "\r\n";
    }
}

// The same in place over data[0, size): kept lines move down over the
// deleted ones, runs of CR LF lines in one move. Where a bare line break would
// have to grow into CR LF before enough was deleted to make room, the rest is
// copied into `spill` instead (returned true; data then holds nothing useful).
// Returns the new size in `size`.
bool KeepLinesInPlace(char* data, size_t& size, const PrefixSet& prefixes, std::string& spill) {
    LineCursor cursor(data, size);
    size_t write = 0, start = 0, length = 0, term = 0;
    size_t runStart = 0, runLength = 0;
    auto flushRun = [&] {
        if (runLength == 0) return;
        if (write != runStart) std::memmove(data + write, data + runStart, runLength);
        write += runLength;
        runLength = 0;
    };
    while (cursor.Next(start, length, term)) {
        if (IsBlank(data + start, length) || prefixes.Matches(data + start, length)) {
            flushRun();
            continue;
        }
        if (term == 2) {
            // Kept as it stands: lines kept one after another are contiguous.
            if (runLength == 0) runStart = start;
            runLength += length + 2;
            continue;
        }
        flushRun();
        if (write + 2 > start + term) {
            spill.reserve(size + size / 8 + 64);
            spill.append(data, write);
            KeepLinesInto(spill, data, start, size, prefixes);
            return true;
        }
        if (write != start) std::memmove(data + write, data + start, length);
        data[write + length] = '\r';
        data[write + length + 1] = '\n';
        write += length + 2;
    }
    flushRun();
    size = write;
    return false;
}

// The whole file, read into a buffer with room for appended records.
std::unique_ptr<char[]> ReadWholeFile(const Workspace& workspace, const fs::path& path, size_t& size,
                                      size_t& capacity) {
    WorkspaceFile file(workspace, path, WorkspaceFile::Access::Read);
    const int fd = file.Descriptor();
    capacity = static_cast<size_t>(file.Size()) + 65536;  // room for appended records
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    size = 0;
    for (;;) {
        if (size == capacity) {
            // The file grew while being read.
            size_t bigger = capacity * 2;
            auto more = std::make_unique_for_overwrite<char[]>(bigger);
            std::memcpy(more.get(), data.get(), size);
            data = std::move(more);
            capacity = bigger;
        }
        ssize_t n = ::read(fd, data.get() + size, capacity - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EInOutError(ErrnoText(path, errno));
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
    }
    return data;
}

} // namespace

RecordBatch::RecordBatch(const RecordStore& store, std::string_view file) : mStore(&store), mFile(file) {}

RecordBatch::RecordBatch(std::string_view bytes) : mStore(nullptr), mLoaded(true) {
    mBaseSize = bytes.size();
    mBaseCapacity = bytes.size() + 65536;
    mBase = std::make_unique_for_overwrite<char[]>(mBaseCapacity);
    std::memcpy(mBase.get(), bytes.data(), bytes.size());
}

void RecordBatch::Load() {
    if (mLoaded) return;
    mPath = mStore->RecordFilePath(mFile);
    mBase = ReadWholeFile(mStore->workspace(), mPath, mBaseSize, mBaseCapacity);
    mLoaded = true;
}

void RecordBatch::Flush() {
    if (!mPending.empty()) {
        std::string spill;
        if (KeepLinesInPlace(mBase.get(), mBaseSize, PrefixSet(mPending), spill)) {
            mBaseCapacity = spill.size() + 65536;
            mBase = std::make_unique_for_overwrite<char[]>(mBaseCapacity);
            std::memcpy(mBase.get(), spill.data(), spill.size());
            mBaseSize = spill.size();
        }
    }
    mPending.clear();
    if (mBaseSize + mTail.size() > mBaseCapacity) {
        size_t bigger = std::max(mBaseCapacity * 2, mBaseSize + mTail.size() + 65536);
        auto more = std::make_unique_for_overwrite<char[]>(bigger);
        std::memcpy(more.get(), mBase.get(), mBaseSize);
        mBase = std::move(more);
        mBaseCapacity = bigger;
    }
    std::memcpy(mBase.get() + mBaseSize, mTail.data(), mTail.size());
    mBaseSize += mTail.size();
    mTail.clear();
}

void RecordBatch::DeleteRecordsByPrefix(std::string_view prefix) {
    Load();
    // Appended records are lines the deletion must see.
    if (!mTail.empty()) Flush();
    mPending.emplace_back(prefix);
    mChanged = true;
}

void RecordBatch::AppendRecord(std::string_view record) {
    if (IsBlankLine(record)) return;
    if (HoldsLineBreak(record)) throw EInOutError("A record cannot hold a line break: " + GbkToUtf8(record));
    Load();
    // As the single append: an unterminated last line is ended first. After
    // a deletion every line is ended already.
    if (mTail.empty() && mPending.empty() && mBaseSize > 0 && mBase[mBaseSize - 1] != '\n' &&
        mBase[mBaseSize - 1] != '\r')
        mTail = "\r\n";
    mTail += record;
    mTail += "\r\n";
    mChanged = true;
}

void RecordBatch::DeleteRecordLines(const std::vector<std::string>& records) {
    if (records.empty()) return;
    Load();
    Flush();
    std::unordered_map<std::string_view, size_t> wanted;
    for (const std::string& r : records) ++wanted[r];
    char* data = mBase.get();
    size_t read = 0, write = 0;
    while (read < mBaseSize) {
        const char* nl = static_cast<const char*>(std::memchr(data + read, '\n', mBaseSize - read));
        const size_t next = nl ? static_cast<size_t>(nl - data) + 1 : mBaseSize;
        size_t end = nl ? next - 1 : mBaseSize;
        if (end > read && data[end - 1] == '\r') --end;
        const auto found = wanted.find(std::string_view(data + read, end - read));
        if (found != wanted.end() && found->second > 0) {
            --found->second;
            mChanged = true;
        } else {
            if (write != read) std::memmove(data + write, data + read, next - read);
            write += next - read;
        }
        read = next;
    }
    mBaseSize = write;
}

std::string RecordBatch::Bytes() const {
    if (!mLoaded) return mStore->LoadBytes(mFile);
    std::string out;
    if (mPending.empty()) {
        out.reserve(mBaseSize + mTail.size());
        out.append(mBase.get(), mBaseSize);
    } else {
        out.reserve(mBaseSize + mBaseSize / 8 + mTail.size() + 64);
        KeepLinesInto(out, mBase.get(), 0, mBaseSize, PrefixSet(mPending));
    }
    out += mTail;
    return out;
}

void RecordBatch::Commit() {
    if (!mChanged) return;
    if (!mStore) throw std::logic_error("a record batch in memory has no file to commit to");
    Flush();
    WriteWorkspaceFile(mStore->workspace(), mPath, std::string_view(mBase.get(), mBaseSize));
    mChanged = false;
}

} // namespace qv::records
