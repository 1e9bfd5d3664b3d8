#include "preview/preview_server.h"

#include "platform/errors.h"
#include "platform/workspace.h"
#include "preview/request_path.h"

#include <microhttpd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <csignal>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;
using preview::PathOutcome;
using preview::RequestPath;

// Connections open per client address, for the per-address limit. The
// workers share it; entries stay after their count falls to zero, so that
// a steady client costs no allocation, and are pruned when many pile up.
class AddressCounts {
public:
    bool TryAdd(uint32_t address, unsigned limit) {
        std::lock_guard lock(mMutex);
        unsigned& n = mCounts[address];
        if (n >= limit) return false;
        ++n;
        return true;
    }
    void Remove(uint32_t address) {
        std::lock_guard lock(mMutex);
        auto it = mCounts.find(address);
        if (it == mCounts.end() || it->second == 0) return;
        if (--it->second == 0 && mCounts.size() > 4096) mCounts.erase(it);
    }

private:
    std::mutex mMutex;
    std::unordered_map<uint32_t, unsigned> mCounts;
};

struct PreviewServer::Running {
    Running(fs::path root, int rootFd, const PreviewServerOptions& options)
        : workspace(std::move(root)), rootFd(rootFd), options(options) {}
    ~Running() {
        if (busyResponse) MHD_destroy_response(busyResponse);
        if (rootFd >= 0) ::close(rootFd);
    }

    const Workspace workspace;
    const int rootFd;  // the document root, opened once at start
    const PreviewServerOptions options;
    MHD_Response* busyResponse = nullptr;  // one 503 answer, queued again and again
    std::atomic<unsigned> openConnections{0};
    std::atomic<unsigned> activeRequests{0};
    AddressCounts addressCounts;
};

namespace {

constexpr char kFileContentType[] = "text/html;Charset=utf-8";
constexpr char kTextContentType[] = "text/html;charset=GBK";
constexpr char kBusyText[] = "The server is busy. Please try again.";
constexpr char kMalformedText[] = "The requested URL holds a malformed escape.";
constexpr char kFailedText[] = "The requested file cannot be read.";
constexpr char kMethodText[] = "Only GET, POST and HEAD are served.";

std::string ErrnoText(int err) { return std::strerror(err); }

// The decoding is ours (the raw path reaches the handler): keep every byte.
size_t KeepRawUrl(void*, MHD_Connection*, char* s) { return std::strlen(s); }

// What the server knows of a connection, kept in the library's per-socket
// context pointer (no allocation): the client's IPv4 address and flags.
constexpr uintptr_t kCountedForAddress = uintptr_t{1} << 32;
constexpr uintptr_t kOverLimit = uintptr_t{1} << 33;  // answered 503
static_assert(sizeof(uintptr_t) >= 8, "the connection context packs an address and flags");

uint32_t ClientAddress(MHD_Connection* c, bool& isIpv4) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    isIpv4 = info && info->client_addr && info->client_addr->sa_family == AF_INET;
    if (!isIpv4) return 0;
    return reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr.s_addr;
}

// Closes a connection the server will not serve, before it sends anything.
void TurnAway(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) ::shutdown(info->connect_fd, SHUT_RDWR);
}

// The limits hold across all workers: each worker is a daemon of its own,
// so the library's own limits would only count one worker's connections.
void OnConnection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
    auto* r = static_cast<PreviewServer::Running*>(cls);
    const PreviewServerOptions& o = r->options;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        uintptr_t state = 0;
        unsigned open = r->openConnections.fetch_add(1, std::memory_order_relaxed) + 1;
        bool refuse = open > o.connectionLimit + o.overflowAllowance;
        if (!refuse && o.perAddressLimit) {
            bool isIpv4 = false;
            uint32_t address = ClientAddress(c, isIpv4);
            if (isIpv4) {
                if (r->addressCounts.TryAdd(address, o.perAddressLimit)) state = kCountedForAddress | address;
                else refuse = true;
            }
        }
        if (!refuse && open > o.connectionLimit) state |= kOverLimit;
        *context = reinterpret_cast<void*>(state);
        if (refuse) TurnAway(c);
    } else {
        auto state = reinterpret_cast<uintptr_t>(*context);
        if (state & kCountedForAddress) r->addressCounts.Remove(static_cast<uint32_t>(state & 0xFFFFFFFFu));
        r->openConnections.fetch_sub(1, std::memory_order_relaxed);
    }
}

// Most connections beyond the limit are refused here, before the library
// sets them up; OnConnection catches those that race past.
MHD_Result AcceptPolicy(void* cls, const sockaddr*, socklen_t) {
    auto* r = static_cast<PreviewServer::Running*>(cls);
    unsigned hardLimit = r->options.connectionLimit + r->options.overflowAllowance;
    return r->openConnections.load(std::memory_order_relaxed) < hardLimit ? MHD_YES : MHD_NO;
}

bool IsOverLimit(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info && (reinterpret_cast<uintptr_t>(info->socket_context) & kOverLimit);
}

void OnCompleted(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    if (*state == nullptr) return;
    static_cast<PreviewServer::Running*>(cls)->activeRequests.fetch_sub(1, std::memory_order_release);
    *state = nullptr;
}

MHD_Result QueueText(MHD_Connection* c, unsigned status, const char* text, size_t size) {
    MHD_Response* response =
        MHD_create_response_from_buffer(size, const_cast<char*>(text), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kTextContentType);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result result = MHD_queue_response(c, status, response);
    MHD_destroy_response(response);
    return result;
}

template <size_t N>
MHD_Result QueueText(MHD_Connection* c, unsigned status, const char (&text)[N]) {
    return QueueText(c, status, text, N - 1);
}

enum class OpenResult { Opened, Missing, Failed };

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // never block on a FIFO

OpenResult Classify(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return OpenResult::Missing;
    default:
        return OpenResult::Failed;
    }
}

// Opens the workspace file a request names (GBK, "/" or "\" separated):
// the exact name first, relative to the root opened at start; then the
// case-insensitive search of the workspace.
OpenResult OpenWorkspaceFile(const PreviewServer::Running& r, const std::string& fileGbk, int& fd) {
    thread_local std::string relative;
    std::string_view name = fileGbk;
    if (IsAscii(name)) {
        relative.assign(name);
    } else {
        relative = GbkNameToFileSystem(name);
    }
    std::replace(relative.begin(), relative.end(), '\\', '/');
    size_t skip = relative.find_first_not_of('/');
    const char* rel = skip == std::string::npos ? "." : relative.c_str() + skip;

    fd = ::openat(r.rootFd, rel, kOpenFlags);
    if (fd >= 0) return OpenResult::Opened;
    OpenResult why = Classify(errno);
    if (why != OpenResult::Missing) return why;

    auto found = r.workspace.FindGbk(fileGbk);
    if (!found) return OpenResult::Missing;
    fd = ::open(found->c_str(), kOpenFlags);
    if (fd >= 0) return OpenResult::Opened;
    return Classify(errno);
}

MHD_Result Answer(PreviewServer::Running& r, MHD_Connection* c, const char* url, const char* method) {
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0 &&
        std::strcmp(method, MHD_HTTP_METHOD_POST) != 0)
        return QueueText(c, MHD_HTTP_NOT_IMPLEMENTED, kMethodText);

    if (IsOverLimit(c))
        return MHD_queue_response(c, MHD_HTTP_SERVICE_UNAVAILABLE, r.busyResponse);

    thread_local RequestPath path;
    preview::ResolveRequestPath(url, path);
    if (path.outcome == PathOutcome::Malformed) return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kMalformedText);

    if (path.outcome == PathOutcome::Lookup) {
        int fd = -1;
        switch (OpenWorkspaceFile(r, path.file, fd)) {
        case OpenResult::Failed:
            return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kFailedText);
        case OpenResult::Missing:
            break;
        case OpenResult::Opened: {
            struct stat st {};
            if (::fstat(fd, &st) != 0) {
                ::close(fd);
                return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kFailedText);
            }
            if (!S_ISREG(st.st_mode)) {  // a folder (or device, FIFO) is not a file
                ::close(fd);
                break;
            }
            // The response owns the descriptor and the library sends it with
            // sendfile. The file is never written in place (saves rename a
            // new file over it), so the open descriptor keeps one whole version.
            MHD_Response* response = MHD_create_response_from_fd(static_cast<uint64_t>(st.st_size), fd);
            if (!response) {
                ::close(fd);
                return MHD_NO;
            }
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kFileContentType);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
            MHD_Result result = MHD_queue_response(c, MHD_HTTP_OK, response);
            MHD_destroy_response(response);
            return result;
        }
        }
    }
    std::string text = preview::NotFoundText(path.decoded);
    return QueueText(c, MHD_HTTP_NOT_FOUND, text.data(), text.size());
}

bool ExpectsBody(MHD_Connection* c) {
    if (MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING)) return true;
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return length && std::strcmp(length, "0") != 0;
}

// The request's state pointer counts the body bytes read so far, plus one,
// so that a request needs no allocation of its own.
MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char*, size_t* uploadSize, void** state) {
    auto& r = *static_cast<PreviewServer::Running*>(cls);
    if (*state == nullptr) {
        r.activeRequests.fetch_add(1, std::memory_order_relaxed);
        *state = reinterpret_cast<void*>(uintptr_t{1});
        if (ExpectsBody(c)) return MHD_YES;
        return Answer(r, c, url, method);
    }
    if (*uploadSize != 0) {
        // A body is read and ignored; beyond the cap the connection is dropped.
        uintptr_t read = reinterpret_cast<uintptr_t>(*state) - 1 + *uploadSize;
        if (read > r.options.maxBodyBytes) return MHD_NO;
        *state = reinterpret_cast<void*>(read + 1);
        *uploadSize = 0;
        return MHD_YES;
    }
    return Answer(r, c, url, method);
}

class Socket {
public:
    explicit Socket(int fd) : mFd(fd) {}
    Socket(Socket&& other) noexcept : mFd(other.release()) {}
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

unsigned WorkerThreads(unsigned requested) {
    if (requested) return requested;
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, 16u);
}

} // namespace

PreviewServer::PreviewServer(fs::path documentRoot, uint16_t port, PreviewServerOptions options)
    : mDocumentRoot(std::move(documentRoot)), mPort(port), mOptions(std::move(options)) {}

void PreviewServer::SetDocumentRoot(fs::path documentRoot) { mDocumentRoot = std::move(documentRoot); }

std::string PreviewServer::BoundAddress() const { return mBoundAddress; }

unsigned PreviewServer::OpenConnections() const {
    return mRunning ? mRunning->openConnections.load(std::memory_order_relaxed) : 0;
}

namespace {

sockaddr_in ListenAddress(const std::string& address, uint16_t port) {
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1)
        throw ESocketError("Not an IPv4 address to listen on: " + address);
    return addr;
}

[[noreturn]] void ThrowBindFailure(int err, uint16_t port, const std::string& where) {
    if (err == EADDRINUSE)
        throw ESocketError("Port " + std::to_string(port) + " is already in use; the preview server cannot listen on " +
                           where + ".");
    throw ESocketError("Cannot listen on " + where + ": " + ErrnoText(err));
}

// The one listening socket all workers accept from.
int Listen(sockaddr_in addr, unsigned backlog, const std::string& where) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.get() < 0) throw ESocketError("Cannot create a socket: " + ErrnoText(errno));
    int on = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        ThrowBindFailure(errno, ntohs(addr.sin_port), where);
    if (::listen(s.get(), static_cast<int>(backlog)) != 0)
        throw ESocketError("Cannot listen on " + where + ": " + ErrnoText(errno));
    return s.release();
}

bool Watch(int epollFd, int fd, uint32_t events) {
    epoll_event event {};
    event.events = events;
    event.data.fd = fd;
    return ::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) == 0;
}

constexpr uint32_t kListenerEvents = EPOLLIN | EPOLLEXCLUSIVE;

// Wakes every worker waiting on the descriptor (an eventfd), for good.
void Signal(int eventFd) {
    uint64_t one = 1;
    (void)!::write(eventFd, &one, sizeof one);
}

} // namespace

// A worker: one thread running one daemon of the library in its own event
// loop. All workers wait on the shared listening socket with EPOLLEXCLUSIVE,
// so the kernel hands a new connection to one idle worker (a busy worker is
// never picked while another waits), and each worker takes one connection
// per wake-up so that a burst spreads over the idle workers.
struct PreviewServer::Worker {
    MHD_Daemon* daemon = nullptr;
    Socket epoll{::epoll_create1(EPOLL_CLOEXEC)};
    std::thread thread;

    ~Worker() {
        if (thread.joinable()) thread.join();
        if (daemon) MHD_stop_daemon(daemon);  // closes the connections still open
    }

    void Run(Running& r, int listenFd, int stopFd) {
        // The library is told that the application handles SIGPIPE (so that
        // it uses sendfile); a peer gone mid-send must not end the editor.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        using Clock = std::chrono::steady_clock;
        const unsigned hardLimit = r.options.connectionLimit + r.options.overflowAllowance;
        bool listening = true;
        // Set while accepting rests because descriptors or memory ran out:
        // the listener stays readable then, and waiting on it would spin.
        bool paused = false;
        Clock::time_point resumeAt;
        epoll_event events[4];
        for (;;) {
            int timeout = -1;
            MHD_UNSIGNED_LONG_LONG ms = 0;
            if (MHD_get_timeout(daemon, &ms) == MHD_YES)
                timeout = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(ms, 60'000));
            if (paused) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(resumeAt - Clock::now()).count();
                const int rest = static_cast<int>(std::max<decltype(left)>(left, 0));
                timeout = timeout < 0 ? rest : std::min(timeout, rest);
            }
            int n = ::epoll_wait(epoll.get(), events, 4, timeout);
            if (n < 0 && errno != EINTR) break;
            if (paused && Clock::now() >= resumeAt) {
                paused = false;
                Watch(epoll.get(), listenFd, kListenerEvents);
            }
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == stopFd) return;
                if (fd != listenFd || !listening) continue;
                sockaddr_storage peer {};
                socklen_t length = sizeof peer;
                int s = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (s >= 0) {
                    // Beyond the hard limit a connection is closed at once.
                    if (r.openConnections.load(std::memory_order_relaxed) >= hardLimit) ::close(s);
                    else MHD_add_connection(daemon, s, reinterpret_cast<sockaddr*>(&peer), length);  // closes s on failure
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
            MHD_run(daemon);
        }
    }
};

void PreviewServer::Start() {
    if (IsRunning()) return;

    int rootFd = ::open(mDocumentRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        throw EFOpenError("Cannot open the folder to serve, " + mDocumentRoot.string() + ": " + ErrnoText(errno));
    auto running = std::make_unique<Running>(mDocumentRoot, rootFd, mOptions);

    running->busyResponse = MHD_create_response_from_buffer(sizeof kBusyText - 1, const_cast<char*>(kBusyText),
                                                            MHD_RESPMEM_PERSISTENT);
    if (!running->busyResponse) throw ESocketError("Cannot prepare the server's answers.");
    MHD_add_response_header(running->busyResponse, MHD_HTTP_HEADER_CONTENT_TYPE, kTextContentType);
    MHD_add_response_header(running->busyResponse, MHD_HTTP_HEADER_CONNECTION, "close");

    const std::string where = mOptions.bindAddress + ":" + std::to_string(mPort);
    sockaddr_in addr = ListenAddress(mOptions.bindAddress, mPort);
    Socket listener(Listen(addr, mOptions.listenBacklog, where));
    socklen_t length = sizeof addr;
    ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &length);
    Socket stopper(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (stopper.get() < 0) throw ESocketError("Cannot set up the preview server's event loop: " + ErrnoText(errno));

    // The workers' daemons have no listening socket of their own and no
    // thread of their own: each is run by its worker's loop. No Date header:
    // measured a few per cent faster, and neither browsers nor the menu
    // device need it.
    const unsigned flags = MHD_USE_EPOLL | MHD_USE_TURBO | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    const unsigned hardLimit = mOptions.connectionLimit + mOptions.overflowAllowance;
    std::vector<std::unique_ptr<Worker>> workers;
    auto stopAll = [&] {
        Signal(stopper.get());
        workers.clear();
    };
    try {
        for (unsigned i = 0, n = WorkerThreads(mOptions.threads); i < n; ++i) {
            auto worker = std::make_unique<Worker>();
            worker->daemon = MHD_start_daemon(
                flags, 0, &AcceptPolicy, running.get(), &OnRequest, running.get(),
                MHD_OPTION_CONNECTION_LIMIT, hardLimit,
                MHD_OPTION_CONNECTION_TIMEOUT, mOptions.connectionTimeoutSeconds,
                MHD_OPTION_CONNECTION_MEMORY_LIMIT, mOptions.requestMemoryLimit,
                MHD_OPTION_UNESCAPE_CALLBACK, &KeepRawUrl, nullptr,
                MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, running.get(),
                MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, running.get(),
                MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1,
                MHD_OPTION_END);
            if (!worker->daemon) throw ESocketError("The preview server could not start on " + where + ".");
            const int loop = worker->epoll.get();
            if (loop < 0 || !Watch(loop, listener.get(), kListenerEvents) ||
                !Watch(loop, MHD_get_daemon_info(worker->daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd, EPOLLIN) ||
                !Watch(loop, stopper.get(), EPOLLIN))
                throw ESocketError("Cannot set up the preview server's event loop: " + ErrnoText(errno));
            Worker* w = worker.get();
            Running* r = running.get();
            const int listenFd = listener.get(), stopFd = stopper.get();
            // Born with SIGPIPE blocked (a new thread inherits the mask), so
            // that no signal reaches it before Run blocks it for itself.
            sigset_t pipe, former;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipe, &former);
            try {
                worker->thread = std::thread([w, r, listenFd, stopFd] { w->Run(*r, listenFd, stopFd); });
            } catch (...) {
                pthread_sigmask(SIG_SETMASK, &former, nullptr);
                throw;
            }
            pthread_sigmask(SIG_SETMASK, &former, nullptr);
            workers.push_back(std::move(worker));
        }
    } catch (...) {
        stopAll();
        throw;
    }

    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    mWorkers = std::move(workers);
    mRunning = std::move(running);
    mListener = listener.release();
    mStopper = stopper.release();
    mBoundAddress = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
    mBoundPort = ntohs(addr.sin_port);
}

void PreviewServer::Stop() {
    if (!IsRunning()) return;
    // Stop accepting first (new connections are refused from here on), then
    // give requests in flight a moment to finish.
    ::shutdown(mListener, SHUT_RDWR);
    const auto deadline = std::chrono::steady_clock::now() + mOptions.stopGrace;
    while (mRunning->activeRequests.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Signal(mStopper);
    mWorkers.clear();  // joins each worker, then closes its connections
    ::close(mListener);
    ::close(mStopper);
    mListener = mStopper = -1;
    mRunning.reset();
    mBoundAddress.clear();
    mBoundPort = 0;
}

PreviewServer::~PreviewServer() { Stop(); }

void RaiseDescriptorLimit() {
    rlimit lim {};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
        lim.rlim_cur = lim.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
}

} // namespace qv
