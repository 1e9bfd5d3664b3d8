/*
 * Spreads a list of tasks over several threads that draw their indexes from one shared atomic
 * counter.
 */
#include "canvas/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace qv {

void RunAll(std::vector<std::function<void()>>& tasks) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(tasks.size(), std::min(16u, cores));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < tasks.size();) tasks[i]();
    };
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too: 3 tasks on 8 cores start 2 threads.
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
}

} // namespace qv
