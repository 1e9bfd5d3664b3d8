/*
 * Turns an errno and the path it concerns into a FailureDetail that names a cause the operator can
 * act on. FileFailure supplies the text, and CauseOf picks the cause from the errno together with
 * what lies at the path now. The path is looked at after the failed call, so the answer reflects
 * its state at that later moment.
 */
#include "platform/errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qv {

namespace {

FailureCause CauseOf(const std::filesystem::path& file, int err) {
    struct stat st {};
    // stat follows links, so a link to a plain file counts as a plain file. It may change errno,
    // which does no harm because err was handed in by value.
    const bool exists = !file.empty() && ::stat(file.c_str(), &st) == 0;
    // Whatever the call said, a folder or pipe where a file belongs is the
    // thing to tell (a FIFO opened for writing says ENXIO).
    if (exists && !S_ISREG(st.st_mode)) return FailureCause::NotRegularFile;
    switch (err) {
    case EACCES:
        // 0222 covers the write bits of owner, group and others: mode 0444 gives ReadOnlyFile,
        // while 0644 gives NoPermission.
        return exists && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0 ? FailureCause::ReadOnlyFile
                                                                         : FailureCause::NoPermission;
    case EPERM:
        return exists && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0 ? FailureCause::ReadOnlyFile
                                                                         : FailureCause::Locked;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
        return FailureCause::Locked;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FailureCause::DiskFull;
    case EROFS:
        return FailureCause::ReadOnlyDisk;
    case ENOENT: {
        std::error_code ec;
        const std::filesystem::path folder = file.parent_path();
        // A bare name such as "a.txt" has an empty parent path, which is_directory would deny;
        // without the first test it would count as a missing folder.
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) return FailureCause::MissingFolder;
        return FailureCause::MissingFile;
    }
    case ENOTDIR:
        return FailureCause::MissingFolder;
    case EISDIR:
        return FailureCause::NotRegularFile;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ESTALE:
    case ENOMEDIUM:
    case ENOTCONN:
        return FailureCause::DeviceGone;
    default:
        return FailureCause::Unknown;
    }
}

} // namespace

FailureDetail FileFailure(const std::filesystem::path& file, int err, std::string message) {
    if (message.empty()) message = file.string() + ": " + std::strerror(err);
    return FailureDetail{std::move(message), CauseOf(file, err), err, file.string()};
}

} // namespace qv
