#include "preview/preview_server.h"

#include "platform/errors.h"
#include "preview/answer_texts.h"
#include "preview/preview_running.h"
#include "preview/preview_worker.h"
#include "preview/request_path.h"
#include "preview/served_files.h"

#include <microhttpd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <strings.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <csignal>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

namespace qv {

namespace fs = std::filesystem;
using preview::RequestPath;

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// The decoding is ours (the raw path reaches the handler): keep every byte.
size_t KeepRawUrl(void*, MHD_Connection*, char* s) { return std::strlen(s); }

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

// A small file is read once from the opened descriptor and handed to the
// library as memory, which it sends together with the headers in one write.
// The descriptor keeps the version that was opened, as with sendfile.
MHD_Response* InlineFileResponse(int fd, size_t size) {
    char* body = static_cast<char*>(std::malloc(size ? size : 1));
    if (!body) return nullptr;
    MHD_Response* response =
        ReadWholeFile(fd, body, size) ? MHD_create_response_from_buffer_with_free_callback(size, body, &std::free)
                                      : nullptr;
    if (!response) std::free(body);
    return response;
}

MHD_Result Answer(PreviewServer::Running& r, MHD_Connection* c, const char* url, const char* method) {
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0 &&
        std::strcmp(method, MHD_HTTP_METHOD_POST) != 0)
        return QueueText(c, MHD_HTTP_NOT_IMPLEMENTED, kMethodText);

    if (IsOverLimit(c))
        return MHD_queue_response(c, MHD_HTTP_SERVICE_UNAVAILABLE, r.busyResponse);

    thread_local RequestPath path;
    int fd = -1;
    uint64_t size = 0;
    switch (FindServedFile(r.rootFd, r.listings, url, path, fd, size)) {
    case ServedFile::Malformed:
        return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kMalformedText);
    case ServedFile::Failed:
        return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kFailedText);
    case ServedFile::Missing: {
        std::string text = preview::NotFoundText(path.decoded);
        return QueueText(c, MHD_HTTP_NOT_FOUND, text.data(), text.size());
    }
    case ServedFile::Regular:
        break;
    }
    MHD_Response* response = nullptr;
    if (size <= r.options.inlineFileBytes) {
        response = InlineFileResponse(fd, static_cast<size_t>(size));
        ::close(fd);
        if (!response) return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kFailedText);
    } else {
        // The response owns the descriptor and the library sends it with
        // sendfile. The file is never written in place (saves rename a new
        // file over it), so the open descriptor keeps one whole version.
        response = MHD_create_response_from_fd(size, fd);
        if (!response) {
            ::close(fd);
            return MHD_NO;
        }
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kFileContentType);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result result = MHD_queue_response(c, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return result;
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

// A socket bound to the address. With `sharePort` it joins the other
// sockets of the port that have it set.
Socket Bind(sockaddr_in addr, const std::string& where, bool sharePort) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (s.get() < 0) throw ESocketError("Cannot create a socket: " + ErrnoText(errno));
    int on = 1;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (sharePort) ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        ThrowBindFailure(errno, ntohs(addr.sin_port), where);
    return s;
}

// A worker's listening socket, sharing the port with the other workers'.
Socket Listen(sockaddr_in addr, unsigned backlog, const std::string& where) {
    Socket s = Bind(addr, where, true);
    // A connection is accepted once its first bytes have come (or after a
    // second without any), so a worker nearly always finds the request
    // already there and answers it at once instead of watching the socket.
    int defer = 1;
    ::setsockopt(s.get(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer, sizeof defer);
    if (::listen(s.get(), static_cast<int>(backlog)) != 0)
        throw ESocketError("Cannot listen on " + where + ": " + ErrnoText(errno));
    return s;
}

// True when the system's table of IPv4 sockets shows a listening socket
// other than `ours` that takes connections for `addr` (its address or any, on
// its port). Sockets are told apart by inode: the table, read while it
// changes, may show a line twice or miss one, but never shows a socket that
// is not there. False when the table cannot be read.
bool ForeignListener(const sockaddr_in& addr, const std::vector<Socket>& ours) {
    std::vector<unsigned long> inodes;
    for (const Socket& s : ours) {
        struct stat st {};
        if (::fstat(s.get(), &st) == 0) inodes.push_back(st.st_ino);
    }
    FILE* f = std::fopen("/proc/net/tcp", "re");
    if (!f) return false;
    bool foreign = false;
    char line[512];
    while (!foreign && std::fgets(line, sizeof line, f)) {
        // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...":
        // the local address (as stored) and port in hexadecimal, the state, the inode.
        unsigned long address = 0, port = 0, inode = 0;
        unsigned state = 0;
        if (std::sscanf(line, "%*s %lx:%lx %*s %x %*s %*s %*s %*s %*s %lu", &address, &port, &state, &inode) != 4)
            continue;
        constexpr unsigned kListening = 0x0A;
        if (state != kListening || port != ntohs(addr.sin_port)) continue;
        if (address != addr.sin_addr.s_addr && address != INADDR_ANY && addr.sin_addr.s_addr != INADDR_ANY) continue;
        foreign = std::find(inodes.begin(), inodes.end(), inode) == inodes.end();
    }
    std::fclose(f);
    return foreign;
}

// One listening socket per worker, all on the port. Sockets that share a
// port would let another program of the same user (a second editor) join
// them unnoticed, so a port of our choosing is first tried alone (taken: the
// port is in use), and once the workers listen, the system's table must show
// no other listening socket on it. A port the system picks (0) is one no
// other socket holds.
std::vector<Socket> ListenForWorkers(sockaddr_in& addr, unsigned workers, unsigned backlog,
                                     const std::string& where) {
    const bool chosen = addr.sin_port != 0;
    if (chosen) Bind(addr, where, false);  // closed again at once
    std::vector<Socket> listeners;
    for (unsigned i = 0; i < workers; ++i) {
        listeners.push_back(Listen(addr, backlog, where));
        if (i == 0 && !chosen) {  // the others take the port the first was given
            socklen_t length = sizeof addr;
            ::getsockname(listeners[0].get(), reinterpret_cast<sockaddr*>(&addr), &length);
        }
    }
    // Each connection goes to the worker numbered after the processor that
    // took it in (the one that, over loopback, runs the client), so that a
    // client keeps meeting the same warm worker instead of a random one
    // (measured faster at one connection and at 256). Where the program
    // cannot be set, the kernel picks by the connection's hash.
    sock_filter steer[] = {
        {BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_CPU)},
        {BPF_ALU | BPF_MOD | BPF_K, 0, 0, workers},
        {BPF_RET | BPF_A, 0, 0, 0},
    };
    sock_fprog program{static_cast<unsigned short>(std::size(steer)), steer};
    ::setsockopt(listeners[0].get(), SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program);
    if (chosen && ForeignListener(addr, listeners)) ThrowBindFailure(EADDRINUSE, ntohs(addr.sin_port), where);
    return listeners;
}

// Wakes every worker waiting on the descriptor (an eventfd), for good.
void Signal(int eventFd) {
    uint64_t one = 1;
    (void)!::write(eventFd, &one, sizeof one);
}

// Blocks SIGPIPE in the calling thread for its lifetime, so that threads it
// creates start with it blocked: a signal can never reach one of them in the
// moment between its start and its own first line.
class SigpipeBlocked {
public:
    SigpipeBlocked() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &mSaved);
    }
    ~SigpipeBlocked() { pthread_sigmask(SIG_SETMASK, &mSaved, nullptr); }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

private:
    sigset_t mSaved;
};

// The state the serving threads share, on the folder to serve: opened once,
// and tried beneath itself, the way every file in it is opened.
std::unique_ptr<PreviewServer::Running> OpenServedFolder(const fs::path& documentRoot,
                                                         const PreviewServerOptions& options) {
    int rootFd = ::open(documentRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        throw EFOpenError("Cannot open the folder to serve, " + documentRoot.string() + ": " + ErrnoText(errno));
    auto running = std::make_unique<PreviewServer::Running>(rootFd, options);
    {
        const int probe = OpenBeneath(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe < 0)
            throw EFOpenError("Cannot open the folder to serve beneath itself, " + documentRoot.string() + ": " +
                              ErrnoText(errno));
        ::close(probe);
    }
    return running;
}

// The one 503 answer, queued again and again.
MHD_Response* MakeBusyResponse() {
    MHD_Response* busy = MHD_create_response_from_buffer(sizeof kBusyText - 1, const_cast<char*>(kBusyText),
                                                         MHD_RESPMEM_PERSISTENT);
    if (!busy) throw ESocketError("Cannot prepare the server's answers.");
    MHD_add_response_header(busy, MHD_HTTP_HEADER_CONTENT_TYPE, kTextContentType);
    MHD_add_response_header(busy, MHD_HTTP_HEADER_CONNECTION, "close");
    return busy;
}

// Starts the daemon of one worker.
// The workers' daemons have no listening socket of their own and no
// thread of their own: each is run by its worker's loop, which also drops
// their idle connections (the library's own time-out counts only its
// writes, and cuts a client that reads slowly). No Date header: measured a
// few per cent faster, and neither browsers nor the menu device need it.
MHD_Daemon* StartDaemon(PreviewServer::Worker& worker) {
    PreviewServer::Running& running = worker.running;
    const PreviewServerOptions& o = running.options;
    const unsigned flags = MHD_USE_EPOLL | MHD_USE_TURBO | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    const unsigned hardLimit = o.connectionLimit + o.overflowAllowance;
    return MHD_start_daemon(
        flags, 0, nullptr, nullptr, &OnRequest, &running,
        MHD_OPTION_CONNECTION_LIMIT, hardLimit,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, o.requestMemoryLimit,
        MHD_OPTION_UNESCAPE_CALLBACK, &KeepRawUrl, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, &running,
        MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, &worker,
        MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1,
        MHD_OPTION_END);
}

} // namespace

void PreviewServer::Start() {
    if (IsRunning()) return;

    auto running = OpenServedFolder(mDocumentRoot, mOptions);
    running->busyResponse = MakeBusyResponse();

    const std::string where = mOptions.bindAddress + ":" + std::to_string(mPort);
    sockaddr_in addr = ListenAddress(mOptions.bindAddress, mPort);
    const unsigned threads = WorkerThreads(mOptions.threads);
    std::vector<Socket> listeners = ListenForWorkers(addr, threads, mOptions.listenBacklog, where);
    Socket stopper(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (stopper.get() < 0) throw ESocketError("Cannot set up the preview server's event loop: " + ErrnoText(errno));

    std::vector<std::unique_ptr<Worker>> workers;
    auto stopAll = [&] {
        Signal(stopper.get());
        workers.clear();
    };
    try {
        const SigpipeBlocked blocked;  // inherited by every serving thread from its first instruction
        for (unsigned i = 0; i < threads; ++i) {
            auto worker = std::make_unique<Worker>(*running);
            worker->listener = std::move(listeners[i]);
            worker->daemon = StartDaemon(*worker);
            if (!worker->daemon) throw ESocketError("The preview server could not start on " + where + ".");
            if (!worker->SetUpLoop(stopper.get()))
                throw ESocketError("Cannot set up the preview server's event loop: " + ErrnoText(errno));
            Worker* w = worker.get();
            const int stopFd = stopper.get();
            worker->thread = std::thread([w, stopFd] { w->Run(stopFd); });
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
    mStopper = stopper.release();
    mBoundAddress = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
    mBoundPort = ntohs(addr.sin_port);
}

void PreviewServer::Stop() {
    if (!IsRunning()) return;
    // Stop accepting first (new connections are refused from here on), then
    // give requests in flight a moment to finish.
    for (const auto& worker : mWorkers) ::shutdown(worker->listener.get(), SHUT_RDWR);
    const auto deadline = std::chrono::steady_clock::now() + mOptions.stopGrace;
    while (mRunning->activeRequests.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Signal(mStopper);
    mWorkers.clear();  // joins each worker, then closes its connections and its listener
    ::close(mStopper);
    mStopper = -1;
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
