#pragma once

// The preview server's own answers: the content types it sends and the
// texts of the answers it gives instead of a file.
namespace qv {

inline constexpr char kFileContentType[] = "text/html;Charset=utf-8";
inline constexpr char kTextContentType[] = "text/html;charset=GBK";
inline constexpr char kBusyText[] = "The server is busy. Please try again.";
inline constexpr char kMalformedText[] = "The requested URL holds a malformed escape.";
inline constexpr char kFailedText[] = "The requested file cannot be read.";
inline constexpr char kMethodText[] = "Only GET, POST and HEAD are served.";
inline constexpr char kBadLengthText[] = "The request's Content-Length is malformed.";
inline constexpr char kBadCodingText[] = "Only the chunked transfer coding is accepted.";
inline constexpr char kTooLargeText[] = "The request's body is larger than the server takes.";

} // namespace qv
