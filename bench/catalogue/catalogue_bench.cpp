// Look-ups on a dish file of 10,000 lines: every call reads the file afresh.
#include "bench/common/bench_files.h"
#include "catalogue/QVMem.h"

#include "platform/gbk.h"

#include <benchmark/benchmark.h>

using namespace qv;
using namespace qv::catalogue;

namespace {

using bench::FiveDigits;

constexpr int kDishes = 10000;

class DishFile : public bench::TempWorkspace {
public:
    DishFile() {
        std::string lines;
        for (int i = 0; i < kDishes; ++i)
            lines += bench::DishLine(FiveDigits(i), "01", Gbk("宫保鸡丁"), "28", Gbk("份")) + "\r\n";
        Write("TXT/菜品表.txt", lines);
    }
};

const DishFile& File() {
    static DishFile file;
    return file;
}

void BM_LookUpCatalogueItem(benchmark::State& state) {
    Workspace ws(File().root);
    Catalogue cat(ws);
    const std::string id = FiveDigits(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(cat.LookUpCatalogueItem(id));
}
// First line, middle, last line, and an id no line holds (whole file scanned).
BENCHMARK(BM_LookUpCatalogueItem)->Arg(0)->Arg(kDishes / 2)->Arg(kDishes - 1)->Arg(99999)->Unit(benchmark::kMicrosecond);

std::vector<std::string> TenIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(FiveDigits(i * (kDishes / 10) + 7));
    return ids;
}

void BM_LookUpCatalogueItems10(benchmark::State& state) {
    Workspace ws(File().root);
    Catalogue cat(ws);
    const auto ids = TenIds();
    for (auto _ : state) benchmark::DoNotOptimize(cat.LookUpCatalogueItems(ids));
}
BENCHMARK(BM_LookUpCatalogueItems10)->Unit(benchmark::kMicrosecond);

// The same ten dishes one call each, as a table laid out dish by dish.
void BM_TenSingleLookUps(benchmark::State& state) {
    Workspace ws(File().root);
    Catalogue cat(ws);
    const auto ids = TenIds();
    for (auto _ : state)
        for (const auto& id : ids) benchmark::DoNotOptimize(cat.LookUpCatalogueItem(id));
}
BENCHMARK(BM_TenSingleLookUps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
