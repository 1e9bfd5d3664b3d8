/*
 * Judges a request head while it still lies in the socket, so that either the worker or the
 * library can take the request afterwards. PeekHead copies the waiting bytes, looks for the blank
 * line and has CheckFraming rule on the body headers. A head it gives back as Whole can go on to
 * PlainGetTarget, which is far stricter and returns a target only for the simplest GET.
 * AnswerDirectly writes the refusal for a head that failed the framing check.
 */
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

// The carriage return goes from the back as well, because CheckFraming cuts its lines at the line
// feed alone.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The sizes are compared first: strncasecmp over the length of `a` alone would accept a longer `b`
// that merely starts with it, and could read past a shorter one.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The framing headers of a whole head: Content-Length must be digits, the
// same each time it is given and at most `maxBody`; the only transfer coding
// is chunked. Anything else about the head is the library's to judge.
HeadCheck CheckFraming(std::string_view head, size_t maxBody) {
    // Empty means no Content-Length so far, which is unambiguous because an empty value is refused
    // below.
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
            // Repeats are compared as text, so "5" followed by "05" is refused although the
            // numbers agree.
            if (!length.empty() && length != value) return HeadCheck::BadLength;
            length = value;
        } else if (SameIgnoringCase(name, "Transfer-Encoding")) {
            // A second Transfer-Encoding line is refused even if it says chunked again, and so is
            // a list such as "gzip, chunked".
            if (coding || !SameIgnoringCase(value, "chunked")) return HeadCheck::BadCoding;
            coding = true;
        }
    }
    // At most 18 digits got this far, which fits 64 bits, so stoull cannot throw.
    if (!length.empty() && std::stoull(std::string(length)) > maxBody) return HeadCheck::TooLarge;
    return HeadCheck::Whole;
}

} // namespace

HeadCheck PeekHead(int fd, size_t limit, size_t maxBody, std::string_view* head) {
    // `head` points into this buffer, which is why the next call on the thread invalidates it.
    thread_local std::string buffer;
    buffer.resize(limit);
    ssize_t n = ::recv(fd, buffer.data(), limit, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return HeadCheck::Closed;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? HeadCheck::Incomplete : HeadCheck::Closed;
    std::string_view seen(buffer.data(), static_cast<size_t>(n));
    // Found in "\r\n\r\n" and also where a bare line feed precedes the blank line. `end` is the
    // line feed that closes the last header line.
    size_t end = seen.find("\n\r\n");
    if (end == std::string_view::npos) end = seen.find("\n\n");
    // A head longer than the request memory is the library's to refuse.
    if (end == std::string_view::npos) return static_cast<size_t>(n) >= limit ? HeadCheck::Whole : HeadCheck::Incomplete;
    const HeadCheck check = CheckFraming(seen.substr(0, end + 1), maxBody);
    // "GET / HTTP/1.1\r\n\r\n" has `end` at 15 and a carriage return at 16, giving 15 + 3 = 18
    // bytes, the whole head. After "\n\n" only two are added.
    if (head && check == HeadCheck::Whole) *head = seen.substr(0, end + (seen[end + 1] == '\r' ? 3 : 2));
    return check;
}

namespace {

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsPlainHeaderLine(std::string_view line) {
    const size_t colon = line.find(':');
    // A line without a colon or without a name is refused. The token check below also turns away a
    // blank before the colon and a continuation line that starts with one.
    if (colon == 0 || colon == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return false;
    for (std::string_view asks : {"Content-Length", "Transfer-Encoding", "Expect", "Upgrade"})
        if (SameIgnoringCase(name, asks)) return false;
    const std::string_view value = line.substr(colon + 1);
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Tabs and bytes from 0x80 up may stand in a value; other control characters, a lone
        // carriage return among them, may not.
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

} // namespace

std::optional<std::string_view> PlainGetTarget(std::string_view head) {
    constexpr std::string_view kGet = "GET ";
    if (head.substr(0, kGet.size()) != kGet || head.size() < 4 || head.substr(head.size() - 4) != "\r\n\r\n")
        return std::nullopt;
    size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    // Splitting at the last blank leaves any extra one inside the target, where the check below
    // refuses it: "GET /a b HTTP/1.1" gives "/a b".
    const size_t space = requestLine.rfind(' ');
    if (space == std::string_view::npos || space <= kGet.size()) return std::nullopt;
    const std::string_view version = requestLine.substr(space + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
    const std::string_view target = requestLine.substr(kGet.size(), space - kGet.size());
    if (target.empty() || !std::all_of(target.begin(), target.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u > 0x20 && u != 0x7F;
        }))
        return std::nullopt;
    // Each header line up to the blank one that ends the head.
    for (size_t start = lineEnd + 2; start < head.size() - 2; start = lineEnd + 2) {
        // Always found, as the head is known to end in CRLF. The loop stops two bytes before the
        // end, where the blank line starts.
        lineEnd = head.find("\r\n", start);
        const std::string_view line = head.substr(start, lineEnd - start);
        if (line.find('\n') != std::string_view::npos || !IsPlainHeaderLine(line)) return std::nullopt;
    }
    return target;
}

// Any reason other than BadCoding and TooLarge gets the 400 answer. The send is tried once without
// blocking, and only the writing side is shut down, so the descriptor stays open for the caller to
// read from and close.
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
