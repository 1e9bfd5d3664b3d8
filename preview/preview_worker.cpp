#include "preview/preview_worker.h"

#include "preview/request_head.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <netinet/in.h>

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

constexpr uint32_t kListenerEvents = EPOLLIN | EPOLLEXCLUSIVE;

int MillisecondsUntil(std::chrono::steady_clock::time_point at) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

} // namespace

// The limits are counted by the workers when they accept (each worker is a
// daemon of its own, so the library's own limits would only count one
// worker's connections); the library hands back the count when it closes.
void OnConnection(void* cls, MHD_Connection*, void** context, MHD_ConnectionNotificationCode code) {
    auto* r = static_cast<PreviewServer::Running*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        *context = reinterpret_cast<void*>(tHandover);
        tHandover = 0;
    } else {
        Release(*r, reinterpret_cast<uintptr_t>(*context));
    }
}

bool IsOverLimit(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info && (reinterpret_cast<uintptr_t>(info->socket_context) & kOverLimit);
}

PreviewServer::Worker::~Worker() {
    if (thread.joinable()) thread.join();
    for (auto& [fd, p] : pending) {
        ::close(fd);
        Release(running, p.state);
    }
    if (daemon) MHD_stop_daemon(daemon);  // closes the connections still open
}

bool PreviewServer::Worker::SetUpLoop(int listenFd, int stopFd) {
    const int loop = epoll.get();
    return loop >= 0 && Watch(loop, listenFd, kListenerEvents) &&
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
    if (expiries.size() > 4 * pending.size() + 1024) {  // drop entries of connections gone on
        std::erase_if(expiries, [&](const Expiry& e) {
            auto it = pending.find(e.fd);
            return it == pending.end() || it->second.serial != e.serial;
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
    switch (const HeadCheck check = PeekHead(fd, running.options.requestMemoryLimit, running.options.maxBodyBytes)) {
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
    if (watched) ::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    tHandover = p.state | kHandedOver;
    MHD_add_connection(daemon, fd, reinterpret_cast<sockaddr*>(&p.peer), p.peerLength);
    if (tHandover != 0) {  // the library refused it and closed the socket
        tHandover = 0;
        Release(running, p.state);
    }
    return true;
}

void PreviewServer::Worker::ExpireHeads() {
    const auto now = Clock::now();
    while (!expiries.empty() && expiries.front().at <= now) {
        std::pop_heap(expiries.begin(), expiries.end(), std::greater<>());
        const Expiry e = expiries.back();
        expiries.pop_back();
        auto it = pending.find(e.fd);
        if (it == pending.end() || it->second.serial != e.serial) continue;
        if (const auto due = Due(it->second); due > now) {
            Schedule(due, e.fd, e.serial);
            continue;
        }
        Close(e.fd, it->second);
        pending.erase(it);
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

void PreviewServer::Worker::OnPendingEvent(int fd, uint32_t events) {
    auto it = pending.find(fd);
    if (it == pending.end()) return;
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

void PreviewServer::Worker::Run(int listenFd, int stopFd) {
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
            if (fd != listenFd) OnPendingEvent(fd, events[i].events);
            else if (listening) AcceptOne(listenFd);
        }
        ExpireHeads();
        MHD_run(daemon);
    }
}

} // namespace qv
