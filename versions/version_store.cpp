/*
 * Keeps the earlier bytes of files under TXT and TP so that a workspace can be turned back to an
 * older state. BeforeChange reads what a coming write will replace, and Keep stores it in the
 * newest version unless that version already names the file. A version thus holds just what its
 * own changes replaced, and FilesAt pieces a past state together from it and the newer ones.
 * Restore writes the differences through the workspace, so a restore is itself kept as a version.
 * mMutex guards the version list; Keep and its helpers expect it held.
 */
#include "versions/version_store.h"

#include "platform/errors.h"
#include "platform/textfile.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace qv::versions {
namespace fs = std::filesystem;

namespace {

// Inside a version's folder: the bytes of the files that existed, and an
// empty mark for each file that did not.
constexpr const char* kHad = "had";
constexpr const char* kNone = "none";
constexpr const char* kIndex = "index.txt";

VersionId MillisecondsOf(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::chrono::system_clock::time_point TimeOf(VersionId id) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(id));
}

// Ids are milliseconds, so id / kMinute numbers the clock's minutes: 119999 falls in minute 1,
// 120000 in minute 2.
constexpr VersionId kMinute = 60 * 1000;

// A version id as its folder or the index writes it; nullopt for anything else.
std::optional<VersionId> ParseId(std::string_view s) {
    // Eighteen digits always fit a long long, so stoll cannot overflow; the digit test also
    // refuses the signs and blanks stoll would accept.
    if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(std::string(s));
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// What stands at `path` now: nullopt when nothing does; false when something
// stands there that cannot be read as a file's bytes.
bool ReadCurrent(const fs::path& path, std::optional<std::string>& bytes) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // Tested before ec, because a missing file may come with an error code set as well.
    if (st.type() == fs::file_type::not_found) {
        bytes.reset();
        return true;
    }
    if (ec || st.type() != fs::file_type::regular) return false;
    bytes = TryReadFile(path);
    // A file that exists but cannot be read must not pass for a missing one, or a restore would
    // later remove it.
    return bytes.has_value();
}

} // namespace

VersionStore::VersionStore(fs::path root, Clock clock, Writer writer, Limits limits)
    : mRoot(std::move(root)), mClock(std::move(clock)), mWriter(std::move(writer)), mLimits(limits) {
    if (!mWriter) mWriter = [](const fs::path& p, std::string_view bytes) { WriteFileAtomic(p, bytes); };
    std::error_code ec;
    // Relative compares resolved paths, so the root has its links resolved too; otherwise a root
    // reached through a link would match none of its own files.
    mRealRoot = fs::weakly_canonical(mRoot, ec);
    if (ec) mRealRoot = mRoot;
    mFolder = Workspace(mRoot).Resolve("log\\versions");
    try {
        Scan();
    } catch (...) {
        // A history that cannot be read is no reason to keep the editor
        // from starting; the next start reads it again.
        mVersions.clear();
    }
}

fs::path VersionStore::VersionFolder(VersionId id) const {
    // Padding to 15 digits makes names sort like numbers: 1680000000000 becomes 001680000000000,
    // and ParseId reads it back to the same id.
    char name[32];
    std::snprintf(name, sizeof name, "%015lld", static_cast<long long>(id));
    return mFolder / name;
}

// Gives the name a file is kept under, or nullopt when it is not the history's concern. With root
// /w, /w/TXT/a.txt gives TXT/a.txt, /w/settings.ini has one part too few, and /x/y starts with
// "..". Links are resolved first, so one that leads out of the workspace is refused.
std::optional<std::string> VersionStore::Relative(const fs::path& file) const {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(file, ec);
    if (ec) return std::nullopt;
    const fs::path rel = real.lexically_relative(mRealRoot);
    std::vector<std::string> parts;
    for (const fs::path& part : rel) parts.push_back(part.string());
    if (parts.size() < 2 || std::find(parts.begin(), parts.end(), "..") != parts.end()) return std::nullopt;
    if (!EqualsIgnoringAsciiCase(parts.front(), "TXT") && !EqualsIgnoringAsciiCase(parts.front(), "TP"))
        return std::nullopt;
    // Hidden names are the writers' own temporary files.
    if (parts.back().empty() || parts.back()[0] == '.') return std::nullopt;
    return rel.generic_string();
}

// Must run before the write or removal, since it takes the old bytes from the disk. A `next` of
// nullopt announces a removal.
void VersionStore::BeforeChange(const fs::path& file, std::optional<std::string_view> next) noexcept {
    try {
        const std::optional<std::string> relative = Relative(file);
        if (!relative) return;
        std::optional<std::string> current;
        if (!ReadCurrent(file, current)) return;
        // Same bytes, or removing what is not there, is no change. Creating an empty file is one,
        // because a missing file does not equal empty bytes.
        if (next ? current == *next : !current) return;
        std::lock_guard lock(mMutex);
        Keep(*relative, current);
    } catch (...) {
        // Keeping a version never stands in the way of the change itself.
    }
}

void VersionStore::StartVersion() {
    std::lock_guard lock(mMutex);
    // Just a flag: the version is opened by the next Keep, so no empty version appears when no
    // change follows.
    mStartNew = true;
}

void VersionStore::Keep(const std::string& relative, const std::optional<std::string>& bytes) {
    const auto now = mClock();
    const VersionId ms = MillisecondsOf(now);
    // Compares clock minutes, not elapsed time: saves at seconds 50 and 65 get two versions, saves
    // at 0 and 59 share one.
    if (mVersions.empty() || mStartNew || mVersions.back().id / kMinute != ms / kMinute) {
        // Ids must rise strictly even if the clock stands still or goes back: after 5000, a clock
        // at 4000 gives 5001.
        const VersionId id = mVersions.empty() ? ms : std::max(ms, mVersions.back().id + 1);
        mVersions.push_back(Entry{id, {}});
        mStartNew = false;
        Prune(now);
    }
    // Taken after push_back and Prune, since both can move the entries and leave an earlier
    // reference dangling.
    Entry& newest = mVersions.back();
    const bool kept = std::any_of(newest.files.begin(), newest.files.end(),
                                  [&](const auto& f) { return f.first == relative; });
    // The first bytes kept are the state before the version's first change. With A saved over by B
    // and then C in one minute, A stays and B is not kept.
    if (kept) return;
    const fs::path path = VersionFolder(newest.id) / (bytes ? kHad : kNone) / fs::path(relative);
    // Oldest versions first make room; the newest one is the one being kept.
    for (;;) {
        try {
            fs::create_directories(path.parent_path());
            mWriter(path, bytes ? std::string_view(*bytes) : std::string_view());
            break;
        } catch (...) {
            // With no older version left to give up, the bytes go unkept. A version just opened is
            // taken back, but one that already holds other files stays.
            if (mVersions.size() <= 1) {
                if (mVersions.back().files.empty()) Drop(mVersions.size() - 1);
                return;
            }
            DropOldest();
        }
    }
    // Listed only once the bytes are on the disk. back() is asked again because DropOldest shifts
    // the entries under `newest`.
    mVersions.back().files.emplace_back(relative, bytes.has_value());
    WriteIndex();
}

void VersionStore::DropOldest() { Drop(0); }

// Leaves the index as it is; Prune and Keep write it after their drops.
void VersionStore::Drop(std::size_t index) {
    const fs::path folder = VersionFolder(mVersions[index].id);
    // Renamed out of the way first: a version half removed by a kill would
    // otherwise be offered without some of its files.
    const fs::path gone = mFolder / (".gone" + folder.filename().string());
    std::error_code ec;
    fs::rename(folder, gone, ec);
    // Without the rename the folder is removed in place; a version whose first write never made a
    // folder ends up here.
    fs::remove_all(ec ? folder : gone, ec);
    mVersions.erase(mVersions.begin() + static_cast<std::ptrdiff_t>(index));
}

void VersionStore::Prune(std::chrono::system_clock::time_point now) {
    bool dropped = false;
    // A version goes only when there are too many and it is too old. With limits of 3 and one
    // hour, five versions within five minutes all stay; a sixth two hours later drops three. Ids
    // ascend, so the front is the oldest.
    while (mVersions.size() > mLimits.versions && now - TimeOf(mVersions.front().id) > mLimits.age) {
        Drop(0);
        dropped = true;
    }
    if (dropped) WriteIndex();
}

// One line per kept file, oldest version first: id, side and name, parted by tabs. A version that
// holds no files yet gets no line.
void VersionStore::WriteIndex() {
    std::string text;
    for (const Entry& e : mVersions)
        for (const auto& [file, had] : e.files)
            text += std::to_string(e.id) + '\t' + (had ? kHad : kNone) + '\t' + file + '\n';
    try {
        mWriter(mFolder / kIndex, text);
    } catch (...) {
        // The index is rebuilt from the version files at the next start.
    }
}

// Rebuilds the list from the folders on disk, which outrank the index. Runs from the constructor,
// before the store can be shared, and so takes no lock.
void VersionStore::Scan() {
    std::error_code ec;
    if (!fs::is_directory(mFolder, ec)) return;
    std::vector<Entry> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(mFolder, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code e2;
        if (!name.empty() && name[0] == '.') {
            // A version being given up, or the index's temporary file.
            fs::remove_all(entry.path(), e2);
            continue;
        }
        const std::optional<VersionId> id = ParseId(name);
        // Foreign names, and index.txt itself, are passed over and left in place.
        if (!id || !entry.is_directory(e2)) continue;
        Entry version{*id, {}};
        // side == kHad below compares pointers, so this list must name the constants, not fresh
        // literals.
        for (const char* side : {kHad, kNone}) {
            const fs::path base = entry.path() / side;
            if (!fs::is_directory(base, e2)) continue;
            // Collected first and removed after the walk, because it is unspecified whether a
            // running directory iterator notices a removal.
            std::vector<fs::path> temporaries;
            for (auto it = fs::recursive_directory_iterator(base, e2); !e2 && it != fs::recursive_directory_iterator();
                 it.increment(e2)) {
                if (!it->is_regular_file(e2)) continue;
                const std::string file = it->path().filename().string();
                if (!file.empty() && file[0] == '.') temporaries.push_back(it->path());
                else version.files.emplace_back(it->path().lexically_relative(base).generic_string(), side == kHad);
            }
            // Left by a write that was killed before its rename.
            for (const fs::path& t : temporaries) fs::remove(t, e2);
        }
        if (version.files.empty()) {
            fs::remove_all(entry.path(), e2);
            continue;
        }
        std::sort(version.files.begin(), version.files.end());
        found.push_back(std::move(version));
    }
    // Directory order is unspecified, while the rest of the class takes front() as the oldest
    // version and back() as the newest.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
    // The index lists the files in the order they were kept; it is kept when
    // it names exactly the files found.
    std::vector<Entry> indexed;
    if (const auto text = TryReadFile(mFolder / kIndex)) {
        for (const std::string& line : SplitLines(*text)) {
            // For "5", tab, "had", tab, "TXT/a.txt", a is 1 and b is 5. The name is all that
            // follows b, so a tab inside it survives.
            const size_t a = line.find('\t');
            const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
            const std::optional<VersionId> parsed = b == std::string::npos ? std::nullopt : ParseId(line.substr(0, a));
            if (!parsed) continue;
            const VersionId id = *parsed;
            if (indexed.empty() || indexed.back().id != id) indexed.push_back(Entry{id, {}});
            indexed.back().files.emplace_back(line.substr(b + 1), line.substr(a + 1, b - a - 1) == kHad);
        }
    }
    // Only the copy is sorted for the comparison; `indexed` keeps the order in which the files
    // were kept.
    auto sorted = indexed;
    for (Entry& e : sorted) std::sort(e.files.begin(), e.files.end());
    const bool same = std::equal(sorted.begin(), sorted.end(), found.begin(), found.end(),
                                 [](const Entry& x, const Entry& y) { return x.id == y.id && x.files == y.files; });
    mVersions = same ? std::move(indexed) : std::move(found);
    if (!same) WriteIndex();
}

std::vector<Version> VersionStore::Versions() const {
    std::lock_guard lock(mMutex);
    std::vector<Version> out;
    // Stored oldest first, handed out newest first.
    for (auto it = mVersions.rbegin(); it != mVersions.rend(); ++it) {
        Version v{it->id, {}};
        for (const auto& f : it->files) v.files.push_back(f.first);
        out.push_back(std::move(v));
    }
    return out;
}

// Walks from version `id` to the newest, and the first entry naming a file wins, as it holds the
// bytes from before the earliest change since. If version 1 kept A and version 2 kept B, asking
// for 1 gives A and for 2 gives B. Files unchanged since then are absent from the result.
std::map<std::string, std::optional<std::string>> VersionStore::FilesAt(VersionId id) const {
    std::lock_guard lock(mMutex);
    std::map<std::string, std::optional<std::string>> out;
    for (const Entry& e : mVersions) {
        if (e.id < id) continue;
        for (const auto& [file, had] : e.files) {
            if (out.count(file)) continue;
            // Did not exist at that time, so a restore removes it.
            if (!had) out.emplace(file, std::nullopt);
            else if (auto bytes = KeptBytes(e.id, file, had)) out.emplace(file, std::move(*bytes));
        }
    }
    return out;
}

std::optional<std::string> VersionStore::KeptBytes(VersionId id, const std::string& file, bool had) const {
    if (!had) return std::nullopt;
    return TryReadFile(VersionFolder(id) / kHad / fs::path(file));
}

// The outer nullopt says that no version from `id` on names the file; the inner value is
// KeptBytes' answer.
std::optional<std::optional<std::string>> VersionStore::FileAt(VersionId id, const std::string& file) const {
    std::lock_guard lock(mMutex);
    for (const Entry& e : mVersions) {
        if (e.id < id) continue;
        for (const auto& [kept, had] : e.files)
            if (kept == file) return KeptBytes(e.id, file, had);
    }
    return std::nullopt;
}

// Tells whether every file stands on the chosen side of its change. Something unreadable counts as
// no; an empty list counts as yes.
bool VersionStore::Holds(const Workspace& workspace, const std::vector<FileChange>& changes, bool before) {
    return std::all_of(changes.begin(), changes.end(), [&](const FileChange& c) {
        std::optional<std::string> now;
        return ReadCurrent(workspace.Root() / fs::path(c.file), now) && now == (before ? c.before : c.after);
    });
}

std::vector<FileChange> VersionStore::Restore(const Workspace& workspace, VersionId id) {
    std::vector<FileChange> changes;
    // All old bytes are in memory before the first write, so the restore may push out the very
    // version it restores. This loop also finishes its checks first: a throw here leaves the
    // workspace untouched.
    for (auto& [file, then] : FilesAt(id)) {
        std::optional<std::string> now;
        if (!ReadCurrent(workspace.Root() / fs::path(file), now))
            throw EInOutError(FileFailure(workspace.Root() / fs::path(file), EISDIR));
        if (now != then) changes.push_back(FileChange{file, std::move(now), std::move(then)});
    }
    // Returns before StartVersion, so that a restore with nothing to do does not split the current
    // minute's version.
    if (changes.empty()) return changes;
    // Without a new version, files already kept in this minute would not have today's bytes kept,
    // and the restore could not be undone from the history.
    StartVersion();
    Apply(workspace, changes, false);
    return changes;
}

// Turns each file to its `after` side, or to `before` to undo. `done` counts finished changes, so
// the one that fails is not among those turned back.
void VersionStore::Apply(const Workspace& workspace, const std::vector<FileChange>& changes, bool toBefore) {
    std::size_t done = 0;
    try {
        for (; done < changes.size(); ++done) {
            const FileChange& c = changes[done];
            const fs::path path = workspace.Root() / fs::path(c.file);
            const std::optional<std::string>& to = toBefore ? c.before : c.after;
            if (to) {
                std::error_code ec;
                fs::create_directories(path.parent_path(), ec);
                WriteWorkspaceFile(workspace, path, *to);
            } else {
                RemoveWorkspaceFile(workspace, path);
            }
        }
    } catch (...) {
        // The files turned so far go back, so that a failed turn leaves the
        // workspace as one side, not a mix of both.
        const std::vector<FileChange> turned(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(done));
        // A failure while going back is swallowed so that the first error reaches the caller. The
        // nested list is strictly shorter, which ends the recursion.
        try {
            if (!turned.empty()) Apply(workspace, turned, !toBefore);
        } catch (...) {
        }
        throw;
    }
}

// Null when the workspace has no keeper or one of another type. The pointer owns nothing and is
// good only while the store lives.
VersionStore* HistoryOf(const Workspace& workspace) {
    return dynamic_cast<VersionStore*>(workspace.Keeper().get());
}

} // namespace qv::versions
