/*
 * Runs the selected benchmarks inside one QApplication, then empties the list of end actions that
 * AtEnd fills from the back.
 */
#include "bench/common/bench_main.h"

#include "platform/desktop/fonts.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace qv::bench {
namespace {

std::vector<std::function<void()>>& EndActions() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

} // namespace

void AtEnd(std::function<void()> action) { EndActions().push_back(std::move(action)); }

} // namespace qv::bench

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    // Qt has taken its own options out; anything left is a mistyped flag.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    auto& actions = qv::bench::EndActions();
    while (!actions.empty()) {
        // Taken off the list before it runs, so an action may itself call AtEnd and the loop still
        // reaches the new one.
        const std::function<void()> action = std::move(actions.back());
        actions.pop_back();
        action();
    }
    benchmark::Shutdown();
    return 0;
}
