#include "preview/preview_server.h"

#include "platform/errors.h"
#include "platform/workspace.h"
#include "preview/request_path.h"

#include <microhttpd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <linux/openat2.h>
#include <shared_mutex>
#include <strings.h>
#include <sys/syscall.h>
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

// The names in one folder, for matching a request without regard to ASCII
// case. Valid while the folder's identity and change times are those seen
// before it was listed.
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};
    timespec changed {};
    // Taken at least a second after the last change: a listing taken sooner
    // could miss an entry made within the same clock tick as that change,
    // which leaves the times as they were.
    bool settled = false;
    // Lower-case name -> the names that fold to it, in listing order.
    std::unordered_map<std::string, std::vector<std::string>> names;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// One listing per folder, shared by the workers, so that a request in
// another letter case (or a miss) costs a hash lookup per path part instead
// of reading the whole folder. A folder whose times changed is listed again.
class ListingCache {
public:
    std::shared_ptr<const FolderListing> Get(int folderFd) {
        struct stat st {};
        if (::fstat(folderFd, &st) != 0) return nullptr;
        const Key key{st.st_dev, st.st_ino};
        {
            std::shared_lock lock(mMutex);
            auto it = mListings.find(key);
            if (it != mListings.end() && it->second->settled && SameTime(it->second->modified, st.st_mtim) &&
                SameTime(it->second->changed, st.st_ctim))
                return it->second;
        }
        auto listing = List(folderFd, st);
        if (!listing) return nullptr;
        std::unique_lock lock(mMutex);
        if (mListings.size() >= kMaxFolders) mListings.clear();
        mListings[key] = listing;
        return listing;
    }

private:
    static constexpr size_t kMaxFolders = 1024;
    struct Key {
        dev_t device;
        ino_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const { return std::hash<uint64_t>()(k.inode * 31 + k.device); }
    };

    static std::shared_ptr<const FolderListing> List(int folderFd, const struct stat& st) {
        int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return nullptr;
        }
        auto listing = std::make_shared<FolderListing>();
        listing->device = st.st_dev;
        listing->inode = st.st_ino;
        listing->modified = st.st_mtim;
        listing->changed = st.st_ctim;
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        listing->settled = now.tv_sec - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) >= 2;
        std::string lower;
        while (dirent* entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            lower.assign(name);
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
            listing->names[lower].emplace_back(name);
        }
        ::closedir(dir);
        return listing;
    }

    std::shared_mutex mMutex;
    std::unordered_map<Key, std::shared_ptr<const FolderListing>, KeyHash> mListings;
};

struct PreviewServer::Running {
    Running(int rootFd, const PreviewServerOptions& options) : rootFd(rootFd), options(options) {}
    ~Running() {
        if (busyResponse) MHD_destroy_response(busyResponse);
        if (rootFd >= 0) ::close(rootFd);
    }

    const int rootFd;  // the document root, opened once at start
    const PreviewServerOptions options;
    MHD_Response* busyResponse = nullptr;  // one 503 answer, queued again and again
    std::atomic<unsigned> openConnections{0};
    std::atomic<unsigned> activeRequests{0};
    AddressCounts addressCounts;
    ListingCache listings;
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
    case EXDEV:  // the path, or a link on it, leads out of the document root
        return OpenResult::Missing;
    default:
        return OpenResult::Failed;
    }
}

// Opens `relative` below the root folder: every step of the path, symbolic
// links included, must stay beneath it. A link that stays inside works.
int OpenBeneath(int rootFd, const char* relative, int flags) {
    open_how how {};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0;; ++attempt) {
        long fd = ::syscall(SYS_openat2, rootFd, relative, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // EAGAIN: a rename somewhere in the tree raced with the lookup.
        if ((errno != EAGAIN && errno != EINTR) || attempt >= 16) return -1;
    }
}

// The case-insensitive search, one path part at a time: each part is
// matched in its folder's listing (the exact name first, then without regard
// to ASCII case), and each folder on the way is opened under the same rule
// as the file, so no link leads out.
OpenResult OpenFolded(PreviewServer::Running& r, std::string_view relative, int& fd) {
    thread_local std::vector<std::string_view> parts;
    thread_local std::string actual, lower;
    parts.clear();
    for (size_t start = 0; start <= relative.size();) {
        size_t end = std::min(relative.find('/', start), relative.size());
        std::string_view part = relative.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) return OpenResult::Missing;
    actual.clear();
    int folder = r.rootFd;
    for (size_t i = 0; i < parts.size(); ++i) {
        auto listing = r.listings.Get(folder);
        if (folder != r.rootFd) ::close(folder);
        if (!listing) return OpenResult::Missing;
        lower.assign(parts[i]);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        auto it = listing->names.find(lower);
        if (it == listing->names.end()) return OpenResult::Missing;
        const std::string* chosen = &it->second.front();
        for (const std::string& name : it->second)
            if (name == parts[i]) chosen = &name;
        if (!actual.empty()) actual += '/';
        actual += *chosen;
        if (i + 1 < parts.size()) {
            folder = OpenBeneath(r.rootFd, actual.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) return Classify(errno);
        }
    }
    fd = OpenBeneath(r.rootFd, actual.c_str(), kOpenFlags);
    return fd >= 0 ? OpenResult::Opened : Classify(errno);
}

// Opens the workspace file a request names (GBK, "/" or "\" separated):
// the exact name first, then the case-insensitive search.
OpenResult OpenWorkspaceFile(PreviewServer::Running& r, const std::string& fileGbk, int& fd) {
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

    fd = OpenBeneath(r.rootFd, rel, kOpenFlags);
    if (fd >= 0) return OpenResult::Opened;
    OpenResult why = Classify(errno);
    if (why != OpenResult::Missing) return why;
    return OpenFolded(r, rel, fd);
}

// An absolute-form target ("http://host:port/path", which HTTP/1.1 servers
// must accept) names its path; any other target is the path itself.
const char* OriginPath(const char* url) {
    const char* rest = nullptr;
    if (::strncasecmp(url, "http://", 7) == 0) rest = url + 7;
    else if (::strncasecmp(url, "https://", 8) == 0) rest = url + 8;
    else return url;
    const char* slash = std::strchr(rest, '/');
    return slash ? slash : "/";
}

// A small file is read once from the opened descriptor and handed to the
// library as memory, which it sends together with the headers in one write.
// The descriptor keeps the version that was opened, as with sendfile.
MHD_Response* InlineFileResponse(int fd, size_t size) {
    char* body = static_cast<char*>(std::malloc(size ? size : 1));
    if (!body) return nullptr;
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, body + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    MHD_Response* response =
        got == size ? MHD_create_response_from_buffer_with_free_callback(size, body, &std::free) : nullptr;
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
    preview::ResolveRequestPath(OriginPath(url), path);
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
            const auto size = static_cast<uint64_t>(st.st_size);
            MHD_Response* response = nullptr;
            if (size <= r.options.inlineFileBytes) {
                response = InlineFileResponse(fd, static_cast<size_t>(size));
                ::close(fd);
                if (!response) return QueueText(c, MHD_HTTP_INTERNAL_SERVER_ERROR, kFailedText);
            } else {
                // The response owns the descriptor and the library sends it
                // with sendfile. The file is never written in place (saves
                // rename a new file over it), so the open descriptor keeps
                // one whole version.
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

using Clock = std::chrono::steady_clock;

// What a worker makes of the request head that has arrived so far, seen
// with MSG_PEEK so that the library still reads it all from the socket.
enum class HeadCheck { Incomplete, Whole, Closed, BadLength, BadCoding };

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The framing headers of a whole head: Content-Length must be digits and
// the same each time it is given; the only transfer coding is chunked.
// Anything else about the head is the library's to judge.
HeadCheck CheckFraming(std::string_view head) {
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
    return HeadCheck::Whole;
}

HeadCheck PeekHead(int fd, size_t limit) {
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
    return CheckFraming(seen.substr(0, end + 1));
}

constexpr char kBadLengthText[] = "The request's Content-Length is malformed.";
constexpr char kBadCodingText[] = "Only the chunked transfer coding is accepted.";

// The one answer to a request the server refuses before the library reads it.
void AnswerDirectly(int fd, HeadCheck why) {
    const bool length = why == HeadCheck::BadLength;
    std::string_view text = length ? std::string_view(kBadLengthText) : std::string_view(kBadCodingText);
    std::string reply = length ? "HTTP/1.1 400 Bad Request\r\n" : "HTTP/1.1 501 Not Implemented\r\n";
    reply += "Connection: close\r\nContent-Type: ";
    reply += kTextContentType;
    reply += "\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n";
    reply += text;
    (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
}

} // namespace

// A worker: one thread running one daemon of the library in its own event
// loop. All workers wait on the shared listening socket with EPOLLEXCLUSIVE,
// so the kernel hands a new connection to one idle worker (a busy worker is
// never picked while another waits), and each worker takes one connection
// per wake-up so that a burst spreads over the idle workers.
//
// A connection stays with its worker until its whole request head has come
// (within the head time from accept, however slowly it trickles in); only
// then is it handed to the library, which reads and answers it.
struct PreviewServer::Worker {
    explicit Worker(Running& r) : running(r) {}

    Running& running;
    MHD_Daemon* daemon = nullptr;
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

    Clock::time_point Due(const Pending& p) const {
        return std::min(p.headDue, p.activeAt + std::chrono::seconds(running.options.connectionTimeoutSeconds));
    }
    void Schedule(Clock::time_point at, int fd, uint64_t serial) {
        expiries.push_back({at, fd, serial});
        std::push_heap(expiries.begin(), expiries.end(), std::greater<>());
    }

    ~Worker() {
        if (thread.joinable()) thread.join();
        for (auto& [fd, p] : pending) {
            ::close(fd);
            Release(running, p.state);
        }
        if (daemon) MHD_stop_daemon(daemon);  // closes the connections still open
    }

    void Close(int fd, const Pending& p) {
        ::close(fd);
        Release(running, p.state);
    }

    // Takes a fresh connection, or closes it at once when the limits say so.
    void Admit(int s, const sockaddr_storage& peer, socklen_t length) {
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

    // Looks again at a connection that waits for its head. True when the
    // worker is done with it (handed to the library or closed).
    bool Advance(int fd, Pending& p, bool watched) {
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
        switch (const HeadCheck check = PeekHead(fd, running.options.requestMemoryLimit)) {
        case HeadCheck::Incomplete:
            p.activeAt = Clock::now();
            return false;
        case HeadCheck::Closed:
            Close(fd, p);
            return true;
        case HeadCheck::BadLength:
        case HeadCheck::BadCoding:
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

    // Closes the connections whose head did not come in time, or that sent
    // nothing for the connection time-out.
    void ExpireHeads() {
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

    void Run(int listenFd, int stopFd) {
        // The thread was made with SIGPIPE blocked (see Start): the library
        // is told that the application handles it, so that it uses sendfile,
        // and a peer gone mid-send must not end the editor.
        Running& r = running;
        const int libraryFd = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd;
        bool listening = true;
        // Set while accepting rests because descriptors or memory ran out:
        // the listener stays readable then, and waiting on it would spin.
        bool paused = false;
        Clock::time_point resumeAt;
        epoll_event events[16];
        auto until = [](Clock::time_point at) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
            return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
        };
        for (;;) {
            int timeout = -1;
            MHD_UNSIGNED_LONG_LONG ms = 0;
            if (MHD_get_timeout(daemon, &ms) == MHD_YES)
                timeout = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(ms, 60'000));
            if (paused) timeout = timeout < 0 ? until(resumeAt) : std::min(timeout, until(resumeAt));
            if (!expiries.empty()) {
                const int head = until(expiries.front().at);
                timeout = timeout < 0 ? head : std::min(timeout, head);
            }
            int n = ::epoll_wait(epoll.get(), events, 16, timeout);
            if (n < 0 && errno != EINTR) break;
            if (paused && Clock::now() >= resumeAt) {
                paused = false;
                Watch(epoll.get(), listenFd, kListenerEvents);
            }
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == stopFd) return;
                if (fd == libraryFd) continue;
                if (fd != listenFd) {
                    auto it = pending.find(fd);
                    if (it == pending.end()) continue;
                    bool done = Advance(fd, it->second, true);
                    if (!done && (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
                        // The client closed its side with the head unfinished: it never comes.
                        Close(fd, it->second);
                        done = true;
                    }
                    if (done) pending.erase(it);
                    continue;
                }
                if (!listening) continue;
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
            ExpireHeads();
            MHD_run(daemon);
        }
        (void)r;
    }
};

namespace {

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

} // namespace

void PreviewServer::Start() {
    if (IsRunning()) return;

    int rootFd = ::open(mDocumentRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        throw EFOpenError("Cannot open the folder to serve, " + mDocumentRoot.string() + ": " + ErrnoText(errno));
    auto running = std::make_unique<Running>(rootFd, mOptions);
    {
        const int probe = OpenBeneath(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (probe < 0)
            throw EFOpenError("Cannot open the folder to serve beneath itself, " + mDocumentRoot.string() + ": " +
                              ErrnoText(errno));
        ::close(probe);
    }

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
        const SigpipeBlocked blocked;  // inherited by every serving thread from its first instruction
        for (unsigned i = 0, n = WorkerThreads(mOptions.threads); i < n; ++i) {
            auto worker = std::make_unique<Worker>(*running);
            worker->daemon = MHD_start_daemon(
                flags, 0, nullptr, nullptr, &OnRequest, running.get(),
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
            const int listenFd = listener.get(), stopFd = stopper.get();
            worker->thread = std::thread([w, listenFd, stopFd] { w->Run(listenFd, stopFd); });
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
