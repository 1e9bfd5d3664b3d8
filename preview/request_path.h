#pragma once

#include <string>
#include <string_view>

// How the preview server turns the raw path of a request line into the
// workspace file it serves. Pure functions: no file system, no server state,
// safe on any thread and on any byte sequence.
namespace qv::preview {

enum class PathOutcome {
    Lookup,     // look `file` up in the workspace
    NotFound,   // answer 404 without looking (leaves the root, NUL byte, folder syntax)
    Malformed,  // a broken "%" escape: answer 500
};

// The result of ResolveRequestPath. Reused between requests by a serving
// thread, so that its strings keep their capacity.
struct RequestPath {
    PathOutcome outcome = PathOutcome::NotFound;
    // The path as decoded (escapes undone, UTF-8 converted to GBK), before
    // the name mapping: what the 404 text shows.
    std::string decoded;
    // The workspace-relative path to look up, GBK, "/" or "\" separated,
    // after the name mapping. Only meaningful for Lookup.
    std::string file;
};

// Undoes the URL encoding of a raw path: "%XX" (hex digits in either case)
// gives that byte, "%%" a single "%", "+" a blank. Returns false for a "%"
// that starts neither form; `out` is then unspecified.
bool UnescapeUrlPath(std::string_view raw, std::string& out);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Converts the unescaped bytes of a path to GBK: bytes that are not UTF-8
// give an empty path; characters GBK lacks become "?".
void Utf8PathToGbk(std::string_view utf8, std::string& out);

// The request-name mapping on a decoded GBK path, compared on the whole path:
// "/" -> "/index.html" and the four catalogue aliases the menu device's pages
// ask for. Returns the mapped name, or `decoded` itself when none applies.
std::string_view MapRequestName(std::string_view decoded);

// True when ".." is a whole segment of `path` ("/" and "\" both separate).
bool HasDotDotSegment(std::string_view path);

// The whole chain for one request: unescape, convert, map, and refuse what
// could leave the document root or can never name a file.
void ResolveRequestPath(std::string_view rawUrl, RequestPath& out);

// "The requested URL " + decoded + " was not found on this server." (GBK),
// with "<", ">", "&", quotes and apostrophes of the path written as HTML
// character references; any other path reads byte for byte.
std::string NotFoundText(std::string_view decodedGbk);

} // namespace qv::preview
