#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Told of every change the editor makes to a workspace file through
// WriteWorkspaceFile, RemoveWorkspaceFile or the picture intake, just before
// it happens, so that the file's earlier bytes can be kept. It must never
// fail the change: nothing may be thrown.
class FileKeeper {
public:
    virtual ~FileKeeper() = default;
    // `file` (inside the workspace) is about to hold `next`; nullopt: it is
    // about to be removed.
    virtual void BeforeChange(const std::filesystem::path& file, std::optional<std::string_view> next) noexcept = 0;
};

// The menu installation folder: the editor's own folder, holding TXT, TP and
// log. Every relative path of the program ("TXT\layout.txt") is resolved here:
// "\" and "/" both separate parts, names match without regard to ASCII case
// (an exact match is tried first), and nothing is resolved against the
// process's working folder.
class Workspace {
public:
    explicit Workspace(std::filesystem::path root);

    const std::filesystem::path& Root() const { return mRoot; }

    // The existing file or folder that `relative` (UTF-8) names, if any.
    // Empty parts and "." are skipped; a ".." part never matches, so nothing
    // outside the workspace is ever found; a name holding a NUL byte names
    // no file.
    std::optional<std::filesystem::path> Find(std::string_view relative) const;

    // As Find, for a name held as GBK bytes (a picture name from a record).
    std::optional<std::filesystem::path> FindGbk(std::string_view relativeGbk) const;

    // The path to use for `relative`, existing or not: the existing parts as
    // found (case-insensitively), the rest as written. For creating files.
    // A ".." part is kept as a literal name that never leaves the folder it
    // would have to be looked up in (it is replaced by "_").
    std::filesystem::path Resolve(std::string_view relative) const;
    std::filesystem::path ResolveGbk(std::string_view relativeGbk) const;

    bool IsFile(std::string_view relative) const;
    bool IsFileGbk(std::string_view relativeGbk) const;

    // The real path of `path` (a path inside the workspace, as Find gives
    // it): every symbolic link followed, also a last one whose target does
    // not exist yet. Workspaces come from USB sticks and archives, so a link
    // may point anywhere: EOutsideWorkspace when the real path leaves the
    // workspace's own real folder, EFOpenError when the folder that would hold
    // it cannot be resolved. The result holds no link (as it stands now).
    std::filesystem::path Confine(const std::filesystem::path& path) const;
    // Whether Confine(path) would succeed: a folder inside the workspace.
    bool Contains(const std::filesystem::path& path) const;

    // The keeper is shared by the copies of this workspace; none by default.
    void SetKeeper(std::shared_ptr<FileKeeper> keeper) { mKeeper = std::move(keeper); }
    const std::shared_ptr<FileKeeper>& Keeper() const { return mKeeper; }
    void BeforeChange(const std::filesystem::path& file, std::optional<std::string_view> next) const noexcept {
        if (mKeeper) mKeeper->BeforeChange(file, next);
    }

private:
    std::filesystem::path mRoot;
    std::shared_ptr<FileKeeper> mKeeper;
};

// Converts a GBK name to the file system's UTF-8; bytes that are not valid GBK
// are kept as they are so that such a name can still be found.
std::string GbkNameToFileSystem(std::string_view gbk);

} // namespace qv
