#pragma once

#include "preview/preview_server.h"
#include "preview/served_files.h"

#include <microhttpd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

// What a running preview server shares with its serving threads.
namespace qv {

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

// What Start sets up for the serving threads: the document root, the
// options, and the counts and listings they share.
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

} // namespace qv
