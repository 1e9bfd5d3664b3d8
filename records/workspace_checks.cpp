// The checks that decide whether a mode may be entered, and the default
// records written on entry.
#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "records/record_batch.h"
#include "records/record_grammar.h"
#include "records/record_values.h"
#include "records/store_files.h"

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace qv::records {
namespace fs = std::filesystem;

namespace {

// The catalogue's two required files (UTF-8 workspace names).
constexpr std::string_view kCategoryFileName = "TXT\\菜品类别表.txt";
constexpr std::string_view kDishFileName = "TXT\\菜品表.txt";
constexpr std::string_view kCatalogueItemPicture = "cp_item.png";
constexpr std::uintmax_t kMaxPictureSize = 1048576;
// The picture checks read this much of a file name.
constexpr size_t kCheckedNameWidth = 20;

// The size of a file, taken by opening it for reading; nullopt when it
// cannot be opened or is not a file (a FIFO is opened without waiting for a
// writer).
std::optional<std::uintmax_t> OpenedFileSize(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    const Column checkedName{file == kHomeFile ? HomeColumns::FileName.start : OrderingColumns::FileName.start,
                      kCheckedNameWidth};
    bool ok = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsBlankLine(line)) continue;
        if (OrderingColumns::Kind.In(line) == element_kind::Table) continue;
        std::string_view window = checkedName.In(line);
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

bool RecordStore::IsRecordFileComplete(std::string_view file) const {
    if (file != kHomeFile && file != kOrderingFile) return false;
    std::vector<std::string> lines = LoadLines(file);
    int count = 0;
    for (const auto& l : lines) {
        if (IsBlankLine(l)) continue;
        if (file == kHomeFile) {
            for (std::string_view entry : {"T000011", "T000012", "T000013", "T000014"})
                if (StartsWith(l, entry)) ++count;
            if (HomeColumns::Kind.In(l) == element_kind::Common) ++count;
        } else if (StartsWith(l, "002C")) {
            // The whole rest of the line: a flag or a blank after the name
            // does not count.
            std::string_view name = OrderingColumns::FileName.In(l);
            if (name == "hsy.png") ++count;
            if (name == "ydcp.png") ++count;
        }
    }
    return file == kHomeFile ? count == 6 : count == 2;
}

namespace {

// A default record's place as the record writes it: Y is the top minus 61.
Bounds At(int x, int y, int w, int h) { return Bounds{x, y + kTopOffset, w, h}; }

} // namespace

std::vector<std::string> DefaultHomeRecords() {
    using element_kind::Common, element_kind::Link;
    return {HomeElementRecord(Common, kRootLevel, "50000", kNoBackLink, At(100, 40, 160, 60), "hsy.png"),
            HomeElementRecord(Common, kRootLevel, "60000", kNoBackLink, At(400, 40, 160, 60), "syj.png"),
            HomeElementRecord(Link, kRootLevel, kOrderingEntry, kNoBackLink, At(150, 200, 213, 307), "dh_meal.png")};
}

namespace {

// Whether `line` is the file's own copy of the default record `def`, wherever
// the operator has moved it and whatever its picture or flag: the ordering
// entry by its level and id, a home common picture by its id (common pictures
// show on every level), an ordering common picture by its fixed fields.
bool HoldsDefault(std::string_view file, std::string_view line, std::string_view def) {
    if (file == kHomeFile) {
        using C = HomeColumns;
        if (C::Kind.In(line) != C::Kind.In(def) || C::ElementId.In(line) != C::ElementId.In(def)) return false;
        return C::Kind.In(def) == element_kind::Common || C::ScreenId.In(line) == C::ScreenId.In(def);
    }
    using C = OrderingColumns;
    return line.substr(0, C::X.start) == def.substr(0, C::X.start);
}

std::vector<std::string> DefaultRecords(std::string_view file) {
    if (file == kHomeFile) return DefaultHomeRecords();
    return {OrderingCommonRecord(At(220, 143, 120, 45), "hsy.png", false),
            OrderingCommonRecord(At(513, 143, 120, 45), "ydcp.png", false)};
}

} // namespace

void RecordStore::SeedDefaultRecords(std::string_view file) const {
    if (file != kHomeFile && file != kOrderingFile) return;
    if (IsRecordFileComplete(file)) return;
    // Only the default records the file lacks are appended. One the file
    // holds stays where the operator put it, and nothing else is removed: a
    // file that counts incomplete (a level without the administrator entry,
    // a common picture with its thumbnail switched off) would otherwise lose
    // the operator's places and common pictures on every entry into the mode.
    const std::vector<std::string> lines = LoadLines(file);
    RecordBatch batch(*this, file);
    for (const std::string& def : DefaultRecords(file)) {
        bool held = false;
        for (const std::string& line : lines)
            if (!IsBlankLine(line) && HoldsDefault(file, line, def)) held = true;
        if (!held) batch.AppendRecord(def);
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

} // namespace qv::records
