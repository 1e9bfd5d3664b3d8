#pragma once

#include <filesystem>
#include <string>
#include <stdexcept>

namespace qv {

// Why a file operation failed, where the operator can do something about it;
// the reporter words each cause in the operator's language. Unknown: a fault
// of the program, or a cause nobody told.
enum class FailureCause {
    Unknown,
    ReadOnlyFile,       // the file has no write permission bits
    NoPermission,       // the file or its folder may not be read or written
    Locked,             // the file is locked, immutable or busy
    DiskFull,           // no room left on the disk (or in the quota)
    ReadOnlyDisk,       // the disk is mounted read-only
    MissingFile,        // the file is not there, its folder is
    MissingFolder,      // the folder of the file is gone
    DeviceGone,         // the disk stopped answering (a stick pulled out)
    UndecodablePicture, // a picture file that cannot be decoded
    OutsideWorkspace,   // the path leads out of the workspace
    NotRegularFile,     // a folder, pipe, device or socket where a file belongs
};

// A failure's technical text (for the log) with what the reporter needs to
// tell the operator: the cause, the errno it came from (0: none) and the
// file concerned (empty: none).
struct FailureDetail {
    std::string message;
    FailureCause cause = FailureCause::Unknown;
    int errorNumber = 0;
    std::string file;

    operator std::string() const { return message; }
};

// The failure of an operation on `file` with errno `err`: the message is
// `message`, or "<file>: <strerror>" when empty; the cause is read from the
// errno and what lies at the path (a read-only file, a vanished folder, a
// pipe).
FailureDetail FileFailure(const std::filesystem::path& file, int err, std::string message = {});

// Base of every failure the editor raises. The kind name is what the exception
// reporter logs and matches on; the message is UTF-8 text for people.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    explicit Exception(const FailureDetail& detail)
        : std::runtime_error(detail.message), mCause(detail.cause), mErrorNumber(detail.errorNumber),
          mFile(detail.file) {}
    virtual const char* KindName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }

    FailureCause Cause() const noexcept { return mCause; }
    int ErrorNumber() const noexcept { return mErrorNumber; }
    const std::string& File() const noexcept { return mFile; }
    // All of it, to raise it again as another kind.
    FailureDetail Detail() const { return FailureDetail{Message(), mCause, mErrorNumber, mFile}; }

private:
    FailureCause mCause = FailureCause::Unknown;
    int mErrorNumber = 0;
    std::string mFile;
};

#define QV_FAILURE_KIND(Name, Base)                                        \
    class Name : public Base {                                             \
    public:                                                                \
        using Base::Base;                                                  \
        const char* KindName() const noexcept override { return #Name; }   \
    }

// The hierarchy mirrors the kinds the reporter distinguishes: a derived kind
// is caught by (and reported like) its base.
QV_FAILURE_KIND(EStreamError, Exception);
QV_FAILURE_KIND(EFOpenError, EStreamError);     // a file cannot be opened as a stream
QV_FAILURE_KIND(EFCreateError, EStreamError);   // a file cannot be created
QV_FAILURE_KIND(EInOutError, Exception);        // reading or writing a text file failed
QV_FAILURE_KIND(EReadOnlyFile, EInOutError);    // a file without write permission bits is not rewritten
QV_FAILURE_KIND(ENotRegularFile, EFOpenError);  // a workspace name that is a folder, FIFO, device or socket
QV_FAILURE_KIND(EOutsideWorkspace, EFOpenError); // a workspace name that leads out of the workspace
QV_FAILURE_KIND(EConvertError, Exception);      // text that is not a valid number
QV_FAILURE_KIND(EListError, Exception);         // list index out of bounds
QV_FAILURE_KIND(EExternal, Exception);
QV_FAILURE_KIND(EIntError, EExternal);
QV_FAILURE_KIND(EDivByZero, EIntError);
QV_FAILURE_KIND(EAccessViolation, EExternal);
QV_FAILURE_KIND(EOleError, Exception);
QV_FAILURE_KIND(EOleSysError, EOleError);
QV_FAILURE_KIND(EOleException, EOleSysError);
QV_FAILURE_KIND(EDatabaseError, Exception);
QV_FAILURE_KIND(ESocketError, Exception);       // the preview server could not listen
QV_FAILURE_KIND(EInvalidGraphic, Exception);    // a picture that cannot be decoded

#undef QV_FAILURE_KIND

} // namespace qv
