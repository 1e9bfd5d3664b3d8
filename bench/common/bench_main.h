#pragma once

// The main() of the benchmarks that draw or hold widgets (target bench_main):
// one application object, offscreen unless QT_QPA_PLATFORM names a platform,
// the Chinese font faces, then the benchmarks the command line selects.
#include <functional>

namespace qv::bench {

// Runs `action` after the last benchmark, while the application object still
// exists; the last registered runs first.
void AtEnd(std::function<void()> action);

// The run's one T, made on first use and destroyed after the last benchmark
// but before the application object, as widgets must be. Ask for it before a
// benchmark's timed loop, so that making it is not measured.
template <class T>
T& Shared() {
    static T* const object = [] {
        T* made = new T;
        AtEnd([made] { delete made; });
        return made;
    }();
    return *object;
}

} // namespace qv::bench
