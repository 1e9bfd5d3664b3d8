/*
 * Checks that a RecordBatch leaves layout.txt byte for byte as the same deletions and appends made
 * one at a time on RecordStore. Apply runs one list of operations both ways, each on a fresh
 * workspace with the same starting bytes, and returns the results for comparison. A table of files
 * crossed with a table of sequences goes through it, and so do random inputs. The last tests drive
 * a batch directly to pin down its failures and when Commit writes.
 */
#include "records/record_store.h"

#include "platform/errors.h"
#include "records/record_grammar.h"
#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <random>

namespace qv::records {
namespace {

using namespace std::string_literals;

using testing::TestWorkspace;

struct Op {
    bool remove;  // DeleteRecordsByPrefix, else AppendRecord
    std::string text;
};
Op Del(std::string p) { return {true, std::move(p)}; }
Op App(std::string r) { return {false, std::move(r)}; }

// The bytes the operations leave when applied one by one, and through a batch.
struct Outcome {
    // preview is what Bytes() reports before the commit; it has to equal the other two.
    std::string stepByStep, batch, preview;
};

Outcome Apply(const std::string& file, const std::vector<Op>& ops) {
    Outcome out;
    {
        TestWorkspace tw;
        tw.Write("TXT/layout.txt", file);
        RecordStore store(tw.ws());
        for (const Op& op : ops) {
            if (op.remove) store.DeleteRecordsByPrefix(kOrderingFile, op.text);
            else store.AppendRecord(kOrderingFile, op.text);
        }
        out.stepByStep = *tw.Read("TXT/layout.txt");
    }
    {
        TestWorkspace tw;
        tw.Write("TXT/layout.txt", file);
        RecordStore store(tw.ws());
        RecordBatch batch(store, kOrderingFile);
        for (const Op& op : ops) {
            if (op.remove) batch.DeleteRecordsByPrefix(op.text);
            else batch.AppendRecord(op.text);
        }
        out.preview = batch.Bytes();
        // Nothing is written before the commit.
        EXPECT_EQ(*tw.Read("TXT/layout.txt"), file);
        batch.Commit();
        out.batch = *tw.Read("TXT/layout.txt");
    }
    return out;
}

// The s suffix on the NUL entry keeps the whole literal; built from a plain char pointer, the
// string would end at its first NUL byte.
const std::vector<std::pair<const char*, std::string>> kFiles = {
    {"empty", ""},
    {"CR LF", "002V00201001a.png\r\n002G0020100100001\r\n002C00100000hsy.png\r\n"},
    {"no final line break", "002V00201001a.png\r\n002C00100000hsy.png"},
    {"bare LF", "002V00201001a.png\n002G0020100100001\n002C00200000x.png\n"},
    {"bare CR", "002V00201001a.png\r002V00201001b.png\r002B00201001bg"},
    {"empty line in the middle", "002V00201001a.png\r\n\r\n002V00201001b.png\r\n002C00300000ydcp.png\r\n"},
    {"CR CR LF and LF CR", "002V00201001a\r\r\n002V00201001b\n\r002V00201001c"},
    {"only line breaks", "\r\n\n\r"},
    {"invalid GBK", "002V00201001\xff\x80\r\n\xb2\xcb\xb5\xa5\n002V00201001\x81"},
    {"unterminated empty-looking tail", "002V00201001a\r\n   "},
    {"NUL bytes", "002V00201001a\0b\r\n\0\r\n002V0020100\0\n\0"s},
    {"ends in a lone CR after CR LF", "002V00201001a\r\n\r"},
};

// A deletion must also see records appended earlier in the same batch. For "joined" on a file
// ending in 002C00100000hsy.png without a line break, the append first ends that line, so the
// prefix 002C00100000hsy.pngjoined matches neither of the two lines.
const std::vector<std::pair<const char*, std::vector<Op>>> kSequences = {
    {"page save",
     {Del(OrderingBackgroundPrefix("01", 1)), Del(OrderingPicturesPrefix("01", 1)), Del(OrderingTablesPrefix("01", 1)),
      Del("002C00100000"), Del("002C00200000"), Del("002C00300000"),
      App(OrderingBackgroundRecord("01", 1, "bg.jpg")),
      App(OrderingPictureRecord("V", "01", 1, {1, 70, 3, 4}, "12345.jpg", true)),
      App(OrderingTableRecord("01", 1, {5, 80, 7, 8}, "0000100002")),
      App(OrderingCommonRecord({220, 204, 120, 45}, "hsy.png", false))}},
    {"appends before any delete", {App("002V00201001x"), App("y"), Del("002V"), App("z")}},
    {"appends only", {App("002V00201001x"), App("y")}},
    {"prefixes that match nothing", {Del("zzz"), Del("002V00209"), Del("002V00201001a.pngX")}},
    {"a delete takes an appended record", {Del("002X"), App("002V00201001new"), Del("002V00201001")}},
    {"an append continuing the last line, then a delete of the joined line",
     {App("joined"), Del("002C00100000hsy.pngjoined"), Del("002B00201001bgjoined")}},
    {"empty appends and an empty prefix", {App(""), Del(""), App(""), App("a")}},
    {"nothing", {}},
    {"only empty appends", {App(""), App("")}},
};

// The parameters are indexes into kFiles and kSequences, in that order.
class BatchEquivalence : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(BatchEquivalence, SameBytesAsStepByStep) {
    const auto& [fileName, file] = kFiles[std::get<0>(GetParam())];
    const auto& [seqName, ops] = kSequences[std::get<1>(GetParam())];
    // The generated test name holds only an index, so the trace names the two table rows.
    SCOPED_TRACE(std::string(fileName) + " / " + seqName);
    Outcome o = Apply(file, ops);
    EXPECT_EQ(o.batch, o.stepByStep);
    EXPECT_EQ(o.preview, o.stepByStep);
}

// 12 files by 9 sequences give 108 tests. The ranges stop before size(), so a new table entry is
// covered without a change here.
INSTANTIATE_TEST_SUITE_P(Table, BatchEquivalence,
                         ::testing::Combine(::testing::Range<size_t>(0, kFiles.size()),
                                            ::testing::Range<size_t>(0, kSequences.size())));

TEST(RecordBatchTest, RandomSequencesGiveTheSameBytes) {
    std::mt19937 rng(20261231);
    const std::vector<std::string> fragments = {"002V00201001a.png", "002C00100000hsy.png", "002G0020100100001",
                                                "", "C", "T000011234500000x", "\xb2\xcb", "002V", " ", "00\0"s};
    const std::vector<std::string> breaks = {"\r\n", "\n", "\r"};
    const std::vector<std::string> prefixes = {"002V", "002V00201001", "C", "", "002C00100000", "zz", "002V00201001a.png"};
    auto pick = [&](const auto& v) -> const auto& { return v[rng() % v.size()]; };
    for (int round = 0; round < 2000; ++round) {
        std::string file;
        int lines = static_cast<int>(rng() % 8);
        for (int i = 0; i < lines; ++i) {
            file += pick(fragments);
            // Inner lines need a break to stay separate; the last one goes without in about half
            // the files, which exercises unterminated tails.
            if (i + 1 < lines || rng() % 2) file += pick(breaks);
        }
        std::vector<Op> ops;
        int count = static_cast<int>(rng() % 10);
        for (int i = 0; i < count; ++i) {
            if (rng() % 2) ops.push_back(Del(pick(prefixes)));
            else ops.push_back(App(pick(fragments)));
        }
        Outcome o = Apply(file, ops);
        // Stops at the first differing round; with the fixed seed that round comes back on the
        // next run.
        ASSERT_EQ(o.batch, o.stepByStep) << "round " << round;
    }
}

TEST(RecordBatchTest, AppendsEndAnUnterminatedLastLineAndWriteNoBlankLines) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<Op> ops;
        std::string after;
    } cases[] = {
        {"appends only", "002B00201001a.png", {App("002B00201002b.png"), App(" "), App("002B00201003c.png")},
         "002B00201001a.png\r\n002B00201002b.png\r\n002B00201003c.png\r\n"},
        {"a deletion drops blank lines", "\r\n002V00201001a.png\r\n  \r\n002V00201002b.png\n\n",
         {Del("002V00201002"), App("002V00201002c.png")}, "002V00201001a.png\r\n002V00201002c.png\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = Apply(c.file, c.ops);
        // Both ways are held to written-out bytes, because equality alone would accept the same
        // mistake in both. In the first case the append of a single blank adds nothing; in the
        // second the deletion also turns bare LF into CR LF.
        EXPECT_EQ(o.batch, c.after);
        EXPECT_EQ(o.stepByStep, c.after);
    }
}

TEST(RecordBatchTest, MissingFileFailsLikeTheStepByStepCalls) {
    TestWorkspace tw;
    RecordStore store(tw.ws());
    {
        RecordBatch batch(store, kOrderingFile);
        batch.AppendRecord("");  // empty text never opens the file
        EXPECT_THROW(batch.AppendRecord("x"), EFOpenError);
        EXPECT_THROW(batch.DeleteRecordsByPrefix("x"), EFOpenError);
        // The failed calls left nothing to write, so the commit does not fail on the missing file.
        EXPECT_NO_THROW(batch.Commit());
    }
    // Checked after the batch is gone: neither the commit nor the destructor may create the file.
    EXPECT_FALSE(tw.Exists("TXT/layout.txt"));
}

TEST(RecordBatchTest, LineBreaksAreRefusedAndLeaveTheBatchAsItWas) {
    TestWorkspace tw;
    tw.Write("TXT/layout.txt", "a\n");
    RecordStore store(tw.ws());
    RecordBatch batch(store, kOrderingFile);
    batch.AppendRecord("b");
    // Written as given, this text would become the two records c and d. The refusal drops it whole
    // and keeps the earlier append of b.
    EXPECT_THROW(batch.AppendRecord("c\r\nd"), EInOutError);
    batch.Commit();
    // With appends alone the old bytes stay as they are: a keeps its bare LF and only b gets CR
    // LF.
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "a\nb\r\n");
}

TEST(RecordBatchTest, CommitWritesOnlyWhatChanged) {
    TestWorkspace tw;
    tw.Write("TXT/layout.txt", "a\n");
    RecordStore store(tw.ws());
    RecordBatch batch(store, kOrderingFile);
    batch.Commit();
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "a\n");
    // No line starts with z, yet a deletion counts as a change: the commit rewrites the file and
    // turns LF into CR LF, as DeleteRecordsByPrefix does.
    batch.DeleteRecordsByPrefix("z");
    batch.Commit();
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "a\r\n");
    // A second commit without new operations writes nothing: a change made
    // meanwhile by someone else stays.
    tw.Write("TXT/layout.txt", "b\n");
    batch.Commit();
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "b\n");
}

} // namespace
} // namespace qv::records
