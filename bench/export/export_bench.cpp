// Whole-menu export speed on the demo menu made 50 screens long: its home
// levels and ordering pages, and further pages of six dish photos, a dish
// list and a background each. The PDF and the PNG files of all 50 screens
// (BM_ExportPdf50, BM_ExportPng50) are to take under 5 s.
#include "bench/common/bench_files.h"
#include "bench/common/bench_main.h"
#include "demo/demo_menu.h"
#include "demo/demo_workspace.h"
#include "export/menu_export.h"
#include "records/record_grammar.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr size_t kScreens = 50;

// The menu's workspace, which also receives the exported files.
struct Fixture : bench::TempWorkspace {
    std::vector<MenuScreen> screens;

    Fixture() {
        demo::WriteDemoWorkspace(root);
        WriteLines("TXT/process.txt", demo::DemoHomeRecords());
        std::vector<std::string> layout = demo::DemoOrderingRecords();
        WriteLines("TXT/layout.txt", layout);
        const size_t base = MenuScreens(Workspace(root)).size();
        // Further pages of the first category, numbered on from its last.
        int last = 0;
        for (const MenuScreen& s : MenuScreens(Workspace(root)))
            if (s.at.category == "01") last = std::max(last, s.at.pageNo);
        const char* photos[] = {"10001.jpg", "10002.jpg", "10003.jpg", "10004.jpg", "10005.jpg", "10006.jpg"};
        for (size_t i = base; i < kScreens; ++i) {
            const int page = ++last;
            layout.push_back(records::OrderingBackgroundRecord("01", page, "bg_order.jpg"));
            for (int k = 0; k < 6; ++k)
                layout.push_back(records::OrderingPictureRecord(
                    "V", "01", page, {20 + (k % 3) * 240, 100 + (k / 3) * 250, 220, 220}, photos[k], false));
            layout.push_back(records::OrderingTableRecord("01", page, {760, 100, 250, 500}, "10007100081000910010"));
        }
        WriteLines("TXT/layout.txt", layout);
        screens = MenuScreens(Workspace(root));
        if (screens.size() != kScreens)
            std::fprintf(stderr, "the fixture holds %zu screens, not %zu\n", screens.size(), kScreens);
    }
};

void BM_ExportPdf50(benchmark::State& s) {
    Fixture& f = bench::Shared<Fixture>();
    const ScreenRenderer renderer{Workspace(f.root)};
    const fs::path pdf = f.root / "menu.pdf";
    for (auto _ : s) ExportMenuPdf(pdf, renderer, MenuScreens(renderer.workspace()));
    s.counters["screens"] = double(f.screens.size());
    s.counters["bytes"] = double(fs::file_size(pdf));
}
BENCHMARK(BM_ExportPdf50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportPng50(benchmark::State& s) {
    Fixture& f = bench::Shared<Fixture>();
    const ScreenRenderer renderer{Workspace(f.root)};
    const fs::path folder = f.root / "png";
    for (auto _ : s) ExportMenuPng(folder, renderer, MenuScreens(renderer.workspace()));
    s.counters["screens"] = double(f.screens.size());
}
BENCHMARK(BM_ExportPng50)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace qv
