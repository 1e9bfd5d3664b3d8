// Page canvas speed on a generated workspace: 5,000 dishes, an ordering page
// of 21 dish photos (1024 x 768 JPEGs of gradients and noise) and 21 ten-row
// tables, a 1024 x 768 background, and 30 categories. Entering that page
// and a page step on it (BM_EnterCategoryWithPaint, BM_PageStepWithPaint)
// are to stay under 150 ms; an undo step on that page from the next one,
// including showing it (BM_UndoStepOnAnotherPage), under 50 ms.
#include "bench/canvas/bench_workspace.h"
#include "bench/common/bench_main.h"
#include "commands/editor_state.h"
#include "canvas/page_io.h"
#include "canvas/page_zoom.h"
#include "canvas/recording_canvas_host.h"
#include "canvas/selection.h"
#include "commands/edit_history.h"
#include "commands/editing_commands.h"
#include "commands/recording_command_host.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/navigation_commands.h"
#include "platform/desktop/scripted_prompt.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace qv {
namespace {

// A photo-like picture: gradients and noise, so that JPEG decoding costs what
// a real dish photo costs.
void WriteJpeg(const std::filesystem::path& path, int seed) {
    QImage image(1024, 768, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(rng.bounded(40));
            line[x] = qRgb((x / 4 + seed * 30 + n) & 255, (y / 3 + n) & 255, ((x + y) / 8 + n) & 255);
        }
    }
    QPainter p(&image);
    p.setBrush(QColor(200, 80, 40));
    p.drawEllipse(200 + seed * 7, 150, 500, 400);
    p.end();
    image.save(QString::fromStdString(path.string()), "JPG", 85);
}

struct Fixture : BenchWorkspace {
    std::vector<std::string> categories;

    Fixture() {
        // 5,000 dishes in 30 categories.
        std::string dishes;
        for (int i = 0; i < 5000; ++i) {
            char cat[4];
            std::snprintf(cat, sizeof cat, "%02d", 1 + i % 30);
            dishes += bench::DishLine(bench::FiveDigits(10000 + i), cat, Gbk("菜品") + std::to_string(i), std::to_string(8 + i % 50) + ".50",
                                      Gbk("份")) + "\r\n";
        }
        Write("TXT/菜品表.txt", dishes);
        std::string cats;
        for (int c = 1; c <= 30; ++c) {
            char code[4];
            std::snprintf(code, sizeof code, "%02d", c);
            categories.push_back(code + Gbk("类别") + std::to_string(c));
            cats += categories.back() + "\r\n";
        }
        Write("TXT/菜品类别表.txt", cats);

        // Page 1 of category 01: 21 dish pictures, 21 tables, a background;
        // other pages of the category fill the file around it.
        std::string layout;
        for (int page = 2; page <= 40; ++page)
            for (int k = 0; k < 10; ++k)
                layout += records::OrderingPictureRecord("V", "01", page, {k * 10, 100, 300, 180}, "other.jpg", false) + "\r\n";
        for (int i = 0; i < 21; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.jpg", 10000 + i);
            WriteJpeg(root / "TP" / name, i);
            layout += records::OrderingPictureRecord("V", "01", 1, {(i % 7) * 140, 61 + (i / 7) * 200, 300, 180},
                                                     name, i % 2 == 1) + "\r\n";
            std::string ids;
            for (int k = 0; k < 10; ++k) ids += bench::FiveDigits(10000 + (i * 97 + k * 311) % 5000);
            layout += records::OrderingTableRecord("01", 1, {(i % 7) * 140, 300 + (i / 7) * 150, 300, 400}, ids) + "\r\n";
        }
        WriteJpeg(root / "TP" / "bg.jpg", 99);
        layout += records::OrderingBackgroundRecord("01", 1, "bg.jpg") + "\r\n";
        Write("TXT/layout.txt", layout);

        state.CurrentRecordFile = "layout.txt";
        state.CurrentScreenId = "002";
        pageControl.resize(1032, 774);
        pageControl.show();
        QCoreApplication::processEvents();
        // QV_CANVAS_SHOT=file.png saves the benchmarked page, to see what is measured.
        if (!qEnvironmentVariableIsEmpty("QV_CANVAS_SHOT")) EnterOrdering()->grab().save(qEnvironmentVariable("QV_CANVAS_SHOT"));
    }

    TMS* EnterOrdering() {
        DestroyPages(pageControl, state);
        for (const auto& line : categories) CreateOrderingPage(pageControl, Context(), line);
        TMS* page = ShownPage(pageControl);
        BuildOrderingPage(*page);
        return page;
    }
};

Fixture& TheFixture() { return bench::Shared<Fixture>(); }

// A press, move or release of the left mouse button at `local` of the
// element, as the window system delivers it while the button is held.
void SendLeftButton(QWidget* e, QEvent::Type type, QPoint local) {
    QMouseEvent ev(type, QPointF(local), QPointF(e->mapToGlobal(local)),
                   type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                   type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e, &ev);
}

void BM_BuildOrderingPage(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* page = f.EnterOrdering();
    for (auto _ : s) {
        s.PauseTiming();
        ClearPage(*page);
        s.ResumeTiming();
        BuildOrderingPage(*page);
    }
    s.counters["pictures"] = static_cast<double>(page->Pictures.Live().size());
    s.counters["tables"] = static_cast<double>(page->Tables.Live().size());
}
BENCHMARK(BM_BuildOrderingPage)->Unit(benchmark::kMillisecond);

void BM_SaveOrderingPage(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* page = f.EnterOrdering();
    for (auto _ : s) SaveOrderingPage(page);
}
BENCHMARK(BM_SaveOrderingPage)->Unit(benchmark::kMillisecond);

// The page step of "下一页" / "上一页" without the counter: save, clear, build.
void BM_PageStep(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* page = f.EnterOrdering();
    for (auto _ : s) {
        SaveOrderingPage(page);
        ClearPage(*page);
        BuildOrderingPage(*page);
    }
}
BENCHMARK(BM_PageStep)->Unit(benchmark::kMillisecond);

// The same with the first paint of the rebuilt page (scaling every picture).
void BM_PageStepWithPaint(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* page = f.EnterOrdering();
    for (auto _ : s) {
        SaveOrderingPage(page);
        ClearPage(*page);
        BuildOrderingPage(*page);
        page->repaint();
    }
}
BENCHMARK(BM_PageStepWithPaint)->Unit(benchmark::kMillisecond);

// One drag step on the full page: the mouse-move handler (move, snapping
// when switched on, repaint request, status strip) and the repaint of what
// changed. Arg: snapping off (0) or on (1; the 3-pixel moves then stay on
// the lines the picture sits on, so this is the cost of the search alone:
// BM_DragStepAcrossGuides is the drag that moves with snapping on).
void BM_DragStep(benchmark::State& s) {
    Fixture& f = TheFixture();
    f.state.SnapToGuides = s.range(0) != 0;
    TMS* page = f.EnterOrdering();
    page->repaint();
    TA* e = page->Pictures.Live()[10];
    e->raise();
    auto send = [&](QEvent::Type type, QPoint local) { SendLeftButton(e, type, local); };
    send(QEvent::MouseButtonPress, {150, 90});
    int step = 0;
    for (auto _ : s) {
        const int dx = (step++ / 50) % 2 ? -3 : 3;  // back and forth
        send(QEvent::MouseMove, {150 + dx, 90 + dx / 3});
        page->repaint(page->rect().intersected(e->geometry().adjusted(-4, -4, 4, 4)));
    }
    send(QEvent::MouseButtonRelease, {150, 90});
    f.state.SnapToGuides = true;
}
BENCHMARK(BM_DragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A drag that sweeps across the page, so that alignments catch and let go
// and their guide lines come and go: each step repaints what the element
// and the guides changed, events processed. Arg: snapping off (0) or on (1).
void BM_DragStepAcrossGuides(benchmark::State& s) {
    Fixture& f = TheFixture();
    f.state.SnapToGuides = s.range(0) != 0;
    TMS* page = f.EnterOrdering();
    page->repaint();
    TA* e = page->Pictures.Live()[10];
    e->raise();
    const QPoint origin = e->pos();
    auto send = [&](QEvent::Type type, QPoint pagePoint) { SendLeftButton(e, type, pagePoint - e->pos()); };
    const QPoint press = origin + QPoint(150, 90);
    send(QEvent::MouseButtonPress, press);
    int step = 0, held = 0;
    for (auto _ : s) {
        const int phase = step++ % 200;
        const int d = phase < 100 ? phase * 3 : (200 - phase) * 3;  // 300 pixels out and back
        send(QEvent::MouseMove, press + QPoint(d, d / 2));
        QCoreApplication::processEvents();
        held += !page->ShownGuides().xs.empty() || !page->ShownGuides().ys.empty();
    }
    send(QEvent::MouseButtonRelease, e->pos() + QPoint(150, 90));
    s.counters["guided_steps_pct"] = step ? 100.0 * held / step : 0;
    f.state.SnapToGuides = true;
}
BENCHMARK(BM_DragStepAcrossGuides)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same drag step left to Qt's own update path, events processed.
void BM_DragStepEventLoop(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* page = f.EnterOrdering();
    page->repaint();
    TA* e = page->Pictures.Live()[10];
    e->raise();
    auto send = [&](QEvent::Type type, QPoint local) { SendLeftButton(e, type, local); };
    send(QEvent::MouseButtonPress, {150, 90});
    int step = 0;
    for (auto _ : s) {
        const int dx = (step++ / 50) % 2 ? -3 : 3;
        send(QEvent::MouseMove, {150 + dx, 90 + dx / 3});
        QCoreApplication::processEvents();
    }
    send(QEvent::MouseButtonRelease, {150, 90});
}
BENCHMARK(BM_DragStepEventLoop)->Unit(benchmark::kMicrosecond);

// The drag step of BM_DragStepEventLoop with the page shown scaled through
// the page area's view (Arg: the scale in percent): the mouse goes to the
// view, which hands it to the element in page pixels, and each step repaints
// what changed, scaled.
// BM_DragStep with the page shown scaled through the page area's view (Arg:
// the scale in percent; 100 shows the page unscaled as the host's own child):
// the mouse goes to the view, which hands it to the element in page pixels,
// and each step repaints, scaled, what the element left and entered.
void BM_DragStepZoomed(benchmark::State& s) {
    Fixture& f = TheFixture();
    // Snapping off, so that every step moves the picture.
    f.state.SnapToGuides = false;
    TMS* page = f.EnterOrdering();
    QWidget host;
    host.resize(f.pageControl.size());
    auto* zoom = new PageZoom(&host, &f.pageControl, f.pageControl.rect(), f.pageControl.rect());
    zoom->SetScale(s.range(0) / 100.0);
    host.show();
    QCoreApplication::processEvents();
    TA* e = page->Pictures.Live()[10];
    e->raise();
    QWidget* viewport = zoom->View()->viewport();
    QWidget* target = zoom->Embedded() ? viewport : e;
    auto send = [&](QEvent::Type type, QPoint elementPoint) {
        const QPoint at = target->mapFrom(&host, zoom->MapFromContent(e->mapTo(&f.pageControl, elementPoint)));
        QMouseEvent ev(type, QPointF(at), QPointF(target->mapToGlobal(at)),
                       type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &ev);
    };
    auto inViewport = [&](QPoint pagePoint) {
        return viewport->mapFrom(&host, zoom->MapFromContent(page->mapTo(&f.pageControl, pagePoint)));
    };
    send(QEvent::MouseButtonPress, {150, 90});
    int step = 0, moved = 0;
    for (auto _ : s) {
        const int dx = (step++ / 50) % 2 ? -4 : 4;  // back and forth
        const QRect before = e->geometry();
        send(QEvent::MouseMove, {150 + dx, 90 + dx / 4});
        moved += e->geometry() != before;
        const QRect dirty = before.united(e->geometry()).adjusted(-4, -4, 4, 4);
        if (zoom->Embedded()) viewport->repaint(QRect(inViewport(dirty.topLeft()), inViewport(dirty.bottomRight())));
        else page->repaint(page->rect().intersected(dirty));
        // Posted updates (the view's own) are painted too.
        QCoreApplication::processEvents();
    }
    send(QEvent::MouseButtonRelease, {150, 90});
    s.counters["moved_steps_pct"] = step ? 100.0 * moved / step : 0;
    zoom->SetScale(1.0);
    f.pageControl.setParent(nullptr);
    f.pageControl.resize(1032, 774);
    f.pageControl.show();
    QCoreApplication::processEvents();
    f.state.SnapToGuides = true;
}
BENCHMARK(BM_DragStepZoomed)->Arg(100)->Arg(75)->Unit(benchmark::kMicrosecond);

// One step of a sizing drag on the bottom-right handle of a dish picture,
// sweeping 150 pixels out and back so that the size changes on every step
// and alignments catch and let go: new bounds, caption rebuilt (catalogue
// read, padding), picture scaled again, repaint.
// Arg: snapping off (0) or on (1).
void BM_HandleDragStep(benchmark::State& s) {
    Fixture& f = TheFixture();
    f.state.SnapToGuides = s.range(0) != 0;
    TMS* page = f.EnterOrdering();
    page->repaint();
    TA* e = page->Pictures.Live()[10];
    e->raise();
    const QPoint handle(e->width() - 2, e->height() - 2);
    auto send = [&](QEvent::Type type, QPoint local) { SendLeftButton(e, type, local); };
    send(QEvent::MouseButtonPress, handle);
    int step = 0, held = 0;
    for (auto _ : s) {
        const int phase = step++ % 100;
        const int d = phase < 50 ? phase * 3 : (100 - phase) * 3;
        send(QEvent::MouseMove, handle + QPoint(d, d / 2));
        QCoreApplication::processEvents();
        held += !page->ShownGuides().xs.empty() || !page->ShownGuides().ys.empty();
    }
    send(QEvent::MouseButtonRelease, handle);
    s.counters["guided_steps_pct"] = step ? 100.0 * held / step : 0;
    f.state.SnapToGuides = true;
}
BENCHMARK(BM_HandleDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Resident memory of the editor with the full page shown (every picture
// painted), and after 50 and 100 page steps of it (save, clear, build,
// paint; step_ms their mean time): the page must stay light and must not
// grow. Run it alone (--benchmark_filter=PageMemory) for figures not
// raised by the benchmarks before it.
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_PageMemory(benchmark::State& s) {
    Fixture& f = TheFixture();
    for (auto _ : s) {
        TMS* page = f.EnterOrdering();
        page->repaint();
        QCoreApplication::processEvents();
        s.counters["rss_built_MB"] = ResidentMegabytes();
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= 100; ++i) {
            SaveOrderingPage(page);
            ClearPage(*page);
            BuildOrderingPage(*page);
            page->repaint();
            if (i == 50) s.counters["rss_50_steps_MB"] = ResidentMegabytes();
        }
        s.counters["step_ms"] = static_cast<double>(timer.nsecsElapsed()) / 1e6 / 100.0;
        QCoreApplication::processEvents();
        s.counters["rss_100_steps_MB"] = ResidentMegabytes();
    }
}
BENCHMARK(BM_PageMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Entering the full page's category from another one, as a click on the
// category strip does: the page left saved and cleared, the full page built
// and painted (every picture decoded at the size it is drawn).
void BM_EnterCategoryWithPaint(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* full = f.EnterOrdering();
    auto* other = static_cast<TMS*>(f.pageControl.widget(1));
    auto show = [&](TMS* from, TMS* to) {
        SaveOrderingPage(from);
        ClearPage(*from);
        f.pageControl.setCurrentWidget(to);
        BuildOrderingPage(*to);
        to->repaint();
    };
    for (auto _ : s) {
        s.PauseTiming();
        show(full, other);
        s.ResumeTiming();
        show(other, full);
    }
    s.counters["pictures"] = static_cast<double>(full->Pictures.Live().size());
}
BENCHMARK(BM_EnterCategoryWithPaint)->Unit(benchmark::kMillisecond);

// Entering ordering mode on the canvas side: 30 pages made, the first built.
void BM_EnterOrdering30Categories(benchmark::State& s) {
    Fixture& f = TheFixture();
    for (auto _ : s) f.EnterOrdering();
}
BENCHMARK(BM_EnterOrdering30Categories)->Unit(benchmark::kMillisecond);

// Ctrl+Z of a delete made on the full page while the category's next page
// is shown: that page written, the full page shown (built from its records),
// the delete taken back there (the page built from its value, the record
// file's bytes put back) and painted. To stay under 50 ms.
void BM_UndoStepOnAnotherPage(benchmark::State& s) {
    Fixture& f = TheFixture();
    f.EnterOrdering();
    commands::RecordingCommandHost nav;
    commands::EditHistory history;
    auto context = [&] {
        return commands::NavigationContext{{f.state, nav, f.prompt, ShownPage(f.pageControl), &history}, nav,
                                           f.pageControl};
    };
    history.SetPageShower([&](const commands::StepPlace& place) {
        auto ctx = context();
        return commands::ShowLocation(ctx, place.at, place.parent, false);
    });
    for (auto _ : s) {
        s.PauseTiming();
        history.End();
        TMS* page = ShownPage(f.pageControl);
        page->Pictures.Live().front()->Select();
        auto ctx = context();
        commands::DeletePictureCommand(ctx);
        commands::NextPageCommand(ctx);
        s.ResumeTiming();
        history.Undo();
        ShownPage(f.pageControl)->repaint();
    }
    s.counters["pictures"] = static_cast<double>(ShownPage(f.pageControl)->Pictures.Live().size());
}
BENCHMARK(BM_UndoStepOnAnotherPage)->Unit(benchmark::kMillisecond);

// The first 21 elements a select-all picks (the page's pictures, then its
// tables).
std::vector<CanvasElement*> TwentyOne(const TMS& page) {
    std::vector<CanvasElement*> all = PickableElements(page);
    all.resize(std::min<size_t>(all.size(), 21));
    return all;
}

// A drag step of 21 elements selected together, guides on: the group
// moves, snaps as one rectangle to the edge lines and the equal gaps, and
// the page repaints what changed, events processed. The sweep goes 300
// pixels out and back so that guides catch and let go. To stay under 4 ms.
void BM_MultiSelectionDragStep(benchmark::State& s) {
    Fixture& f = TheFixture();
    f.state.SnapToGuides = true;
    TMS* page = f.EnterOrdering();
    const std::vector<CanvasElement*> selected = TwentyOne(*page);
    SelectElements(f.state, f.host, selected);
    page->repaint();
    CanvasElement* e = selected[10];
    auto send = [&](QEvent::Type type, QPoint pagePoint) { SendLeftButton(e, type, pagePoint - e->pos()); };
    const QPoint press = e->pos() + QPoint(150, 90);
    send(QEvent::MouseButtonPress, press);
    int step = 0, guided = 0;
    for (auto _ : s) {
        const int phase = step++ % 200;
        const int d = phase < 100 ? phase * 3 : (200 - phase) * 3;
        send(QEvent::MouseMove, press + QPoint(d / 3, d / 6));
        QCoreApplication::processEvents();
        const SnapLines& shown = page->ShownGuides();
        guided += !shown.xs.empty() || !shown.ys.empty() || !shown.spacings.empty();
    }
    send(QEvent::MouseButtonRelease, e->pos() + QPoint(150, 90));
    s.counters["selected"] = static_cast<double>(SelectedElements(f.state).size());
    s.counters["guided_steps_pct"] = step ? 100.0 * guided / step : 0;
}
BENCHMARK(BM_MultiSelectionDragStep)->Unit(benchmark::kMicrosecond);

// Align (Arg 0: left and right in turn) and distribute (Arg 1: horizontally
// and vertically in turn) of 21 selected elements as commands, each one step of
// the history, repainted; scattered again between the runs. To stay under
// 20 ms.
void BM_AlignAndDistribute21(benchmark::State& s) {
    Fixture& f = TheFixture();
    TMS* page = f.EnterOrdering();
    commands::RecordingCommandHost commandHost;
    commands::EditHistory history;
    commands::CommandContext ctx{f.state, commandHost, f.prompt, page, &history};
    const std::vector<CanvasElement*> selected = TwentyOne(*page);
    SelectElements(f.state, f.host, selected);
    page->repaint();
    int step = 0;
    for (auto _ : s) {
        const bool turn = step++ % 2 == 0;
        s.PauseTiming();
        // Scattered again, so that every command has something to move.
        for (size_t i = 0; i < selected.size(); ++i)
            selected[i]->SetBounds(selected[i]->Bounds().translated(
                (static_cast<int>(i) * 37 + step * 11) % 600 - selected[i]->x(),
                61 + (static_cast<int>(i) * 53 + step * 7) % 500 - selected[i]->y()));
        s.ResumeTiming();
        if (s.range(0) == 0) commands::AlignCommand(ctx, turn ? AlignEdge::Left : AlignEdge::Right);
        else commands::DistributeCommand(ctx, turn);
        QCoreApplication::processEvents();
    }
    s.counters["selected"] = static_cast<double>(SelectedElements(f.state).size());
    s.counters["steps"] = history.Stack().count();
    history.End();
}
BENCHMARK(BM_AlignAndDistribute21)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace qv
