// The whole menu checked at once, on a workspace made here: 20,000 dishes in
// 20 categories, a picture in TP for each, and 100,000 records (90,000 on
// 4,500 ordering pages of 15 dish pictures and 5 dish tables each, 10,000
// on 1,000 home levels). The pictures are read by Qt's image reader and
// the captions measured in the caption font, as the editor checks them.
// The goal: under 2 s.
#include "canvas/captions.h"
#include "commands/menu_check_dialog.h"
#include "menucheck/menu_check.h"
#include "platform/desktop/fonts.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr int kDishes = 20000;
constexpr int kCategories = 20;
constexpr int kOrderingPages = 4500;  // 20 records each
constexpr int kHomeLevels = 1000;     // 10 records each

std::string Id(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%05d", n);
    return buf;
}
std::string Category(int n) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", n + 1);
    return buf;
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Pad(std::string s, size_t n) {
    s.resize(std::max(n, s.size()), ' ');
    return s;
}

class LargeWorkspace {
public:
    LargeWorkspace() {
        const fs::path txt = root / "TXT", tp = root / "TP";
        fs::create_directories(txt);
        fs::create_directories(tp);

        std::string categories, dishes;
        for (int c = 0; c < kCategories; ++c) categories += Category(c) + Gbk("菜类") + "\r\n";
        for (int d = 0; d < kDishes; ++d)
            dishes += Id(10000 + d) + Category(d % kCategories) + Pad(Gbk("菜品") + std::to_string(d), 18) +
                      Pad(std::to_string(10 + d % 90), 9) + std::string(23, ' ') + Gbk("份") + "\r\n";
        Write(txt / "菜品类别表.txt", categories);
        Write(txt / "菜品表.txt", dishes);

        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::string bytes(png.constData(), static_cast<size_t>(png.size()));
        for (int d = 0; d < kDishes; ++d) Write(tp / (Id(10000 + d) + ".png"), bytes);

        std::string layout;
        int dish = 0;
        for (int p = 0; p < kOrderingPages; ++p) {
            const std::string category = Category(p % kCategories);
            const int pageNo = p / kCategories + 1;
            for (int i = 0; i < 15; ++i) {
                const records::Bounds b{(i % 5) * 200, 70 + (i / 5) * 230, 190, 220};
                layout += records::OrderingPictureRecord("V", category, pageNo, b, Id(10000 + dish++ % kDishes) + ".png",
                                                         false) + "\r\n";
            }
            for (int t = 0; t < 5; ++t) {
                std::string ids;
                for (int r = 0; r < 10; ++r) ids += Id(10000 + (dish + r * 7) % kDishes);
                layout += records::OrderingTableRecord(category, pageNo, {t * 200, 760, 190, 5}, ids) + "\r\n";
            }
        }
        Write(txt / "layout.txt", layout);

        std::string process;
        for (int l = 0; l < kHomeLevels; ++l) {
            const std::string level = Id(l + 1), parent = l == 0 ? "00000" : Id(l / 9 + 1);
            for (int i = 0; i < 10; ++i) {
                const records::Bounds b{(i % 5) * 200, 70 + (i / 5) * 300, 190, 280};
                process += records::HomeElementRecord("T", level, Id(1000 + l * 10 + i), parent, b,
                                                      Id(10000 + (l * 10 + i) % kDishes) + ".png") + "\r\n";
            }
        }
        Write(txt / "process.txt", process);
    }

    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
};

void BM_CheckLargeMenu(benchmark::State& state) {
    static LargeWorkspace ws;
    const Workspace workspace(ws.root);
    const commands::QtMenuCheckProbe probe(DefaultCaptionFont());
    size_t findings = 0;
    for (auto _ : state) {
        const menucheck::CheckReport report = menucheck::CheckMenu(workspace, probe);
        findings = report.findings.size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_CheckLargeMenu)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
