#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The checks a worker makes on a request head before the library reads it.
namespace qv {

// What a worker makes of the request head that has arrived so far, seen
// with MSG_PEEK so that the library still reads it all from the socket.
enum class HeadCheck { Incomplete, Whole, Closed, BadLength, BadCoding, TooLarge };

// Looks at what has come on `fd` (up to `limit` bytes, the request memory)
// without taking it from the socket, and judges the framing of a whole head;
// a Content-Length over `maxBody` is refused before any of the body is read.
// For a Whole head that ends within `limit`, `head` (when given) is set to
// its bytes, the blank line included; they stay valid until the next call on
// the same thread.
HeadCheck PeekHead(int fd, size_t limit, size_t maxBody, std::string_view* head = nullptr);

// The target of a plain GET: a request line "GET <target> HTTP/1.1" (or
// 1.0) and well-formed header lines, all ending in CRLF, none announcing a
// body or asking to be answered otherwise (Content-Length, Transfer-Encoding,
// Expect, Upgrade). Such a request for a file is answered by the worker
// itself; anything else, or anything odd, goes to the library.
std::optional<std::string_view> PlainGetTarget(std::string_view head);

// The one answer to a request the server refuses before the library reads it.
void AnswerDirectly(int fd, HeadCheck why);

} // namespace qv
