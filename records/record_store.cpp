#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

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

// The scan of the delete-by-prefix operation: from the top, stopping at the
// first empty line; lines after it are never deleted.
template <typename Line>
void DeleteByPrefix(std::vector<Line>& lines, std::string_view prefix) {
    auto firstEmpty = std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.empty(); });
    auto kept = std::remove_if(lines.begin(), firstEmpty,
                               [&](const Line& l) { return StartsWith(l, prefix); });
    lines.erase(kept, firstEmpty);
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

// The pictures folder listed once, so that looking up every record of a file
// costs no directory scan per line. Names match as Workspace matches them:
// exactly first, then without regard to ASCII case (first entry listed wins).
class PictureIndex {
public:
    explicit PictureIndex(const Workspace& ws) : mWorkspace(ws) {
        auto dir = ws.Find("TP");
        if (!dir) return;
        std::error_code ec;
        fs::directory_iterator it(*dir, ec);
        if (ec) return;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::error_code typeEc;
            Entry e{it->path(), it->is_regular_file(typeEc)};
            std::string name = it->path().filename().string();
            mFolded.emplace(Fold(name), e);
            mExact.emplace(std::move(name), std::move(e));
        }
    }

    // The regular file "TP\" + name (GBK) names, if any.
    std::optional<fs::path> FindFile(std::string_view gbkName) const {
        std::string name = GbkNameToFileSystem(gbkName);
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos) {
            // Not a plain name: let the workspace walk its parts.
            std::string relative = "TP\\" + std::string(gbkName);
            if (!mWorkspace.IsFileGbk(relative)) return std::nullopt;
            return mWorkspace.FindGbk(relative);
        }
        const Entry* e = nullptr;
        if (auto it = mExact.find(name); it != mExact.end()) {
            e = &it->second;
        } else if (auto f = mFolded.find(Fold(name)); f != mFolded.end()) {
            e = &f->second;
        }
        if (!e || !e->regular) return std::nullopt;
        return e->path;
    }

private:
    struct Entry {
        fs::path path;
        bool regular = false;
    };

    static std::string Fold(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    const Workspace& mWorkspace;
    std::unordered_map<std::string, Entry> mExact;
    std::unordered_map<std::string, Entry> mFolded;
};

// The size of a picture, taken by opening it for reading; EFOpenError when it
// cannot be opened.
std::uintmax_t PictureSize(const std::optional<fs::path>& path, std::string_view shownName) {
    if (path) {
        int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            ::close(fd);
            if (ok) return static_cast<std::uintmax_t>(st.st_size);
        }
    }
    throw EFOpenError("Cannot open file \"" + GbkToUtf8(shownName) + "\"");
}

// The picture walk shared by the two picture checks: every record but the
// ordering tables, its file name taken through a 20-column window.
template <typename Test>
bool WalkPictures(const std::vector<std::string>& lines, std::string_view file, const Test& test,
                  std::vector<std::string>& notice) {
    const size_t start = file == kHomeFile ? 32 : 28;
    bool ok = true;
    for (const auto& line : lines) {
        if (line.size() > 3 && line[3] == 'G') continue;
        std::string_view window = Columns(line, start, 20);
        std::string_view name = window;
        if (EndsWithSingleByte(name, 'N')) name.remove_suffix(1);
        if (!test(name)) {
            notice.emplace_back(window);
            ok = false;
        }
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
    if (record.empty()) return;
    if (HoldsLineBreak(record)) throw EInOutError("A record cannot hold a line break: " + GbkToUtf8(record));
    fs::path path = RecordFilePath(file);
    // Opened for reading first: what cannot be read as a record file (also a
    // folder of that name) is not appended to.
    int rfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat rst {};
    bool readable = rfd >= 0 && ::fstat(rfd, &rst) == 0 && S_ISREG(rst.st_mode);
    if (rfd >= 0) ::close(rfd);
    if (!readable) throw EFOpenError("Cannot open file \"" + RelativeRecordPath(file) + "\"");
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw EInOutError(ErrnoText(path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw EInOutError(ErrnoText(path, err));
    }
    std::string bytes(record);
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
    // One pass that keeps what the line-by-line scan keeps: matching lines go
    // until the first empty line, everything from there on stays.
    size_t kept = 0;
    bool scanning = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (scanning && lines[i].empty()) scanning = false;
        if (scanning && StartsWith(lines[i], prefix)) continue;
        if (kept != i) lines[kept] = std::move(lines[i]);
        ++kept;
    }
    lines.resize(kept);
    WriteFileAtomic(path, JoinLinesCrlf(lines));
}

void RecordStore::DeleteRecordById(std::string_view id) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return Columns(l, 6, 5) == id; });
    if (it != lines.end()) lines.erase(it);
    WriteFileAtomic(path, JoinLinesCrlf(lines));
}

std::vector<std::string> RecordStore::ChildLevels(std::string_view level) const {
    return ChildLevelsOf(LoadLines(kHomeFile), level);
}

void RecordStore::DeleteLevelRecords(std::string_view level) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    RemoveLevelRecords(lines, level);
    WriteFileAtomic(path, JoinLinesCrlf(lines));
}

void RecordStore::DeleteLevelSubtree(std::string_view level) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    RemoveLevelSubtree(lines, std::string(level));
    WriteFileAtomic(path, JoinLinesCrlf(lines));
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
        if (l.empty()) continue;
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
    notice.clear();
    std::vector<std::string> lines;
    try {
        lines = LoadLines(file);
    } catch (const EFOpenError&) {
        notice.push_back(RelativeRecordPath(file));
        return false;
    }
    PictureIndex pictures(mWorkspace);
    auto exists = [&](std::string_view name) { return pictures.FindFile(TrimField(name)).has_value(); };
    bool ok = WalkPictures(lines, file, exists, notice);
    if (!exists(kCatalogueItemPicture)) {
        notice.push_back("TP\\" + std::string(kCatalogueItemPicture));
        ok = false;
    }
    return ok;
}

bool RecordStore::CheckPictureSizes(std::string_view file, std::vector<std::string>& notice) const {
    notice.clear();
    std::vector<std::string> lines;
    try {
        lines = LoadLines(file);
    } catch (const EFOpenError&) {
        notice.push_back(RelativeRecordPath(file));
        return false;
    }
    PictureIndex pictures(mWorkspace);
    auto smallEnough = [&](std::string_view name) {
        std::string_view trimmed = TrimField(name);
        std::string shown = "TP\\" + std::string(trimmed);
        return PictureSize(pictures.FindFile(trimmed), shown) <= kMaxPictureSize;
    };
    bool ok = WalkPictures(lines, file, smallEnough, notice);
    if (!smallEnough(kCatalogueItemPicture)) {
        notice.push_back("TP\\" + std::string(kCatalogueItemPicture));
        ok = false;
    }
    return ok;
}

// RecordBatch

RecordBatch::RecordBatch(const RecordStore& store, std::string_view file) : mStore(store), mFile(file) {}

void RecordBatch::Load() {
    if (mLoaded) return;
    mPath = mStore.RecordFilePath(mFile);
    mTail = mStore.LoadBytes(mFile);
    mLoaded = true;
}

void RecordBatch::DeleteRecordsByPrefix(std::string_view prefix) {
    Load();
    if (!mTail.empty()) {
        // The raw text becomes lines; from here on it is written CR LF.
        mText.push_back(std::move(mTail));
        mTail.clear();
        std::string_view text = mText.back();
        size_t start = 0, i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                mLines.push_back(text.substr(start, i - start));
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                start = ++i;
            } else {
                ++i;
            }
        }
        if (start < text.size()) mLines.push_back(text.substr(start));
    }
    DeleteByPrefix(mLines, prefix);
    mChanged = true;
}

void RecordBatch::AppendRecord(std::string_view record) {
    if (record.empty()) return;
    if (HoldsLineBreak(record)) throw EInOutError("A record cannot hold a line break: " + GbkToUtf8(record));
    Load();
    mTail += record;
    mTail += "\r\n";
    mChanged = true;
}

std::string RecordBatch::Bytes() const {
    if (!mLoaded) return mStore.LoadBytes(mFile);
    size_t total = mTail.size();
    for (auto l : mLines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (auto l : mLines) {
        out += l;
        out += "\r\n";
    }
    out += mTail;
    return out;
}

void RecordBatch::Commit() {
    if (!mChanged) return;
    WriteFileAtomic(mPath, Bytes());
    mChanged = false;
}

} // namespace qv::records
