#pragma once

#include <functional>
#include <vector>

namespace qv {

// Runs independent tasks side by side, on up to 16 threads (this one
// included), and returns when all are done. Each task catches its own
// failures: one that escapes ends the program.
void RunAll(std::vector<std::function<void()>>& tasks);

} // namespace qv
