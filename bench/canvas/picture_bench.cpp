// Memory of one home level whose sixteen background records name one small
// picture of large size (a 5760 x 4320 PNG of about 130 KB, 95 MB as
// pixels): the peak resident memory while the level is built and first
// painted (peak_MB, to stay under 150), and what stays afterwards. Run alone, in Release; the peak is reset before each
// build (/proc/self/clear_refs), so it is the build's own.
#include "bench/canvas/bench_workspace.h"
#include "canvas/page_io.h"
#include "canvas/tms.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace qv {
namespace {

// Peak and current resident memory, in MB, from /proc/self/status.
double StatusMegabytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Soft gradients with a few shapes: large in pixels, small as a file.
void WriteLargeSmallPicture(const std::filesystem::path& path) {
    QImage image(5760, 4320, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x / 23, y / 17, 128);
    }
    QPainter p(&image);
    p.setPen(QPen(Qt::white, 12));
    for (int i = 0; i < 4; ++i) p.drawEllipse(300 + i * 1300, 1000 + (i % 2) * 1500, 900, 900);
    p.end();
    image.save(QString::fromStdString(path.string()), "PNG", 0);
}

struct Fixture : BenchWorkspace {
    double pictureKilobytes = 0;

    Fixture() {
        WriteLargeSmallPicture(root / "TP" / "bg.png");
        pictureKilobytes = static_cast<double>(std::filesystem::file_size(root / "TP" / "bg.png")) / 1024.0;
        std::string records;
        for (int i = 0; i < 16; ++i) records += "B0000100001000000000111122223333bg.png\r\n";
        Write("TXT/process.txt", records);
        state.CurrentRecordFile = "process.txt";
        state.CurrentScreenId = "00001";
        pageControl.resize(1032, 834);
        pageControl.show();
        QCoreApplication::processEvents();
    }
};

void BM_SixteenBackgroundsOfOnePicture(benchmark::State& s) {
    Fixture f;
    TMS* page = CreateHomePage(f.pageControl, f.Context());
    double peak = 0;
    for (auto _ : s) {
        ClearPage(*page);
        QCoreApplication::processEvents();
        ResetPeak();
        BuildHomeLevel(*page);
        page->repaint();
        peak = std::max(peak, StatusMegabytes("VmHWM"));
    }
    QCoreApplication::processEvents();
    s.counters["picture_KB"] = f.pictureKilobytes;
    s.counters["peak_MB"] = peak;
    s.counters["held_MB"] = StatusMegabytes("VmRSS");
}
BENCHMARK(BM_SixteenBackgroundsOfOnePicture)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv
