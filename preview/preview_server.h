#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>


namespace qv {

inline constexpr uint16_t kPreviewPort = 6061;

// Raises the process's soft limit of open descriptors to its hard limit:
// each connection takes one, and desktops start programs with 1,024, fewer
// than the server's connection limit. Called once at program start.
void RaiseDescriptorLimit();

// Limits that keep the server up when the local network misbehaves. The
// defaults are the editor's; tests and benchmarks change them.
struct PreviewServerOptions {
    // IPv4 address to listen on; the editor listens on every interface.
    std::string bindAddress = "0.0.0.0";
    // Connections served at once. Up to `overflowAllowance` more are accepted
    // only to be answered 503; beyond that new connections are closed at once.
    unsigned connectionLimit = 1000;
    unsigned overflowAllowance = 32;
    // Connections from one address at once (0: no limit of its own, and
    // no reserve below).
    unsigned perAddressLimit = 256;
    // Once fewer than `reservedSlots` of the connection limit are free (at
    // most a fifth of the limit), an address that holds `crowdedAddressLimit`
    // connections gets no more, so that a few busy addresses never lock a
    // new one out.
    unsigned reservedSlots = 200;
    unsigned crowdedAddressLimit = 8;
    // A connection whose socket passes nothing either way for this long (no
    // byte received, none of ours acknowledged) is dropped; a client that
    // keeps reading, however slowly, is not.
    unsigned connectionTimeoutSeconds = 10;
    // The whole request head (request line and headers) must arrive within
    // this time from the connection's accept, however it trickles in.
    unsigned requestHeadSeconds = 10;
    // Files up to this size are read once into memory and leave with their
    // headers in one write; larger ones are sent from the file (sendfile).
    size_t inlineFileBytes = 64 * 1024;
    // Worker threads; 0 means one per core, at most 16.
    unsigned threads = 0;
    // Memory per connection for the request line and headers; a request that
    // does not fit is refused by the library (414/431). Up to 32 KiB the
    // library takes it with malloc, above that with an mmap per connection.
    size_t requestMemoryLimit = 16 * 1024;
    unsigned listenBacklog = 4096;
    // A request body (POST) is read and ignored up to this size; a larger
    // one closes the connection.
    size_t maxBodyBytes = 1 << 20;
    // How long Stop waits for requests still being answered.
    std::chrono::milliseconds stopGrace{1000};
};

// The HTTP preview server: serves the files of a workspace folder read-only
// so that a browser shows the menu as the device would. One response per
// connection; GET, POST and HEAD are answered alike. Start and Stop are
// called from one thread (the user interface's); the serving threads read
// only the document root fixed at Start and the files beneath it.
class PreviewServer {
public:
    explicit PreviewServer(std::filesystem::path documentRoot, uint16_t port = kPreviewPort,
                           PreviewServerOptions options = {});
    ~PreviewServer();
    PreviewServer(const PreviewServer&) = delete;
    PreviewServer& operator=(const PreviewServer&) = delete;

    // The folder served by the next Start (a running server keeps its own).
    void SetDocumentRoot(std::filesystem::path documentRoot);
    const std::filesystem::path& DocumentRoot() const { return mDocumentRoot; }

    // Starts listening. Does nothing when already running. Throws
    // ESocketError when the port is taken or listening fails, EFOpenError
    // when the document root cannot be opened.
    void Start();

    // Stops accepting, waits up to the stop grace for requests being
    // answered, then closes every connection. Does nothing when stopped.
    void Stop();

    bool IsRunning() const { return !mWorkers.empty(); }

    // The socket's bound address, e.g. "0.0.0.0:6061"; empty when stopped.
    std::string BoundAddress() const;
    // The bound port (the chosen one when constructed with port 0); 0 when stopped.
    uint16_t BoundPort() const { return mBoundPort; }

    uint16_t Port() const { return mPort; }

    // Connections open now (0 when stopped); for status display and tests.
    unsigned OpenConnections() const;
    const PreviewServerOptions& Options() const { return mOptions; }

    struct Running;  // state shared with the serving threads
    struct Worker;   // one serving thread with its daemon of the library

private:
    std::filesystem::path mDocumentRoot;
    uint16_t mPort;
    PreviewServerOptions mOptions;
    std::vector<std::unique_ptr<Worker>> mWorkers;  // one per serving thread
    int mStopper = -1;   // signalled to end the workers' loops
    std::unique_ptr<Running> mRunning;
    std::string mBoundAddress;
    uint16_t mBoundPort = 0;
};

} // namespace qv
