// qvserve <folder> [port] [--limit N] [--per-address N] [--timeout S] [--threads N] [--bind ADDR]
//         [--inline BYTES]
// Serves a folder with the editor's preview server until SIGINT or SIGTERM:
// for browser tests and benchmarks.
#include "platform/errors.h"
#include "preview/preview_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: qvserve <folder> [port] [--limit N] [--per-address N] [--timeout S]\n"
                 "               [--threads N] [--bind ADDR] [--inline BYTES]\n");
    std::exit(2);
}

// The whole argument must be one decimal number: strtoul stops at the first character it cannot
// use, so "80x" leaves `end` on the "x" and ends in the usage text. An empty argument does too,
// since `end` then stays at its start.
unsigned long Number(const char* text) {
    char* end = nullptr;
    // strtoul reports overflow through errno but does not clear it on success, so an older value
    // would pass for a failure.
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 10);
    if (errno || !end || *end || end == text) Usage();
    return v;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) Usage();
    std::string folder;
    unsigned long port = qv::kPreviewPort;
    bool havePort = false;
    qv::PreviewServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after an option and moves the loop's own `i` past it, so the value is
        // not read again as a folder or port.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage();
            return argv[++i];
        };
        if (arg == "--limit") options.connectionLimit = static_cast<unsigned>(Number(value()));
        else if (arg == "--per-address") options.perAddressLimit = static_cast<unsigned>(Number(value()));
        else if (arg == "--timeout") options.connectionTimeoutSeconds = static_cast<unsigned>(Number(value()));
        else if (arg == "--threads") options.threads = static_cast<unsigned>(Number(value()));
        else if (arg == "--bind") options.bindAddress = value();
        else if (arg == "--inline") options.inlineFileBytes = Number(value());
        else if (arg.rfind("--", 0) == 0) Usage();
        else if (folder.empty()) folder = arg;
        else if (!havePort) {
            port = Number(arg.c_str());
            havePort = true;
            // Checked at full width: the cast to uint16_t below would turn 65536 into 0.
            if (port > 65535) Usage();
        } else Usage();
    }
    if (folder.empty()) Usage();

    qv::RaiseDescriptorLimit();
    // Block the stop signals before the server's threads start, so that only
    // sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed then fails with EPIPE instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    qv::PreviewServer server(folder, static_cast<uint16_t>(port), options);
    try {
        server.Start();
    } catch (const qv::Exception& e) {
        std::fprintf(stderr, "qvserve: %s\n", e.what());
        return 1;
    }
    std::printf("qvserve: serving %s on %s\n", folder.c_str(), server.BoundAddress().c_str());
    // Into a pipe or a file stdout is buffered in full, and a script waiting for this line would
    // not see it while the server runs.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
