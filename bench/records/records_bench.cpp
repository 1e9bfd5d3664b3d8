/*
 * Times a page save and the store's checks against generated workspaces. The save is measured
 * three ways on ordering files of equal size: as one batch, as separate store calls, and as a bare
 * rewrite that shows how much of the time is file output. Each benchmark builds its own temporary
 * workspace before its timed loop, so set-up is not counted, while changes to the files carry over
 * from one iteration to the next.
 */
#include "bench/common/bench_files.h"
#include "platform/textfile.h"
#include "platform/workspace.h"
#include "records/record_grammar.h"
#include "records/record_store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::records;

// An ordering file of `records` lines spread over 20 categories of 50 pages,
// with the saved page (category 01, page 1: 21 pictures and 21 tables) in the
// middle and the common records near the top.
std::string OrderingFile(int records) {
    std::string out;
    // Only an estimate of the bytes per record; a longer file still works and merely reallocates.
    out.reserve(static_cast<size_t>(records) * 48);
    out += OrderingCommonRecord({220, 204, 120, 45}, "hsy.png", false) + "\r\n";
    out += OrderingCommonRecord({513, 204, 120, 45}, "ydcp.png", false) + "\r\n";
    int written = 2;
    // i numbers the turns and written counts the lines, which drift apart at the saved page. For
    // 1,000 records, turns 0 to 499 bring written to 502, turn 500 adds the page's 42 lines to
    // make 544, and turns 501 to 956 fill up to 1,000.
    for (int i = 0; written < records; ++i) {
        if (i == records / 2) {
            // The bound on written is tested here too, so the page's lines cannot push the file
            // past the requested length.
            for (int k = 0; k < 21 && written < records; ++k, ++written)
                out += OrderingPictureRecord("V", "01", 1, {k, 100 + k, 120, 90}, FormatHomeId(k) + ".jpg", false) + "\r\n";
            for (int k = 0; k < 21 && written < records; ++k, ++written)
                out += OrderingTableRecord("01", 1, {k, 300 + k, 200, 300}, "0000100002") + "\r\n";
            continue;
        }
        // Runs over the numbers 2 to 21 and so leaves out category 01, which belongs to the saved
        // page alone; otherwise the save would also delete filler records.
        std::string category = FormatPageNo(2 + i % 20).substr(1);
        // The page moves on after each round of 20 categories: i = 19 is page 1, i = 20 is page 2,
        // and i = 1000 starts again at page 1.
        int page = 1 + (i / 20) % 50;
        out += OrderingPictureRecord("V", category, page, {i % 1000, 100, 120, 90}, FormatHomeId(i % 5000) + ".jpg", i % 3 == 0) + "\r\n";
        ++written;
    }
    return out;
}

// Fills the batch with one save and leaves Commit to the caller. The deletes have to come before
// the appends, because the prefixes that clear the old page also match the new records. The common
// records are deleted but not appended again, so only the first save of a run finds any.
void SavePage(RecordBatch& batch) {
    batch.DeleteRecordsByPrefix(OrderingBackgroundPrefix("01", 1));
    batch.DeleteRecordsByPrefix(OrderingPicturesPrefix("01", 1));
    batch.DeleteRecordsByPrefix(OrderingTablesPrefix("01", 1));
    for (const auto& prefix : OrderingCommonPrefixes()) batch.DeleteRecordsByPrefix(prefix);
    for (int k = 0; k < 21; ++k)
        batch.AppendRecord(OrderingPictureRecord("V", "01", 1, {k, 100 + k, 120, 90}, FormatHomeId(k) + ".jpg", false));
    for (int k = 0; k < 21; ++k)
        batch.AppendRecord(OrderingTableRecord("01", 1, {k, 300 + k, 200, 300}, "0000100002"));
}

// Each iteration saves onto the file the previous one left. From the second on, the 42 records of
// the page are those appended last time, so the file keeps its size. Items are the lines of the
// file, not the records saved, so the rate tells how fast a file of that length is handled.
void BM_PageSave(benchmark::State& state) {
    bench::TempWorkspace bw;
    bw.Write("TXT/layout.txt", OrderingFile(static_cast<int>(state.range(0))));
    Workspace ws(bw.root);
    RecordStore store(ws);
    for (auto _ : state) {
        RecordBatch batch(store, kOrderingFile);
        SavePage(batch);
        batch.Commit();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: one atomic rewrite of a file of the same size.
void BM_AtomicRewriteFloor(benchmark::State& state) {
    bench::TempWorkspace bw;
    std::string bytes = OrderingFile(static_cast<int>(state.range(0)));
    bw.Write("TXT/layout.txt", bytes);
    fs::path path = bw.root / "TXT" / "layout.txt";
    // The bytes are ready before the loop, so no record is parsed or matched here; what
    // BM_PageSave takes beyond this is the work on the records.
    for (auto _ : state) WriteFileAtomic(path, bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// For comparison: the same save as separate store calls (six rewrites and 42
// appends).
void BM_PageSaveStepByStep(benchmark::State& state) {
    bench::TempWorkspace bw;
    bw.Write("TXT/layout.txt", OrderingFile(static_cast<int>(state.range(0))));
    Workspace ws(bw.root);
    RecordStore store(ws);
    // Has to make the same deletes and appends in the same order as SavePage, or the two timings
    // no longer compare; change both together.
    for (auto _ : state) {
        store.DeleteRecordsByPrefix(kOrderingFile, OrderingBackgroundPrefix("01", 1));
        store.DeleteRecordsByPrefix(kOrderingFile, OrderingPicturesPrefix("01", 1));
        store.DeleteRecordsByPrefix(kOrderingFile, OrderingTablesPrefix("01", 1));
        for (const auto& prefix : OrderingCommonPrefixes()) store.DeleteRecordsByPrefix(kOrderingFile, prefix);
        for (int k = 0; k < 21; ++k)
            store.AppendRecord(kOrderingFile,
                               OrderingPictureRecord("V", "01", 1, {k, 100 + k, 120, 90}, FormatHomeId(k) + ".jpg", false));
        for (int k = 0; k < 21; ++k)
            store.AppendRecord(kOrderingFile, OrderingTableRecord("01", 1, {k, 300 + k, 200, 300}, "0000100002"));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A workspace of 5,000 pictures, some named in upper case, and an ordering
// file of `records` lines that name them in lower case; one in 50 names a
// picture that does not exist (the slow road of a case-insensitive lookup).
struct CheckWorkspace {
    bench::TempWorkspace bw;
    CheckWorkspace(int records) {
        for (int i = 0; i < 5000; ++i) {
            // Every fourth file has the upper-case ending, so 00004-style numbers divisible by
            // four are found only by a lookup that ignores case where the file system does not.
            std::string name = FormatHomeId(i) + (i % 4 == 0 ? ".JPG" : ".jpg");
            bw.Write(fs::path("TP") / name, "x");
        }
        bw.Write("TP/cp_item.png", "x");
        bw.Write("TXT/菜品表.txt", "");
        bw.Write("TXT/菜品类别表.txt", "");
        std::string file;
        for (int i = 0; i < records; ++i) {
            std::string name = i % 50 == 49 ? "missing" + std::to_string(i) + ".jpg" : FormatHomeId(i % 5000) + ".jpg";
            // Every tenth line is a table record on page 1. The others are picture records whose
            // page goes up every 42 lines: i = 41 is on page 1, i = 42 on page 2.
            if (i % 10 == 9) file += OrderingTableRecord("01", 1, {1, 70, 2, 3}, "0000100002") + "\r\n";
            else file += OrderingPictureRecord("V", "01", 1 + i / 42, {1, 70, 2, 3}, name, i % 3 == 0) + "\r\n";
        }
        bw.Write("TXT/layout.txt", file);
    }
};

void BM_CheckPicturesExist(benchmark::State& state) {
    CheckWorkspace cw(static_cast<int>(state.range(0)));
    Workspace ws(cw.bw.root);
    RecordStore store(ws);
    std::vector<std::string> notice;
    for (auto _ : state) benchmark::DoNotOptimize(store.CheckPicturesExist(kOrderingFile, notice));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CheckPictureSizes(benchmark::State& state) {
    // Sizes are only taken once every picture exists: no missing names here.
    bench::TempWorkspace bw;
    // The numbers and endings follow CheckWorkspace, and the records below wrap at the same 5,000,
    // so each name they use has its file: with 10,000 records each picture is named twice, with
    // 2,500 half of them not at all.
    for (int i = 0; i < 5000; ++i) bw.Write(fs::path("TP") / (FormatHomeId(i) + (i % 4 == 0 ? ".JPG" : ".jpg")), "x");
    bw.Write("TP/cp_item.png", "x");
    std::string file;
    for (int i = 0; i < state.range(0); ++i)
        file += OrderingPictureRecord("V", "01", 1, {1, 70, 2, 3}, FormatHomeId(i % 5000) + ".jpg", i % 3 == 0) + "\r\n";
    bw.Write("TXT/layout.txt", file);
    Workspace ws(bw.root);
    RecordStore store(ws);
    std::vector<std::string> notice;
    for (auto _ : state) benchmark::DoNotOptimize(store.CheckPictureSizes(kOrderingFile, notice));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The argument sets the length of layout.txt; both catalogue files are empty whatever its value,
// so no items rate is given.
void BM_CheckCatalogueFiles(benchmark::State& state) {
    CheckWorkspace cw(static_cast<int>(state.range(0)));
    Workspace ws(cw.bw.root);
    RecordStore store(ws);
    std::vector<std::string> notice;
    for (auto _ : state) benchmark::DoNotOptimize(store.CheckCatalogueFiles(notice));
}

// Wall-clock time is used because these runs wait on the file system, which CPU time would leave
// out. The three save benchmarks share the same sizes so that their rows can be set side by side.
BENCHMARK(BM_PageSave)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AtomicRewriteFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageSaveStepByStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckPicturesExist)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckPictureSizes)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckCatalogueFiles)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

// Nothing here needs a widget or an application object, so the library's own main serves.
BENCHMARK_MAIN();
