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

PreviewServer::~PreviewServer() { Stop(); }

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

// The port as a whole: a plain bind (no port sharing) fails when anything,
// including another server sharing the port among its workers, holds it.
uint16_t ClaimPort(sockaddr_in addr, const std::string& where) {
    Socket probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (probe.get() < 0) throw ESocketError("Cannot create a socket: " + ErrnoText(errno));
    int on = 1;
    ::setsockopt(probe.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        ThrowBindFailure(errno, ntohs(addr.sin_port), where);
    socklen_t length = sizeof addr;
    ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&addr), &length);
    return ntohs(addr.sin_port);
}

// One listening socket per worker on the same port: the kernel spreads new
// connections among them, so each wakes one worker only.
int ListenShared(sockaddr_in addr, unsigned backlog, const std::string& where) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.get() < 0) throw ESocketError("Cannot create a socket: " + ErrnoText(errno));
    int on = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        ThrowBindFailure(errno, ntohs(addr.sin_port), where);
    if (::listen(s.get(), static_cast<int>(backlog)) != 0)
        throw ESocketError("Cannot listen on " + where + ": " + ErrnoText(errno));
    return s.release();
}

} // namespace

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
    const uint16_t port = ClaimPort(addr, where);
    addr.sin_port = htons(port);

    // Each worker is a daemon with one thread and its own epoll set (thread
    // per connection caps near 25k new connections/s). No Date header:
    // measured a few per cent faster, and neither browsers nor the menu
    // device need it.
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ITC | MHD_USE_TURBO |
                           MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    const unsigned hardLimit = mOptions.connectionLimit + mOptions.overflowAllowance;
    std::vector<MHD_Daemon*> daemons;
    auto stopAll = [&daemons] {
        for (MHD_Daemon* d : daemons) MHD_stop_daemon(d);
    };
    try {
        for (unsigned i = 0, n = WorkerThreads(mOptions.threads); i < n; ++i) {
            Socket listener(ListenShared(addr, mOptions.listenBacklog, where));
            struct stat listenerStat {};
            ::fstat(listener.get(), &listenerStat);
            MHD_Daemon* daemon = MHD_start_daemon(
                flags, port, &AcceptPolicy, running.get(), &OnRequest, running.get(),
                MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listener.get()),
                MHD_OPTION_CONNECTION_LIMIT, hardLimit,
                MHD_OPTION_CONNECTION_TIMEOUT, mOptions.connectionTimeoutSeconds,
                MHD_OPTION_CONNECTION_MEMORY_LIMIT, mOptions.requestMemoryLimit,
                MHD_OPTION_UNESCAPE_CALLBACK, &KeepRawUrl, nullptr,
                MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, running.get(),
                MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, running.get(),
                MHD_OPTION_END);
            if (!daemon) {
                // The library may or may not have closed the socket it was
                // given: close it only if the descriptor still is that socket.
                struct stat now {};
                if (::fstat(listener.get(), &now) != 0 || now.st_ino != listenerStat.st_ino ||
                    now.st_dev != listenerStat.st_dev)
                    listener.release();
                throw ESocketError("The preview server could not start on " + where + ".");
            }
            listener.release();  // the daemon owns it now
            daemons.push_back(daemon);
        }
    } catch (...) {
        stopAll();
        throw;
    }

    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    mDaemons = std::move(daemons);
    mRunning = std::move(running);
    mBoundAddress = std::string(text) + ":" + std::to_string(port);
    mBoundPort = port;
}

void PreviewServer::Stop() {
    if (!IsRunning()) return;
    // Stop accepting first, then give requests in flight a moment to finish.
    // A quiesced worker may still be taking its listening socket out of its
    // event set on its own thread: the socket is closed only once the worker
    // has stopped, or the library finds it gone and aborts the process.
    std::vector<Socket> listeners;
    listeners.reserve(mDaemons.size());
    for (MHD_Daemon* d : mDaemons) {
        MHD_socket listener = MHD_quiesce_daemon(d);
        if (listener != MHD_INVALID_SOCKET) listeners.emplace_back(listener);
    }
    const auto deadline = std::chrono::steady_clock::now() + mOptions.stopGrace;
    while (mRunning->activeRequests.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (MHD_Daemon* d : mDaemons) MHD_stop_daemon(d);
    listeners.clear();
    mDaemons.clear();
    mRunning.reset();
    mBoundAddress.clear();
    mBoundPort = 0;
}

} // namespace qv
