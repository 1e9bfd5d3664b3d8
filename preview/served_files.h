#pragma once

#include "preview/request_path.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// How the preview server finds and opens the workspace file a request names,
// beneath the document root and never outside it. Safe on any serving thread.
namespace qv {

// The names in one folder, for matching a request without regard to ASCII
// case. Valid while the folder's identity and change times are those seen
// before it was listed.
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};
    timespec changed {};
    // Taken at least a second after the last change: a listing taken sooner
    // could miss an entry made within the same clock tick as that change,
    // which leaves the times as they were.
    bool settled = false;
    // Lower-case name -> the names that fold to it, in listing order.
    std::unordered_map<std::string, std::vector<std::string>> names;
};

// One listing per folder, shared by the workers, so that a request in
// another letter case (or a miss) costs a hash lookup per path part instead
// of reading the whole folder. A folder whose times changed is listed again.
class ListingCache {
public:
    std::shared_ptr<const FolderListing> Get(int folderFd);

private:
    static constexpr size_t kMaxFolders = 1024;
    struct Key {
        dev_t device;
        ino_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.inode * 31 + k.device); }
    };

    static std::shared_ptr<const FolderListing> List(int folderFd, const struct stat& st);

    std::shared_mutex mMutex;
    std::unordered_map<Key, std::shared_ptr<const FolderListing>, KeyHash> mListings;
};

enum class OpenResult { Opened, Missing, Failed };

// Opens `relative` below the root folder: every step of the path, symbolic
// links included, must stay beneath it. A link that stays inside works.
int OpenBeneath(int rootFd, const char* relative, int flags);

// Opens the workspace file a request names (GBK, "/" or "\" separated):
// the exact name first, then the case-insensitive search.
OpenResult OpenWorkspaceFile(int rootFd, ListingCache& listings, const std::string& fileGbk, int& fd);

// What a request's target names: the file to send, or why there is none.
enum class ServedFile { Regular, Missing, Failed, Malformed };

// Finds the file a request target names, as the request line gives it up to
// any "?" (an absolute form names its path): decoded and mapped into `path`
// (kept for the 404 text), then opened beneath the root. Only a regular file
// is served; a folder, device or FIFO is Missing, and so is a file in the
// root's log folder (in any letter case, however reached) or a program (an
// ELF image or a "#!" script, whatever its permission bits). For Regular,
// `fd` is the open file (the caller's to close) and `size` its length.
ServedFile FindServedFile(int rootFd, ListingCache& listings, std::string_view target, preview::RequestPath& path,
                          int& fd, uint64_t& size);

// Reads the first `size` bytes of an open file into `out` (with pread, from
// the version the descriptor holds); false when fewer could be read.
bool ReadWholeFile(int fd, char* out, size_t size);

} // namespace qv
