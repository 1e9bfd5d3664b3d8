#pragma once

#include <cstddef>

// The checks a worker makes on a request head before the library reads it.
namespace qv {

// What a worker makes of the request head that has arrived so far, seen
// with MSG_PEEK so that the library still reads it all from the socket.
enum class HeadCheck { Incomplete, Whole, Closed, BadLength, BadCoding, TooLarge };

// Looks at what has come on `fd` (up to `limit` bytes, the request memory)
// without taking it from the socket, and judges the framing of a whole head;
// a Content-Length over `maxBody` is refused before any of the body is read.
HeadCheck PeekHead(int fd, size_t limit, size_t maxBody);

// The one answer to a request the server refuses before the library reads it.
void AnswerDirectly(int fd, HeadCheck why);

} // namespace qv
