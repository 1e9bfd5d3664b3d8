// Look-ups on a dish file of 10,000 lines: every call reads the file afresh.
#include "catalogue/QVMem.h"

#include "platform/gbk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::catalogue;

namespace {

constexpr int kDishes = 10000;

std::string Id(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05d", n);
    return buf;
}

class DishFile {
public:
    DishFile() : mRoot(fs::temp_directory_path() / ("qv_catalogue_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(mRoot / "TXT");
        std::ofstream out(mRoot / "TXT" / "菜品表.txt", std::ios::binary);
        const std::string name = Gbk("宫保鸡丁") + std::string(10, ' ');
        for (int i = 0; i < kDishes; ++i)
            out << Id(i) << "01" << name << "28       " << std::string(23, ' ') << Gbk("份") << "\r\n";
    }
    ~DishFile() { fs::remove_all(mRoot); }
    const fs::path& Root() const { return mRoot; }

private:
    fs::path mRoot;
};

const DishFile& File() {
    static DishFile file;
    return file;
}

void BM_LookUpCatalogueItem(benchmark::State& state) {
    Workspace ws(File().Root());
    Catalogue cat(ws);
    const std::string id = Id(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(cat.LookUpCatalogueItem(id));
}
// First line, middle, last line, and an id no line holds (whole file scanned).
BENCHMARK(BM_LookUpCatalogueItem)->Arg(0)->Arg(kDishes / 2)->Arg(kDishes - 1)->Arg(99999)->Unit(benchmark::kMicrosecond);

std::vector<std::string> TenIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(Id(i * (kDishes / 10) + 7));
    return ids;
}

void BM_LookUpCatalogueItems10(benchmark::State& state) {
    Workspace ws(File().Root());
    Catalogue cat(ws);
    const auto ids = TenIds();
    for (auto _ : state) benchmark::DoNotOptimize(cat.LookUpCatalogueItems(ids));
}
BENCHMARK(BM_LookUpCatalogueItems10)->Unit(benchmark::kMicrosecond);

// The same ten dishes one call each, as a table laid out dish by dish.
void BM_TenSingleLookUps(benchmark::State& state) {
    Workspace ws(File().Root());
    Catalogue cat(ws);
    const auto ids = TenIds();
    for (auto _ : state)
        for (const auto& id : ids) benchmark::DoNotOptimize(cat.LookUpCatalogueItem(id));
}
BENCHMARK(BM_TenSingleLookUps)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
