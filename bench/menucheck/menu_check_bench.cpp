// The whole menu checked at once, on a workspace made here: 20,000 dishes in
// 20 categories, a picture in TP for each, and 100,000 records (90,000 on
// 4,500 ordering pages of 15 dish pictures and 5 dish tables each, 10,000
// on 1,000 home levels). The pictures are read by Qt's image reader and
// the captions measured in the caption font, as the editor checks them.
// The goal: under 2 s.
#include "bench/common/bench_files.h"
#include "bench/common/bench_main.h"
#include "canvas/captions.h"
#include "commands/menu_check_dialog.h"
#include "menucheck/menu_check.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace qv {
namespace {

namespace fs = std::filesystem;
using bench::FiveDigits;

constexpr int kDishes = 20000;
constexpr int kCategories = 20;
constexpr int kOrderingPages = 4500;  // 20 records each
constexpr int kHomeLevels = 1000;     // 10 records each

// Two-digit category number from a zero-based index: 0 gives "01", 19 gives "20". The buffer has
// room for three digits and the terminator.
std::string Category(int n) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", n + 1);
    return buf;
}

class LargeWorkspace : public bench::TempWorkspace {
public:
    LargeWorkspace() {
        std::string categories, dishes;
        for (int c = 0; c < kCategories; ++c) categories += Category(c) + Gbk("菜类") + "\r\n";
        // Dish d gets id 10000 + d, and its category and price cycle with d: dish 25 is 10025 in
        // category "06" at price 35. Prices stay within 10 to 99.
        for (int d = 0; d < kDishes; ++d)
            dishes += bench::DishLine(FiveDigits(10000 + d), Category(d % kCategories), Gbk("菜品") + std::to_string(d),
                                      std::to_string(10 + d % 90), Gbk("份")) + "\r\n";
        Write("TXT/菜品类别表.txt", categories);
        Write("TXT/菜品表.txt", dishes);

        // The picture is encoded once in memory and the same bytes are written under each dish's
        // name, which spares 20,000 PNG encodings during set-up.
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const std::string bytes(png.constData(), static_cast<size_t>(png.size()));
        for (int d = 0; d < kDishes; ++d) Write(fs::path("TP") / (FiveDigits(10000 + d) + ".png"), bytes);

        std::string layout;
        // Runs on across pages and wraps at kDishes, so the 67,500 picture records name each
        // dish's picture three or four times.
        int dish = 0;
        for (int p = 0; p < kOrderingPages; ++p) {
            const std::string category = Category(p % kCategories);
            // Pages are dealt out category by category: p = 0 to 19 is page 1 of categories 01 to
            // 20, p = 20 is page 2 of category 01, and the last, p = 4499, is page 225 of category
            // 20.
            const int pageNo = p / kCategories + 1;
            for (int i = 0; i < 15; ++i) {
                // Five columns by three rows; the last picture (i = 14) lies at 800, 530 and ends
                // at y = 750, above the tables at 760.
                const records::Bounds b{(i % 5) * 200, 70 + (i / 5) * 230, 190, 220};
                const std::string picture = FiveDigits(10000 + dish++ % kDishes) + ".png";
                layout += records::OrderingPictureRecord("V", category, pageNo, b, picture, false) + "\r\n";
            }
            for (int t = 0; t < 5; ++t) {
                std::string ids;
                // Steps of seven from the running dish number, which the tables do not advance:
                // the five tables of a page list the same ten dishes, on the first page 10015,
                // 10022 and so on to 10078.
                for (int r = 0; r < 10; ++r) ids += FiveDigits(10000 + (dish + r * 7) % kDishes);
                layout += records::OrderingTableRecord(category, pageNo, {t * 200, 760, 190, 5}, ids) + "\r\n";
            }
        }
        Write("TXT/layout.txt", layout);

        std::string process;
        for (int l = 0; l < kHomeLevels; ++l) {
            // Nine levels share a parent, except that the first has "00000" and leaves eight for
            // level 00001. l = 9 is level 00010 under 00002. A parent's number is lower than its
            // level's, so the chain of parents cannot loop.
            const std::string level = FiveDigits(l + 1), parent = l == 0 ? "00000" : FiveDigits(l / 9 + 1);
            for (int i = 0; i < 10; ++i) {
                const records::Bounds b{(i % 5) * 200, 70 + (i / 5) * 300, 190, 280};
                // The element number is unique over all levels, from 01000 to 10999.
                process += records::HomeElementRecord("T", level, FiveDigits(1000 + l * 10 + i), parent, b,
                                                      FiveDigits(10000 + (l * 10 + i) % kDishes) + ".png") + "\r\n";
            }
        }
        Write("TXT/process.txt", process);
    }
};

// Workspace and probe are made before the timed loop, so only CheckMenu is measured. The findings
// counter holds the count of the last iteration.
void BM_CheckLargeMenu(benchmark::State& state) {
    const LargeWorkspace& ws = bench::Shared<LargeWorkspace>();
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
