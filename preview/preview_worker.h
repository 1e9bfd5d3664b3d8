#pragma once

#include "preview/preview_running.h"

#include <microhttpd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv {

// Owns one descriptor (a socket, an epoll or an eventfd) and closes it.
class Socket {
public:
    explicit Socket(int fd) : mFd(fd) {}
    Socket(Socket&& other) noexcept : mFd(other.release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            if (mFd >= 0) ::close(mFd);
            mFd = other.release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (mFd >= 0) ::close(mFd);
    }
    int get() const { return mFd; }
    int release() { return std::exchange(mFd, -1); }

private:
    int mFd;
};

// The library's notice of a connection it starts or closes (`cls` is the
// worker whose daemon it is): takes the state the worker hands over and
// watches the connection's progress, gives back the limits.
void OnConnection(void* cls, MHD_Connection*, void** context, MHD_ConnectionNotificationCode code);

// True for a connection taken beyond the connection limit, to be answered 503.
bool IsOverLimit(MHD_Connection* c);

// A worker: one thread running one daemon of the library in its own event
// loop, accepting from a listening socket of its own. The workers' sockets
// share the port (SO_REUSEPORT), and the kernel hands each new connection to
// one of them (by the processor that took it in): no worker waits on
// another's lock to accept, as they all would on one shared socket (measured
// as a quarter of the server's time at 256 connections).
//
// A connection stays with its worker until its whole request head has come
// (within the head time from accept, however slowly it trickles in). A plain
// GET of a file is then answered by the worker itself: the headers and a
// small file leave in one write, a larger file in as few sendfile calls as
// the socket takes (the library sends 128 KiB per pass of its loop). Every
// other request is handed to the library, which reads and answers it.
//
// Once the head has come, a connection is idle while its socket passes no
// byte either way: neither one acknowledged by the client nor one received
// from it. That is watched on the socket itself, for the worker's answers and
// the library's alike. What the program hands over says nothing on a slow
// link: a full socket takes more only once a third of it has drained, which
// at a phone's 64 kbit/s can take longer than the time-out while the client
// reads all along.
struct PreviewServer::Worker {
    using Clock = std::chrono::steady_clock;

    explicit Worker(Running& r) : running(r) {}
    ~Worker();

    // Puts the worker's listener, the daemon's own epoll descriptor and the
    // stopper in the worker's loop. False, with errno set, when it cannot.
    bool SetUpLoop(int stopFd);
    // The worker's event loop, run by its thread until the stopper is signalled.
    void Run(int stopFd);

    Running& running;
    MHD_Daemon* daemon = nullptr;
    Socket listener{-1};  // this worker's own, on the server's port
    Socket epoll{::epoll_create1(EPOLL_CLOEXEC)};
    std::thread thread;

    struct Pending {
        uintptr_t state = 0;
        uint64_t serial = 0;
        Clock::time_point headDue;   // the whole head by then
        Clock::time_point activeAt;  // when something last came
        bool answered = false;  // refused with a direct answer; read to its end, then closed
        sockaddr_storage peer {};
        socklen_t peerLength = 0;
    };
    std::unordered_map<int, Pending> pending;

    // A connection whose head has come, watched for progress: the bytes its
    // socket has passed so far, and when that count last moved (as seen at
    // a look, at most a progress check apart).
    struct Transfer {
        uint64_t serial = 0;
        Clock::time_point activeAt;
        uint64_t passed = 0;
    };
    static constexpr std::chrono::seconds kProgressCheck{1};

    // An answer the worker sends itself that did not fit in the socket at
    // once: the bytes of it still in memory, then the rest of the file.
    struct Sending : Transfer {
        uintptr_t state = 0;
        std::string rest;
        int file = -1;  // closed with the connection
        off_t offset = 0;
        off_t end = 0;
    };
    std::unordered_map<int, Sending> sending;
    // The connections the library serves, by socket: it reads and answers
    // them, the worker drops them when idle (the library has no time-out
    // of its own here: it would count only its own writes).
    std::unordered_map<int, Transfer> handed;
    std::vector<char> out;  // the headers and a small file's body; grows, never shrinks
    struct Expiry {
        Clock::time_point at;
        int fd;
        uint64_t serial;
        bool operator>(const Expiry& other) const { return at > other.at; }
    };
    // The earliest first. An entry is looked at when it falls due; one whose
    // connection has gone on, or has been active since, is dropped or put
    // back for later.
    std::vector<Expiry> expiries;
    uint64_t serials = 0;

    // Cleared when the listener is found shut down.
    bool listening = true;
    // Set while accepting rests because descriptors or memory ran out:
    // the listener stays readable then, and waiting on it would spin.
    bool paused = false;
    Clock::time_point resumeAt;

    Clock::time_point Due(const Pending& p) const;
    void Schedule(Clock::time_point at, int fd, uint64_t serial);
    // Starts watching a connection whose head has come.
    void Track(int fd, Transfer& t);
    // Looks at a watched connection's progress; true when it has passed
    // nothing for the connection time-out, else the next look is scheduled.
    bool IsIdle(int fd, Transfer& t, Clock::time_point now);
    // The library's connections, announced by OnConnection.
    void OnHanded(int fd);
    void OnClosed(int fd);
    void Close(int fd, const Pending& p);

    // Takes a fresh connection, or closes it at once when the limits say so.
    void Admit(int s, const sockaddr_storage& peer, socklen_t length);

    // Looks again at a connection that waits for its head. True when the
    // worker is done with it (handed to the library or closed).
    bool Advance(int fd, Pending& p, bool watched);

    // Answers a plain GET whose target is a regular file, from `head` as
    // peeked. False, with nothing taken from the socket, when the target is
    // no such file: the library answers then.
    bool AnswerFile(int fd, const Pending& p, std::string_view head, std::string_view target, bool watched);

    // Sends what is left of an answer. True when the worker is done with
    // the connection (all sent, or the client gone), which is then closed.
    bool Pump(int fd, Sending& s);
    // Closes a connection the worker sends to, and its file; the slot and
    // the request are given back.
    void Close(int fd, Sending& s);

    // Closes the connections whose head did not come in time or that sent
    // nothing for the connection time-out while it came, and those idle
    // since (the library's are shut down, and it closes them).
    void Expire();

    // How long the loop may wait in milliseconds (-1: until something comes):
    // until the library's next time-out, the end of a pause or the first
    // head that falls due, whichever is soonest.
    int WaitTimeout() const;

    // Something came on a connection that waits for its head, or one the
    // worker is sending to can take more.
    void OnConnectionEvent(int fd, uint32_t events);

    // Accepts one connection from the listener, or notes why it cannot.
    void AcceptOne(int listenFd);
};

} // namespace qv
