#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::records {
namespace fs = std::filesystem;

namespace {

// The catalogue's two required files (UTF-8 workspace names).
constexpr std::string_view kCategoryFileName = "TXT\\菜品类别表.txt";
constexpr std::string_view kDishFileName = "TXT\\菜品表.txt";
constexpr std::string_view kCatalogueItemPicture = "cp_item.png";
constexpr std::uintmax_t kMaxPictureSize = 1048576;

std::string RelativeRecordPath(std::string_view file) {
    return "TXT\\" + std::string(file);
}

// Columns [start, start + width) as far as they exist (never trimmed).
std::string_view Columns(std::string_view line, size_t start, size_t width) {
    if (start >= line.size()) return {};
    return line.substr(start, width);
}

bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

bool HoldsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string ErrnoText(const fs::path& path, int err) {
    return path.string() + ": " + std::strerror(err);
}

// The whole-file rewrite: every record line ended by CR LF, blank lines left out.
void WriteRecordLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    kept.reserve(lines.size());
    for (const auto& l : lines)
        if (!IsBlankLine(l)) kept.push_back(l);
    WriteFileAtomic(path, JoinLinesCrlf(kept));
}

bool IsLevelRecord(std::string_view line, std::string_view level) {
    return !line.empty() && (line[0] == 'T' || line[0] == 'B') && Columns(line, 1, 5) == level;
}

void RemoveLevelRecords(std::vector<std::string>& lines, std::string_view level) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return IsLevelRecord(l, level); }),
                lines.end());
}

std::vector<std::string> ChildLevelsOf(const std::vector<std::string>& lines, std::string_view level) {
    std::vector<std::string> children;
    for (const auto& l : lines)
        if (!l.empty() && l[0] == 'T' && Columns(l, 1, 5) == level) children.emplace_back(Columns(l, 6, 5));
    return children;
}

// The level-by-level deletion on lines held in memory. Deleting a level
// removes all of its "T" and "B" records at once, so a level's children are
// either all its "T" records (not deleted yet) or none: it is enough to know
// which levels are deleted, and the lines go in one pass at the end. The walk
// follows the recursion (children read first, then the level's records go,
// then each child's branch and records) with an explicit stack, so a very
// deep tree cannot exhaust the call stack.
void RemoveLevelSubtree(std::vector<std::string>& lines, const std::string& level) {
    std::unordered_map<std::string_view, std::vector<std::string_view>> children;
    for (const auto& l : lines)
        if (!l.empty() && l[0] == 'T') children[Columns(l, 1, 5)].push_back(Columns(l, 6, 5));
    std::unordered_set<std::string> deleted;
    // ChildLevels, then DeleteLevelRecords.
    auto take = [&](std::string_view l) {
        std::vector<std::string> kids;
        if (deleted.insert(std::string(l)).second) {
            if (auto it = children.find(l); it != children.end()) kids.assign(it->second.begin(), it->second.end());
        }
        return kids;
    };
    struct Frame {
        std::vector<std::string> children;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({take(level)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            stack.pop_back();
            if (!stack.empty()) {
                // The child whose branch just finished: its own records go last.
                Frame& parent = stack.back();
                deleted.insert(parent.children[parent.next]);
                ++parent.next;
            }
            continue;
        }
        if (top.children[top.next].empty()) {
            deleted.insert(std::string());
            ++top.next;
            continue;
        }
        Frame frame{take(top.children[top.next])};
        stack.push_back(std::move(frame));
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) {
                                   return !l.empty() && (l[0] == 'T' || l[0] == 'B') &&
                                          deleted.count(std::string(Columns(l, 1, 5)));
                               }),
                lines.end());
}

// The size of a file, taken by opening it for reading; nullopt when it
// cannot be opened or is not a file.
std::optional<std::uintmax_t> OpenedFileSize(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!ok) return std::nullopt;
    return static_cast<std::uintmax_t>(st.st_size);
}

// The pictures folder listed once per check, so that looking up every record
// of a file costs no directory scan per line. Names match as Workspace
// matches them: exactly first, then without regard to ASCII case (the first
// entry listed wins).
class PictureIndex {
public:
    explicit PictureIndex(const Workspace& ws) : mWorkspace(ws) {
        auto dir = ws.Find("TP");
        if (!dir) return;
        mDir = *dir;
        std::error_code ec;
        fs::directory_iterator it(mDir, ec);
        if (ec) return;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code typeEc;
            Entry e{it->path().filename().native(), it->is_regular_file(typeEc), std::nullopt};
            size_t index = mEntries.size();
            mFolded.emplace(Fold(e.name), index);
            mExact.emplace(e.name, index);
            mEntries.push_back(std::move(e));
        }
    }

    // Whether "TP\" + name (GBK) is an existing file.
    bool Exists(std::string_view gbkName) {
        Lookup l = Find(gbkName);
        if (!l.plain) return mWorkspace.IsFileGbk(Relative(gbkName));
        return l.entry && l.entry->regular;
    }

    // Its size, taken by opening it; EFOpenError when it cannot be opened.
    std::uintmax_t Size(std::string_view gbkName) {
        Lookup l = Find(gbkName);
        std::optional<std::uintmax_t> size;
        if (!l.plain) {
            if (auto path = mWorkspace.FindGbk(Relative(gbkName))) size = OpenedFileSize(*path);
        } else if (l.entry) {
            // One picture named by many records is opened once per check.
            if (!l.entry->size) l.entry->size = OpenedFileSize(mDir / l.entry->name);
            size = *l.entry->size;
        }
        if (!size) throw EFOpenError("Cannot open file \"" + GbkToUtf8(Relative(gbkName)) + "\"");
        return *size;
    }

private:
    struct Entry {
        std::string name;
        bool regular = false;
        std::optional<std::optional<std::uintmax_t>> size;
    };
    struct Lookup {
        bool plain = true;   // a name without folder parts
        Entry* entry = nullptr;
    };

    static std::string Relative(std::string_view gbkName) { return "TP\\" + std::string(gbkName); }

    static std::string Fold(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    Lookup Find(std::string_view gbkName) {
        std::string name = GbkNameToFileSystem(gbkName);
        // Not a plain name: the workspace walks its parts.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos)
            return {false, nullptr};
        if (auto it = mExact.find(name); it != mExact.end()) return {true, &mEntries[it->second]};
        if (auto it = mFolded.find(Fold(std::move(name))); it != mFolded.end()) return {true, &mEntries[it->second]};
        return {};
    }

    const Workspace& mWorkspace;
    fs::path mDir;
    std::vector<Entry> mEntries;
    std::unordered_map<std::string, size_t> mExact;
    std::unordered_map<std::string, size_t> mFolded;
};

// The walk shared by the two picture checks: every record but the ordering
// tables, its file name taken through a 20-column window, then the category
// strip's picture. A record file that cannot be loaded is itself a finding.
// Blank lines are passed over; a line that ends before its file name is
// listed by its line number (counting every line, as a text editor does).
template <typename Test>
bool CheckRecordPictures(const RecordStore& store, std::string_view file, const Test& test,
                         std::vector<std::string>& notice) {
    notice.clear();
    std::vector<std::string> lines;
    try {
        lines = store.LoadLines(file);
    } catch (const EFOpenError&) {
        notice.push_back(RelativeRecordPath(file));
        return false;
    }
    const size_t start = file == kHomeFile ? 32 : 28;
    bool ok = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsBlankLine(line)) continue;
        if (line.size() > 3 && line[3] == 'G') continue;
        std::string_view window = Columns(line, start, 20);
        if (TrimField(window).empty()) {
            notice.push_back(RelativeRecordPath(file) + Gbk("第") + std::to_string(i + 1) + Gbk("行记录不完整！"));
            ok = false;
            continue;
        }
        std::string_view name = window;
        if (EndsWithSingleByte(name, 'N')) name.remove_suffix(1);
        if (!test(name)) {
            notice.emplace_back(window);
            ok = false;
        }
    }
    if (!test(kCatalogueItemPicture)) {
        notice.push_back("TP\\" + std::string(kCatalogueItemPicture));
        ok = false;
    }
    return ok;
}

} // namespace

RecordStore::RecordStore(const Workspace& workspace) : mWorkspace(workspace) {}

fs::path RecordStore::RecordFilePath(std::string_view file) const {
    std::string relative = RelativeRecordPath(file);
    auto path = mWorkspace.Find(relative);
    if (!path) throw EFOpenError("Cannot open file \"" + relative + "\". No such file or directory");
    return *path;
}

std::string RecordStore::LoadBytes(std::string_view file) const {
    fs::path path = RecordFilePath(file);
    auto bytes = TryReadFile(path);
    if (!bytes) throw EFOpenError("Cannot open file \"" + RelativeRecordPath(file) + "\"");
    return std::move(*bytes);
}

std::vector<std::string> RecordStore::LoadLines(std::string_view file) const {
    return SplitLines(LoadBytes(file));
}

void RecordStore::AppendRecord(std::string_view file, std::string_view record) const {
    if (IsBlankLine(record)) return;
    if (HoldsLineBreak(record)) throw EInOutError("A record cannot hold a line break: " + GbkToUtf8(record));
    fs::path path = RecordFilePath(file);
    // Opened for reading first: what cannot be read as a record file (also a
    // folder of that name) is not appended to.
    int rfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat rst {};
    bool readable = rfd >= 0 && ::fstat(rfd, &rst) == 0 && S_ISREG(rst.st_mode);
    if (rfd >= 0) ::close(rfd);
    if (!readable) throw EFOpenError("Cannot open file \"" + RelativeRecordPath(file) + "\"");
    // Read as well: the last byte tells whether the last line is ended.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw EInOutError(ErrnoText(path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw EInOutError(ErrnoText(path, err));
    }
    // An unterminated last line is ended first, so that the record starts a
    // line of its own.
    std::string bytes;
    if (st.st_size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, st.st_size - 1) != 1) {
            int err = errno;
            ::close(fd);
            throw EInOutError(ErrnoText(path, err));
        }
        if (last != '\n' && last != '\r') bytes = "\r\n";
    }
    bytes += record;
    bytes += "\r\n";
    const char* p = bytes.data();
    size_t left = bytes.size();
    int err = 0;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (err != 0) {
        // A half-written record would corrupt the file: cut it back.
        [[maybe_unused]] int r = ::ftruncate(fd, st.st_size);
        ::close(fd);
        throw EInOutError(ErrnoText(path, err));
    }
    if (::close(fd) != 0) throw EInOutError(ErrnoText(path, errno));
}

void RecordStore::DeleteRecordsByPrefix(std::string_view file, std::string_view prefix) const {
    fs::path path = RecordFilePath(file);
    std::vector<std::string> lines = LoadLines(file);
    // Blank lines neither stop the scan nor stay.
    std::erase_if(lines, [&](const std::string& l) { return IsBlankLine(l) || StartsWith(l, prefix); });
    WriteRecordLines(path, lines);
}

void RecordStore::DeleteRecordById(std::string_view id) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return Columns(l, 6, 5) == id; });
    if (it != lines.end()) lines.erase(it);
    WriteRecordLines(path, lines);
}

std::vector<std::string> RecordStore::ChildLevels(std::string_view level) const {
    return ChildLevelsOf(LoadLines(kHomeFile), level);
}

void RecordStore::DeleteLevelRecords(std::string_view level) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    RemoveLevelRecords(lines, level);
    WriteRecordLines(path, lines);
}

void RecordStore::DeleteLevelSubtree(std::string_view level) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    RemoveLevelSubtree(lines, std::string(level));
    WriteRecordLines(path, lines);
}

void RecordStore::DeleteElementAndSubtree(std::string_view id) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    // The picture's own record, never the background of the level it opens
    // (columns 7-11 of a "B" record repeat its level): taking that one would
    // leave the deleted picture in the file, and it would come back with the
    // next build. The level's backgrounds go with the subtree below.
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return !l.empty() && l[0] != 'B' && Columns(l, 6, 5) == id; });
    if (it != lines.end()) lines.erase(it);
    RemoveLevelSubtree(lines, std::string(id));
    WriteRecordLines(path, lines);
}

std::string RecordStore::NewElementId() const {
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> dist(0, 99998);
    return NewElementIdWith([&] { return dist(rng); });
}

std::string RecordStore::NewElementIdWith(const std::function<std::uint32_t()>& draw) const {
    std::vector<std::string> lines = LoadLines(kHomeFile);
    std::unordered_set<std::string> used;
    for (const auto& l : lines) used.emplace(Columns(l, 6, 5));
    // Drawing on when every id is taken would never end.
    size_t taken = 0;
    for (const auto& id : used) {
        bool digits = id.size() == 5 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits && id != "00000" && id != "99999") ++taken;
    }
    if (taken == 99998) throw EListError("No element id is free in process.txt");
    for (;;) {
        std::uint32_t r = draw();
        if (r > 99998) continue;
        std::string id = FormatHomeId(static_cast<int>(r));
        if (id != "00000" && !used.count(id)) return id;
    }
}

bool RecordStore::IsRecordFileComplete(std::string_view file) const {
    if (file != kHomeFile && file != kOrderingFile) return false;
    std::vector<std::string> lines = LoadLines(file);
    int count = 0;
    for (const auto& l : lines) {
        if (IsBlankLine(l)) continue;
        if (file == kHomeFile) {
            std::string_view first7 = Columns(l, 0, 7);
            if (first7 == "T000011" || first7 == "T000012" || first7 == "T000013" || first7 == "T000014") ++count;
            if (l[0] == 'C') ++count;
        } else if (StartsWith(l, "002C")) {
            if (Columns(l, 28, 35) == "hsy.png") ++count;
            if (Columns(l, 28, 36) == "ydcp.png") ++count;
        }
    }
    return file == kHomeFile ? count == 6 : count == 2;
}

void RecordStore::SeedDefaultRecords(std::string_view file) const {
    if (file != kHomeFile && file != kOrderingFile) return;
    if (IsRecordFileComplete(file)) return;
    RecordBatch batch(*this, file);
    auto at = [](int x, int y, int w, int h) { return Bounds{x, y + kTopOffset, w, h}; };
    if (file == kHomeFile) {
        batch.DeleteRecordsByPrefix("T000012000000000");
        batch.DeleteRecordsByPrefix(kHomeCommonPrefix);
        batch.AppendRecord(HomeElementRecord("C", "00001", "50000", "00000", at(100, 40, 160, 60), "hsy.png"));
        batch.AppendRecord(HomeElementRecord("C", "00001", "60000", "00000", at(400, 40, 160, 60), "syj.png"));
        batch.AppendRecord(HomeElementRecord("T", "00001", "20000", "00000", at(150, 200, 213, 307), "dh_meal.png"));
    } else {
        batch.DeleteRecordsByPrefix("002C00100000");
        batch.DeleteRecordsByPrefix("002C00300000");
        batch.AppendRecord(OrderingCommonRecord(at(220, 143, 120, 45), "hsy.png", false));
        batch.AppendRecord(OrderingCommonRecord(at(513, 143, 120, 45), "ydcp.png", false));
    }
    batch.Commit();
}

bool RecordStore::CheckCatalogueFiles(std::vector<std::string>& notice) const {
    notice.clear();
    for (std::string_view name : {kCategoryFileName, kDishFileName})
        if (!mWorkspace.IsFile(name)) notice.push_back(Gbk(name));
    return notice.empty();
}

bool RecordStore::CheckPicturesExist(std::string_view file, std::vector<std::string>& notice) const {
    PictureIndex pictures(mWorkspace);
    auto exists = [&](std::string_view name) { return pictures.Exists(TrimField(name)); };
    return CheckRecordPictures(*this, file, exists, notice);
}

bool RecordStore::CheckPictureSizes(std::string_view file, std::vector<std::string>& notice) const {
    PictureIndex pictures(mWorkspace);
    auto smallEnough = [&](std::string_view name) { return pictures.Size(TrimField(name)) <= kMaxPictureSize; };
    return CheckRecordPictures(*this, file, smallEnough, notice);
}

// RecordBatch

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
std::unique_ptr<char[]> ReadWholeFile(const fs::path& path, std::string_view shown, size_t& size,
                                      size_t& capacity) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        throw EFOpenError("Cannot open file \"" + std::string(shown) + "\"");
    }
    capacity = static_cast<size_t>(st.st_size) + 65536;  // room for appended records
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
            int err = errno;
            ::close(fd);
            throw EInOutError(ErrnoText(path, err));
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    return data;
}

} // namespace

RecordBatch::RecordBatch(const RecordStore& store, std::string_view file) : mStore(store), mFile(file) {}

void RecordBatch::Load() {
    if (mLoaded) return;
    mPath = mStore.RecordFilePath(mFile);
    mBase = ReadWholeFile(mPath, RelativeRecordPath(mFile), mBaseSize, mBaseCapacity);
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

std::string RecordBatch::Bytes() const {
    if (!mLoaded) return mStore.LoadBytes(mFile);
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
    Flush();
    WriteFileAtomic(mPath, std::string_view(mBase.get(), mBaseSize));
    mChanged = false;
}

} // namespace qv::records
