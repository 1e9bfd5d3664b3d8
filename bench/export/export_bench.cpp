// Whole-menu export speed on the demo menu made 50 screens long: its home
// levels and ordering pages, and further pages of six dish photos, a dish
// list and a background each. The PDF and the PNG files of all 50 screens
// (BM_ExportPdf50, BM_ExportPng50) are to take under 5 s.
#include "demo/demo_menu.h"
#include "demo/demo_workspace.h"
#include "export/menu_export.h"
#include "platform/desktop/fonts.h"
#include "records/record_grammar.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr size_t kScreens = 50;

void WriteLines(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\r\n";
}

struct Fixture {
    QTemporaryDir dir;
    fs::path root{fs::path(dir.path().toStdString()) / "menu"};
    std::vector<MenuScreen> screens;

    Fixture() {
        demo::WriteDemoWorkspace(root);
        WriteLines(root / "TXT" / "process.txt", demo::DemoHomeRecords());
        std::vector<std::string> layout = demo::DemoOrderingRecords();
        WriteLines(root / "TXT" / "layout.txt", layout);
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
        WriteLines(root / "TXT" / "layout.txt", layout);
        screens = MenuScreens(Workspace(root));
    }
};

Fixture* gFixture = nullptr;

void BM_ExportPdf50(benchmark::State& s) {
    Fixture& f = *gFixture;
    const ScreenRenderer renderer{Workspace(f.root)};
    const fs::path pdf = fs::path(f.dir.path().toStdString()) / "menu.pdf";
    for (auto _ : s) ExportMenuPdf(pdf, renderer, MenuScreens(renderer.workspace()));
    s.counters["screens"] = double(f.screens.size());
    s.counters["bytes"] = double(fs::file_size(pdf));
}
BENCHMARK(BM_ExportPdf50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportPng50(benchmark::State& s) {
    Fixture& f = *gFixture;
    const ScreenRenderer renderer{Workspace(f.root)};
    const fs::path folder = fs::path(f.dir.path().toStdString()) / "png";
    for (auto _ : s) ExportMenuPng(folder, renderer, MenuScreens(renderer.workspace()));
    s.counters["screens"] = double(f.screens.size());
}
BENCHMARK(BM_ExportPng50)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace qv

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    qv::gFixture = new qv::Fixture;
    if (qv::gFixture->screens.size() != qv::kScreens)
        std::fprintf(stderr, "the fixture holds %zu screens, not %zu\n", qv::gFixture->screens.size(), qv::kScreens);
    benchmark::RunSpecifiedBenchmarks();
    delete qv::gFixture;
    benchmark::Shutdown();
    return 0;
}
