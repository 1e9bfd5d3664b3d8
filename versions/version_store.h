#pragma once

#include "platform/workspace.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The version history of a workspace: the earlier bytes of the record files
// (TXT) and the pictures (TP), kept under log\versions before each change, so
// that the whole menu can be put back as it stood at an earlier time. Plain
// C++; the editor sees it as the workspace's FileKeeper.
namespace qv::versions {

using Clock = std::function<std::chrono::system_clock::time_point()>;
// Writes a whole file (WriteFileAtomic by default); throws when it cannot.
using Writer = std::function<void(const std::filesystem::path&, std::string_view)>;

// How much history is kept: a version goes only when it is both beyond the
// newest `versions` and older than `age`, so that whichever keeps more wins.
struct Limits {
    std::size_t versions = 200;
    std::chrono::system_clock::duration age = std::chrono::hours(24 * 30);
};

// A version's id: the milliseconds since 1970 of its first change.
using VersionId = std::int64_t;

// One version: when it began and the files it holds (paths relative to the
// workspace root, "/" between parts, as the files are named on disk).
struct Version {
    VersionId id = 0;
    std::vector<std::string> files;
};

// A file a restore changes, and what it held on either side: nullopt where
// no file stood.
struct FileChange {
    std::string file;  // relative to the workspace root
    std::optional<std::string> before, after;
};

// A version holds, for each file that changed while it was the newest one,
// the bytes the file had just before its first change then (or that it did
// not exist). A change within the same minute as the newest version's start
// joins that version, so a file gets at most one version a minute; a later
// change opens a new version. So the files as they stood when a version began
// are, for each file, what the earliest version since then holds of it, else
// what the file holds today.
class VersionStore final : public FileKeeper {
public:
    // Opens the history of `root` (created on the first change), removing
    // what a killed editor left half-written; the index is rebuilt from the
    // version files when it does not match them. Only for the editor that
    // holds the workspace.
    explicit VersionStore(std::filesystem::path root, Clock clock = std::chrono::system_clock::now,
                          Writer writer = {}, Limits limits = {});

    // Keeps the earlier bytes of a file of TXT or TP before it changes (a
    // change to the same bytes is none). When the disk takes no more, the
    // oldest versions are given up until it does; when nothing is left to
    // give up, the file goes without a version. Nothing is thrown.
    void BeforeChange(const std::filesystem::path& file, std::optional<std::string_view> next) noexcept override;

    // The next change opens a version of its own, whatever the minute.
    void StartVersion();

    // Every version, the newest first.
    std::vector<Version> Versions() const;

    // The files that changed since version `id` began, each as it stood then
    // (nullopt: not there).
    std::map<std::string, std::optional<std::string>> FilesAt(VersionId id) const;
    // One of them: nullopt when `file` did not change since (it holds today's
    // bytes), else as FilesAt gives it.
    std::optional<std::optional<std::string>> FileAt(VersionId id, const std::string& file) const;

    // Puts every file back as it stood when version `id` began, through the
    // workspace's own writes (so its keeper keeps today's bytes as a version
    // of its own); returns the changes made, for an undo. A failure stops the
    // restore and is thrown (EInOutError), the files written before it stay.
    std::vector<FileChange> Restore(const Workspace& workspace, VersionId id);

    // Turns files to one side of their changes: `before` (undo) or `after`.
    static void Apply(const Workspace& workspace, const std::vector<FileChange>& changes, bool toBefore);
    // Whether every file holds its `before` (or `after`) side now.
    static bool Holds(const Workspace& workspace, const std::vector<FileChange>& changes, bool before);

    // log/versions under the root.
    const std::filesystem::path& Folder() const { return mFolder; }

private:
    struct Entry {
        VersionId id;
        std::vector<std::pair<std::string, bool>> files;  // path, whether it existed
    };

    std::optional<std::string> Relative(const std::filesystem::path& file) const;
    std::optional<std::string> KeptBytes(VersionId id, const std::string& file, bool had) const;
    void Keep(const std::string& relative, const std::optional<std::string>& bytes);
    void Write(const std::filesystem::path& path, std::string_view bytes);
    void DropOldest();
    void Prune(std::chrono::system_clock::time_point now);
    void Drop(std::size_t index);
    void Scan();
    void WriteIndex();
    std::filesystem::path VersionFolder(VersionId id) const;

    std::filesystem::path mRoot;
    std::filesystem::path mRealRoot;
    std::filesystem::path mFolder;
    Clock mClock;
    Writer mWriter;
    Limits mLimits;
    mutable std::mutex mMutex;
    std::vector<Entry> mVersions;  // the oldest first
    bool mStartNew = false;
};

// The history of the workspace, if one keeps its files.
VersionStore* HistoryOf(const Workspace& workspace);

} // namespace qv::versions
