// libFuzzer target: the page builders reading a record file. The input is
// written as both process.txt and layout.txt of a small workspace (a dish
// catalogue and a few pictures) and the root level and the first page of
// category "01" are built from it. A build finishes or fails with one of the
// editor's own failure kinds; a page that was built gives records the
// grammar reads back, and saving it and building it again gives the same
// records.
#include "canvas/canvas_state.h"
#include "canvas/page_io.h"
#include "canvas/recording_canvas_host.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "fuzz/fuzz_support.h"
#include "platform/desktop/scripted_prompt.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"

#include <QApplication>
#include <QImage>
#include <QTabWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace qv;
using qv::fuzz::Guarded;

namespace {

struct World {
    qv::fuzz::ScratchWorkspace scratch;
    CanvasState state{scratch.workspace()};
    RecordingCanvasHost host;
    ScriptedPrompt prompt;
    QTabWidget pageControl;

    World() {
        scratch.Write("TXT/菜品表.txt",
                      Gbk("1000101宫保鸡丁          28                              份\r\n"
                          "1000201鱼香肉丝          26.5                            盘\r\n"
                          "1000302凉拌黄瓜          1x                              碟\r\n"));
        scratch.Write("TXT/菜品类别表.txt", Gbk("01热菜\r\n02凉菜\r\n"));
        scratch.Write("TXT/菜品套餐表.txt", Gbk("01商务套餐\r\n"));
        scratch.Write("TXT/菜品套餐内容表.txt", Gbk("0110001         28       1   1\r\n"));
        // Pictures the seeds name, and one that is not a picture at all.
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (const char* name : {"hsy.png", "syj.png", "dh_meal.png", "10001.jpg", "10003.png", "01.png", "bg.jpg"})
            image.save(QString::fromStdString((scratch.root() / "TP" / name).string()));
        scratch.Write("TP/broken.png", "not a picture");
        scratch.Write("TP/empty.png", "");
        pageControl.resize(1032, 780);
    }
};

World& TheWorld() {
    static World* world = new World;  // lives until exit, after the last input
    return *world;
}

CanvasContext Context(World& w) { return CanvasContext{w.state, w.host, w.prompt}; }

// Builds one page; whether it was built.
template <typename Create>
bool BuildPage(World& w, Create create, void (*build)(TMS&), std::vector<std::string>& records,
               std::vector<std::string> (*recordsOf)(const TMS&)) {
    DestroyPages(w.pageControl, w.state);
    TMS* page = create();
    bool ok = Guarded([&] { build(*page); });
    QV_FUZZ_CHECK(page->Built == ok);
    if (ok) records = recordsOf(*page);
    return ok;
}

// Whether a build takes a record, and whether a save gives it back changed.
enum class Takes { No, Yes, Changed };

// The two lists of records, the same but for blanks and control bytes at a
// record's end (the reader trims its last field, so they never count; a
// table's dish ids cut into pieces of 5 bytes can end in one). Both lists go
// to the log when they differ.
bool SameRecords(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    auto trimmed = [](std::vector<std::string> list) {
        for (auto& r : list)
            while (!r.empty() && static_cast<unsigned char>(r.back()) <= 0x20) r.pop_back();
        return list;
    };
    if (trimmed(before) == trimmed(after)) return true;
    std::fprintf(stderr, "records before the save:\n");
    for (const auto& r : before) std::fprintf(stderr, "  [%s]\n", r.c_str());
    std::fprintf(stderr, "records after the save and a new build:\n");
    for (const auto& r : after) std::fprintf(stderr, "  [%s]\n", r.c_str());
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    World& w = TheWorld();
    // A save deletes the page's records by their prefixes and writes the
    // page's own: it can be repeated without change when every record the
    // build takes is one of those prefixes, and no empty line ends the
    // deletion's scan early. (Records of other kinds are left in the file.)
    // Nor does a width of 0 on a home level or a stored top of 0 on an
    // ordering page come back: each is written "0", which the files have
    // always read as 61; nor a table's dish ids that are not whole pieces.
    std::vector<std::string> lines = SplitLines(text);
    const bool noEmptyLine = std::find(lines.begin(), lines.end(), std::string()) == lines.end();
    auto repeatable = [&](auto takes, std::vector<std::string> prefixes) {
        if (!noEmptyLine) return false;
        for (const auto& line : lines) {
            Takes t = takes(line);
            if (t == Takes::No) continue;
            if (t == Takes::Changed) return false;
            bool deleted = false;
            for (const auto& p : prefixes) deleted = deleted || line.compare(0, p.size(), p) == 0;
            if (!deleted) return false;
        }
        return true;
    };
    const bool homeRepeatable = repeatable(
        [](const std::string& l) {
            records::HomeRecord r = records::CutHomeLine(l);
            if (!records::BelongsToHomeLevel(r, "00001")) return Takes::No;
            std::optional<records::Bounds> b;
            Guarded([&] { b = records::HomeBounds(r); });
            return b && b->Width == 0 ? Takes::Changed : Takes::Yes;
        },
        {records::HomeBackgroundPrefix("00001"), records::HomePicturesPrefix("00001"),
         std::string(records::kHomeCommonPrefix)});
    std::vector<std::string> orderingPrefixes = records::OrderingCommonPrefixes();
    orderingPrefixes.push_back(records::OrderingBackgroundPrefix("01", 1));
    orderingPrefixes.push_back(records::OrderingPicturesPrefix("01", 1));
    orderingPrefixes.push_back(records::OrderingTablesPrefix("01", 1));
    const bool orderingRepeatable = repeatable(
        [](const std::string& l) {
            records::OrderingRecord r = records::CutOrderingLine(l);
            if (r.ScreenId != "002" || !records::BelongsToOrderingPage(r, "01", 1)) return Takes::No;
            std::optional<records::Bounds> b;
            Guarded([&] { b = records::OrderingBounds(r); });
            if (b && b->Top == records::kTopOffset) return Takes::Changed;
            // A table keeps its dish ids in pieces of 5 bytes: a final piece of
            // one byte is dropped, and blanks that end the last piece are
            // trimmed away when the record is read again.
            if (r.Kind == "G" &&
                catalogue::JoinDishIds(catalogue::SplitDishIds(r.FileName)) != r.FileName)
                return Takes::Changed;
            return Takes::Yes;
        },
        orderingPrefixes);
    w.prompt.shown.clear();
    w.host.failures.clear();

    // The root level of the home file.
    w.scratch.Write("TXT/process.txt", text);
    w.state.CurrentRecordFile = "process.txt";
    auto home = [&] { return CreateHomePage(w.pageControl, Context(w)); };
    std::vector<std::string> homeRecords;
    if (BuildPage(w, home, BuildHomeLevel, homeRecords, HomeLevelRecords)) {
        for (const auto& r : homeRecords) QV_FUZZ_CHECK(Guarded([&] { records::HomeBounds(records::CutHomeLine(r)); }));
        TMS* page = ShownPage(w.pageControl);
        if (Guarded([&] { SaveHomeLevel(page); }) && homeRepeatable) {
            std::vector<std::string> again;
            QV_FUZZ_CHECK(BuildPage(w, home, BuildHomeLevel, again, HomeLevelRecords));
            QV_FUZZ_CHECK(SameRecords(homeRecords, again));
        }
    }

    // The first page of category "01" of the ordering file.
    w.scratch.Write("TXT/layout.txt", text);
    w.state.CurrentRecordFile = "layout.txt";
    const std::string category = Gbk("01热菜");
    auto ordering = [&] { return CreateOrderingPage(w.pageControl, Context(w), category); };
    std::vector<std::string> orderingRecords;
    if (BuildPage(w, ordering, BuildOrderingPage, orderingRecords, OrderingPageRecords)) {
        for (const auto& r : orderingRecords)
            QV_FUZZ_CHECK(Guarded([&] { records::OrderingBounds(records::CutOrderingLine(r)); }));
        TMS* page = ShownPage(w.pageControl);
        if (Guarded([&] { SaveOrderingPage(page); }) && orderingRepeatable) {
            std::vector<std::string> again;
            QV_FUZZ_CHECK(BuildPage(w, ordering, BuildOrderingPage, again, OrderingPageRecords));
            QV_FUZZ_CHECK(SameRecords(orderingRecords, again));
        }
    }
    DestroyPages(w.pageControl, w.state);
    return 0;
}
