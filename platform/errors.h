#pragma once

#include <string>
#include <stdexcept>

namespace qv {

// Base of every failure the editor raises. The kind name is what the exception
// reporter logs and matches on; the message is UTF-8 text for people.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* KindName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }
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
