#include "preview/preview_worker.h"

#include "preview/answer_texts.h"
#include "preview/request_head.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <linux/tcp.h>  // the kernel's tcp_info, with the byte counts
#include <netinet/in.h>
#include <sys/sendfile.h>

namespace qv {
namespace {

// What the server knows of a connection, kept in the library's per-socket
// context pointer (no allocation): the client's IPv4 address and flags.
constexpr uintptr_t kCountedForAddress = uintptr_t{1} << 32;
constexpr uintptr_t kOverLimit = uintptr_t{1} << 33;  // answered 503
constexpr uintptr_t kHandedOver = uintptr_t{1} << 34; // never zero once handed to the library
static_assert(sizeof(uintptr_t) >= 8, "the connection context packs an address and flags");

// The state of the connection a worker is handing to the library right
// now: MHD_add_connection announces it to OnConnection on the same thread.
thread_local uintptr_t tHandover = 0;

// Gives back what a connection held of the limits.
void Release(PreviewServer::Running& r, uintptr_t state) {
    if (state & kCountedForAddress) r.addressCounts.Remove(static_cast<uint32_t>(state & 0xFFFFFFFFu));
    r.openConnections.fetch_sub(1, std::memory_order_relaxed);
}

bool Watch(int epollFd, int fd, uint32_t events) {
    epoll_event event {};
    event.events = events;
    event.data.fd = fd;
    return ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

constexpr uint32_t kListenerEvents = EPOLLIN;

int MillisecondsUntil(std::chrono::steady_clock::time_point at) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

// The headers the library sends with a file (the same bytes, in its order).
constexpr std::string_view kFileHeadersStart = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: ";
constexpr std::string_view kFileHeadersLength = "\r\nContent-Length: ";
constexpr size_t kFileHeadersMax =
    kFileHeadersStart.size() + sizeof kFileContentType + kFileHeadersLength.size() + 20 + 4;

// Writes the headers of a file of `size` bytes at `at`, which has room for
// kFileHeadersMax; returns their length.
size_t WriteFileHeaders(char* at, uint64_t size) {
    char* p = at;
    auto put = [&p](std::string_view s) { p = std::copy(s.begin(), s.end(), p); };
    put(kFileHeadersStart);
    put(kFileContentType);
    put(kFileHeadersLength);
    p = std::to_chars(p, p + 20, size).ptr;
    put("\r\n\r\n");
    return static_cast<size_t>(p - at);
}

// The bytes a connection's socket has passed so far: those of ours the
// client acknowledged and those it sent. Unchanged when they cannot be read.
uint64_t BytesPassed(int socket, uint64_t before) {
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return before;
    return info.tcpi_bytes_acked + info.tcpi_bytes_received;
}

// The connection in `connections` that an expiry entry is for, or end() when
// that connection has gone on (closed, or moved to another stage).
template <typename Connections>
auto EntryOf(Connections& connections, const PreviewServer::Worker::Expiry& e) {
    auto it = connections.find(e.fd);
    return it != connections.end() && it->second.serial == e.serial ? it : connections.end();
}

enum class Sent { All, Blocked, Failed };

// Sends `bytes`, then the file from `offset` to `end`, as far as the socket
// takes them; `bytes` and `offset` are left at what is still to send.
Sent SendAnswer(int socket, std::string_view& bytes, int file, off_t& offset, off_t end) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Sent::Blocked : Sent::Failed;
    }
    while (offset < end) {
        const ssize_t n = ::sendfile(socket, file, &offset, static_cast<size_t>(end - offset));
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        // 0: the file became shorter than it was when opened.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? Sent::Blocked : Sent::Failed;
    }
    return Sent::All;
}

} // namespace

// The limits are counted by the workers when they accept (each worker is a
// daemon of its own, so the library's own limits would only count one
// worker's connections); the library hands back the count when it closes.
void OnConnection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
    auto* worker = static_cast<PreviewServer::Worker*>(cls);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        *context = reinterpret_cast<void*>(tHandover);
        tHandover = 0;
        if (info) worker->OnHanded(info->connect_fd);
    } else {
        if (info) worker->OnClosed(info->connect_fd);
        Release(worker->running, reinterpret_cast<uintptr_t>(*context));
    }
}

bool IsOverLimit(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info && (reinterpret_cast<uintptr_t>(info->socket_context) & kOverLimit);
}

PreviewServer::Worker::~Worker() {
    if (thread.joinable()) thread.join();
    for (auto& [fd, p] : pending) Close(fd, p);
    for (auto& [fd, s] : sending) Close(fd, s);
    if (daemon) MHD_stop_daemon(daemon);  // closes the connections still open
}

bool PreviewServer::Worker::SetUpLoop(int stopFd) {
    const int loop = epoll.get();
    return loop >= 0 && Watch(loop, listener.get(), kListenerEvents) &&
           Watch(loop, MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd, EPOLLIN) &&
           Watch(loop, stopFd, EPOLLIN);
}

PreviewServer::Worker::Clock::time_point PreviewServer::Worker::Due(const Pending& p) const {
    return std::min(p.headDue, p.activeAt + std::chrono::seconds(running.options.connectionTimeoutSeconds));
}

void PreviewServer::Worker::Schedule(Clock::time_point at, int fd, uint64_t serial) {
    expiries.push_back({at, fd, serial});
    std::push_heap(expiries.begin(), expiries.end(), std::greater<>());
}

void PreviewServer::Worker::Track(int fd, Transfer& t) {
    t.serial = ++serials;
    t.activeAt = Clock::now();
    t.passed = BytesPassed(fd, 0);
    Schedule(t.activeAt + std::min<Clock::duration>(kProgressCheck,
                                                    std::chrono::seconds(running.options.connectionTimeoutSeconds)),
             fd, t.serial);
}

bool PreviewServer::Worker::IsIdle(int fd, Transfer& t, Clock::time_point now) {
    if (const uint64_t passed = BytesPassed(fd, t.passed); passed != t.passed) {
        t.passed = passed;
        t.activeAt = now;
    }
    const auto due = t.activeAt + std::chrono::seconds(running.options.connectionTimeoutSeconds);
    if (due <= now) return true;
    Schedule(std::min<Clock::time_point>(due, now + kProgressCheck), fd, t.serial);
    return false;
}

void PreviewServer::Worker::OnHanded(int fd) { Track(fd, handed[fd]); }

void PreviewServer::Worker::OnClosed(int fd) { handed.erase(fd); }

void PreviewServer::Worker::Close(int fd, const Pending& p) {
    ::close(fd);
    Release(running, p.state);
}

void PreviewServer::Worker::Admit(int s, const sockaddr_storage& peer, socklen_t length) {
    const PreviewServerOptions& o = running.options;
    const unsigned open = running.openConnections.fetch_add(1, std::memory_order_relaxed) + 1;
    Pending p;
    p.serial = ++serials;
    p.peer = peer;
    p.peerLength = length;
    bool refuse = open > o.connectionLimit + o.overflowAllowance;
    if (!refuse && o.perAddressLimit && peer.ss_family == AF_INET) {
        unsigned limit = o.perAddressLimit;
        const unsigned reserve = std::min(o.reservedSlots, o.connectionLimit / 5);
        if (open + reserve > o.connectionLimit) limit = std::min(limit, o.crowdedAddressLimit);
        const uint32_t address = reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr;
        if (running.addressCounts.TryAdd(address, limit)) p.state = kCountedForAddress | address;
        else refuse = true;
    }
    if (refuse) return Close(s, p);
    if (open > o.connectionLimit) p.state |= kOverLimit;
    if (Advance(s, p, false)) return;
    epoll_event event {};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = s;
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, s, &event) != 0) return Close(s, p);
    p.activeAt = Clock::now();
    p.headDue = p.activeAt + std::chrono::seconds(o.requestHeadSeconds);
    Schedule(Due(p), s, p.serial);
    pending.emplace(s, p);
    if (expiries.size() > 4 * (pending.size() + sending.size() + handed.size()) + 1024) {
        // Drop the entries of connections gone on.
        std::erase_if(expiries, [&](const Expiry& e) {
            return EntryOf(pending, e) == pending.end() && EntryOf(sending, e) == sending.end() &&
                   EntryOf(handed, e) == handed.end();
        });
        std::make_heap(expiries.begin(), expiries.end(), std::greater<>());
    }
}

bool PreviewServer::Worker::Advance(int fd, Pending& p, bool watched) {
    if (p.answered) {
        char sink[4096];
        for (;;) {
            ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            Close(fd, p);
            return true;
        }
    }
    std::string_view head;
    switch (const HeadCheck check =
                PeekHead(fd, running.options.requestMemoryLimit, running.options.maxBodyBytes, &head)) {
    case HeadCheck::Incomplete:
        p.activeAt = Clock::now();
        return false;
    case HeadCheck::Closed:
        Close(fd, p);
        return true;
    case HeadCheck::BadLength:
    case HeadCheck::BadCoding:
    case HeadCheck::TooLarge:
        AnswerDirectly(fd, check);
        p.answered = true;
        return Advance(fd, p, watched);
    case HeadCheck::Whole:
        break;
    }
    // A plain GET, well within what the library takes, and not one to be
    // answered 503.
    if (!(p.state & kOverLimit) && head.size() <= running.options.requestMemoryLimit / 2)
        if (const auto target = PlainGetTarget(head); target && AnswerFile(fd, p, head, *target, watched))
            return true;
    if (watched) ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    tHandover = p.state | kHandedOver;
    MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr*>(&p.peer), p.peerLength);
    if (tHandover != 0) {  // the library refused it and closed the socket
        tHandover = 0;
        Release(running, p.state);
    }
    return true;
}

bool PreviewServer::Worker::AnswerFile(int fd, const Pending& p, std::string_view head, std::string_view target,
                                       bool watched) {
    thread_local preview::RequestPath path;
    int file = -1;
    uint64_t size = 0;
    if (FindServedFile(running.rootFd, running.listings, target, path, file, size) != ServedFile::Regular)
        return false;
    const bool inMemory = size <= running.options.inlineFileBytes;
    const size_t room = kFileHeadersMax + (inMemory ? static_cast<size_t>(size) : 0);
    if (out.size() < room) out.resize(room);
    const size_t headers = WriteFileHeaders(out.data(), size);
    if (inMemory && !ReadWholeFile(file, out.data() + headers, static_cast<size_t>(size))) {
        ::close(file);  // the library answers 500
        return false;
    }
    running.activeRequests.fetch_add(1, std::memory_order_relaxed);
    Sending s;
    s.state = p.state;
    s.file = file;
    s.end = static_cast<off_t>(size);
    s.offset = inMemory ? s.end : 0;
    // Take the head (and whatever came after it) from the socket; the library
    // never sees this connection.
    thread_local std::string sink;
    const size_t headBytes = head.size();  // `head` lives in a buffer the next peek reuses
    sink.resize(headBytes + 4096);
    ssize_t taken;
    do taken = ::recv(fd, sink.data(), sink.size(), MSG_DONTWAIT);
    while (taken < 0 && errno == EINTR);
    if (taken < static_cast<ssize_t>(headBytes)) {
        Close(fd, s);
        return true;
    }
    std::string_view bytes(out.data(), headers + (inMemory ? static_cast<size_t>(size) : 0));
    if (!inMemory) {
        // Only full segments leave until the socket is closed, which sends
        // the last one: the headers go with the file's first bytes, and a
        // large file in fewer, larger segments (measured faster on loopback).
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
    }
    const Sent sent = SendAnswer(fd, bytes, s.file, s.offset, s.end);
    if (sent != Sent::Blocked) {  // closing the socket takes it out of the loop
        Close(fd, s);
        return true;
    }
    // The socket is full: send the rest as it drains.
    s.rest.assign(bytes);
    epoll_event event {};
    event.events = EPOLLOUT | EPOLLET;
    event.data.fd = fd;
    if (::epoll_ctl(epoll.get(), watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) != 0) {
        Close(fd, s);
        return true;
    }
    Track(fd, s);
    sending.emplace(fd, std::move(s));
    return true;
}

bool PreviewServer::Worker::Pump(int fd, Sending& s) {
    std::string_view bytes = s.rest;
    const size_t left = bytes.size();
    const Sent sent = SendAnswer(fd, bytes, s.file, s.offset, s.end);
    if (sent != Sent::Blocked) return true;
    s.rest.erase(0, left - bytes.size());
    return false;
}

void PreviewServer::Worker::Close(int fd, Sending& s) {
    if (s.file >= 0) ::close(s.file);
    s.file = -1;
    ::close(fd);
    Release(running, s.state);
    running.activeRequests.fetch_sub(1, std::memory_order_release);
}

void PreviewServer::Worker::Expire() {
    const auto now = Clock::now();
    while (!expiries.empty() && expiries.front().at <= now) {
        std::pop_heap(expiries.begin(), expiries.end(), std::greater<>());
        const Expiry e = expiries.back();
        expiries.pop_back();
        // An entry whose connection has gone on is dropped.
        if (auto it = EntryOf(pending, e); it != pending.end()) {
            if (const auto due = Due(it->second); due > now) {
                Schedule(due, e.fd, e.serial);
            } else {
                Close(e.fd, it->second);
                pending.erase(it);
            }
        } else if (auto at = EntryOf(sending, e); at != sending.end()) {
            if (IsIdle(e.fd, at->second, now)) {
                Close(e.fd, at->second);
                sending.erase(at);
            }
        } else if (auto by = EntryOf(handed, e); by != handed.end()) {
            // The library finds the socket shut and closes the connection,
            // which OnClosed then forgets.
            if (IsIdle(e.fd, by->second, now)) ::shutdown(e.fd, SHUT_RDWR);
        }
    }
}

int PreviewServer::Worker::WaitTimeout() const {
    int timeout = -1;
    MHD_UNSIGNED_LONG_LONG ms = 0;
    if (MHD_get_timeout(daemon, &ms) == MHD_YES)
        timeout = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(ms, 60'000));
    if (paused) timeout = timeout < 0 ? MillisecondsUntil(resumeAt) : std::min(timeout, MillisecondsUntil(resumeAt));
    if (!expiries.empty()) {
        const int head = MillisecondsUntil(expiries.front().at);
        timeout = timeout < 0 ? head : std::min(timeout, head);
    }
    return timeout;
}

void PreviewServer::Worker::OnConnectionEvent(int fd, uint32_t events) {
    auto it = pending.find(fd);
    if (it == pending.end()) {
        if (auto at = sending.find(fd); at != sending.end() && Pump(fd, at->second)) {
            Close(fd, at->second);
            sending.erase(at);
        }
        return;
    }
    bool done = Advance(fd, it->second, true);
    if (!done && (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
        // The client closed its side with the head unfinished: it never comes.
        Close(fd, it->second);
        done = true;
    }
    if (done) pending.erase(it);
}

void PreviewServer::Worker::AcceptOne(int listenFd) {
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    int s = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s >= 0) {
        Admit(s, peer, length);
    } else if (errno == EINVAL || errno == EBADF || errno == ENOTSOCK) {
        // The listener was shut down: serve what is open until told to stop.
        ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listenFd, nullptr);
        listening = false;
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // The connection waits in the backlog; try again shortly.
        ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listenFd, nullptr);
        paused = true;
        resumeAt = Clock::now() + std::chrono::milliseconds(50);
    }
}

void PreviewServer::Worker::Run(int stopFd) {
    const int listenFd = listener.get();
    // The thread was made with SIGPIPE blocked (see Start): the library
    // is told that the application handles it, so that it uses sendfile,
    // and a peer gone mid-send must not end the editor.
    const int libraryFd = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd;
    epoll_event events[16];
    for (;;) {
        int n = ::epoll_wait(epoll.get(), events, 16, WaitTimeout());
        if (n < 0 && errno != EINTR) break;
        if (paused && Clock::now() >= resumeAt) {
            paused = false;
            Watch(epoll.get(), listenFd, kListenerEvents);
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == stopFd) return;
            if (fd == libraryFd) continue;
            if (fd != listenFd) OnConnectionEvent(fd, events[i].events);
            else if (listening) AcceptOne(listenFd);
        }
        Expire();
        MHD_run(daemon);
    }
}

} // namespace qv
