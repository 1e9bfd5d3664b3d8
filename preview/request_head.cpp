#include "preview/request_head.h"

#include "preview/answer_texts.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/socket.h>

namespace qv {
namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The framing headers of a whole head: Content-Length must be digits, the
// same each time it is given and at most `maxBody`; the only transfer coding
// is chunked. Anything else about the head is the library's to judge.
HeadCheck CheckFraming(std::string_view head, size_t maxBody) {
    std::string_view length;
    bool coding = false;
    size_t pos = head.find('\n');  // the request line is the library's to judge
    while (pos != std::string_view::npos && pos + 1 < head.size()) {
        size_t start = pos + 1;
        pos = head.find('\n', start);
        std::string_view line = head.substr(start, (pos == std::string_view::npos ? head.size() : pos) - start);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view name = line.substr(0, colon);
        std::string_view value = Trimmed(line.substr(colon + 1));
        if (SameIgnoringCase(name, "Content-Length")) {
            // Digits only, and few enough to be a length at all.
            if (value.empty() || value.size() > 18 ||
                !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return HeadCheck::BadLength;
            if (!length.empty() && length != value) return HeadCheck::BadLength;
            length = value;
        } else if (SameIgnoringCase(name, "Transfer-Encoding")) {
            if (coding || !SameIgnoringCase(value, "chunked")) return HeadCheck::BadCoding;
            coding = true;
        }
    }
    if (!length.empty() && std::stoull(std::string(length)) > maxBody) return HeadCheck::TooLarge;
    return HeadCheck::Whole;
}

} // namespace

HeadCheck PeekHead(int fd, size_t limit, size_t maxBody) {
    thread_local std::string buffer;
    buffer.resize(limit);
    ssize_t n = ::recv(fd, buffer.data(), limit, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return HeadCheck::Closed;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? HeadCheck::Incomplete : HeadCheck::Closed;
    std::string_view seen(buffer.data(), static_cast<size_t>(n));
    size_t end = seen.find("\n\r\n");
    if (end == std::string_view::npos) end = seen.find("\n\n");
    // A head longer than the request memory is the library's to refuse.
    if (end == std::string_view::npos) return static_cast<size_t>(n) >= limit ? HeadCheck::Whole : HeadCheck::Incomplete;
    return CheckFraming(seen.substr(0, end + 1), maxBody);
}

void AnswerDirectly(int fd, HeadCheck why) {
    std::string_view text = kBadLengthText;
    std::string reply = "HTTP/1.1 400 Bad Request\r\n";
    if (why == HeadCheck::BadCoding) {
        text = kBadCodingText;
        reply = "HTTP/1.1 501 Not Implemented\r\n";
    } else if (why == HeadCheck::TooLarge) {
        text = kTooLargeText;
        reply = "HTTP/1.1 413 Content Too Large\r\n";
    }
    reply += "Connection: close\r\nContent-Type: ";
    reply += kTextContentType;
    reply += "\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n";
    reply += text;
    (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
}

} // namespace qv
