// The home tree: deletions by id, by level and by branch; new element ids.
#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/tests/store_fixture.h"
#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace qv::records {
namespace {

using testing::StoreTest;
using testing::TestWorkspace;
using testing::kHomeDefaults;
using testing::kOrderingDefaults;
namespace fs = std::filesystem;

// --- The home tree -----------------------------------------------------------

TEST_F(StoreTest, DeleteRecordByIdTakesOnlyTheTopmostMatch) {
    // Each case gives the file, the id looked up in columns 7-11 and the bytes left. In
    // B1234512345... level and id are both 12345, so the background matches as well as picture
    // T0000112345...; whichever stands higher goes and the other stays.
    struct Case {
        const char* what;
        std::string before, id, after;
    } cases[] = {
        // A background repeats its level id in columns 7-11.
        {"background nearer the top", "B1234512345000000000111122223333bg.jpg\r\nT000011234500000x\r\n", "12345",
         "T000011234500000x\r\n"},
        {"picture nearer the top", "T000011234500000x\r\nB1234512345000000000111122223333bg.jpg\r\n", "12345",
         "B1234512345000000000111122223333bg.jpg\r\n"},
        {"whatever the kind, across blank lines", "\r\nC000015000000000\r\n \r\nC000016000000000\r\n", "60000",
         "C000015000000000\r\n"},
        {"no match: rewritten, normalised", "T000011234500000x\nT00001", "99999", "T000011234500000x\r\nT00001\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/process.txt", c.before);
        // A call that matches nothing still rewrites the file: in the last case the bare LF
        // becomes CR LF and the unterminated T00001 gets its own.
        store.DeleteRecordById(c.id);
        EXPECT_EQ(Process(), c.after);
    }
}

TEST_F(StoreTest, ChildLevelsInFileOrderWithRepeats) {
    tw.Write("TXT/process.txt",
             "T000011111100000\r\n"
             "B000012222200000\r\n"      // not a picture
             "C000013333300000\r\n"      // not a picture
             "T000024444400001\r\n"      // another level
             "\r\n"
             "T000015555500000\r\n"      // empty lines do not end this scan
             "T000011111100000\r\n"
             "T00001\r\n");              // cut short: an empty id
    // Picture 24444 is left out because its columns 2-6 say 00002. The last line ends after its
    // level, so its columns 7-11 read as an empty id, which is returned rather than skipped; a
    // caller that walks the tree has to expect it.
    EXPECT_EQ(store.ChildLevels("00001"), (std::vector<std::string>{"11111", "55555", "11111", ""}));
    EXPECT_TRUE(store.ChildLevels("77777").empty());
}

TEST_F(StoreTest, DeleteLevelRecordsScansTheWholeFile) {
    tw.Write("TXT/process.txt",
             "T000021111100001\r\n"
             "\r\n"
             "B000020000200000bg\r\n"
             "C000025000000000\r\n"
             "T000031111100002\r\n"
             "X000021111100001\r\n");
    // Kind and level decide together: a line goes when it is T or B and its columns 2-6 hold the
    // level. The C and X lines of 00002 stay, and so does T000031111100002, where 00002 is only
    // the back link.
    store.DeleteLevelRecords("00002");
    EXPECT_EQ(Process(),
              "C000025000000000\r\n"
              "T000031111100002\r\n"
              "X000021111100001\r\n");
}

// The level-by-level deletion written out with the single-level operations,
// as the home tree has always been deleted.
void DeleteSubtreeStepByStep(const RecordStore& store, const std::string& level) {
    // The children have to be read first, since the next call deletes the T records that name
    // them. That same deletion ends the walk on a cycle: a level met a second time has no children
    // left.
    std::vector<std::string> children = store.ChildLevels(level);
    store.DeleteLevelRecords(level);
    for (const auto& child : children) {
        if (!child.empty()) DeleteSubtreeStepByStep(store, child);
        // For a non-empty child the recursion has already removed these records; for an empty id
        // this is the only deletion.
        store.DeleteLevelRecords(child);
    }
}

TEST_F(StoreTest, DeleteLevelSubtreeEqualsTheStepByStepDeletion) {
    // In the first case the walk from 00010 reaches 00020 and 00021, then 00030, then 00040, which
    // has no records. The picture that opens 00010 belongs to level 00001 and stays, as does the
    // common record filed under 00010.
    struct Case {
        const char* what;
        std::string file, level, after;
    } cases[] = {
        {"two sub-levels, one with its own",
         // root 00001 holds picture 00010 that opens level 00010; 00010 has 00020, 00021; 00021 has 00030
         "C000015000000000100 40  160 60  hsy.png\r\n"
         "T000010001000000x\r\n"
         "T000100002000001a\r\n"
         "B000100001000000bg\r\n"
         "T000100002100001b\r\n"
         "T000210003000010c\r\n"
         "B000300003000000bg\r\n"
         "T000300004000021d\r\n"        // 00040 is empty: no records of its own
         "T000020009900001other\r\n"
         "C000105000000000common\r\n",
         "00010",
         "C000015000000000100 40  160 60  hsy.png\r\n"
         "T000010001000000x\r\n"
         "T000020009900001other\r\n"
         "C000105000000000common\r\n"},
        // Naming an ancestor as a child deletes the ancestor's records too; the
        // walk still ends.
        {"a level naming itself and its parent",
         "T000050000500001self\r\nT000050000100001up\r\nT000010000500000x\r\nB000010000100000bg\r\n"
         "C000015000000000\r\n",
         "00005", "C000015000000000\r\n"},
        {"a two-level cycle", "T000070000800001\r\nT000080000700007\r\nT000080000900007\r\nT000090000000008\r\n",
         "00007", ""},
        {"an empty child id", "T00007\r\nT00001\r\nB00001\r\n", "00007", "T00001\r\nB00001\r\n"},
        {"nothing to delete: normalised", "a\nb", "12345", "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/process.txt", c.file);
        store.DeleteLevelSubtree(c.level);
        std::string once = Process();
        // The written-out bytes catch a mistake that the one-write deletion and the reference walk
        // below might share.
        EXPECT_EQ(once, c.after);
        tw.Write("TXT/process.txt", c.file);
        DeleteSubtreeStepByStep(store, c.level);
        EXPECT_EQ(Process(), once);
    }
}

// The two ways agree here because picture T0000100010 stands above background B0001000010:
// DeleteRecordById takes the first line with the id whatever its kind. With the background on top
// they would part, as in the next test.
TEST_F(StoreTest, DeleteElementAndSubtreeEqualsTheTwoSteps) {
    struct Case {
        const char* what;
        std::string file, id;
    } cases[] = {
        {"a picture whose level has two sub-levels",
         "C000015000000000100 40  160 60  hsy.png\r\n"
         "T000010001000000x\r\n"
         "T000100002000001a\r\n"
         "B000100001000000bg\r\n"
         "T000100002100001b\r\n"
         "T000210003000010c\r\n"
         "T000020009900001other\r\n",
         "00010"},
        {"an id nothing holds", "a\nb", "12345"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/process.txt", c.file);
        store.DeleteElementAndSubtree(c.id);
        std::string once = Process();
        tw.Write("TXT/process.txt", c.file);
        store.DeleteRecordById(c.id);
        store.DeleteLevelSubtree(c.id);
        EXPECT_EQ(once, Process());
    }
}

TEST_F(StoreTest, DeleteElementAndSubtreePassesOverTheBackgroundOfTheOpenedLevel) {
    // The level a picture opens was saved with a background after the
    // picture's own level: the background's columns 7-11 repeat the level id
    // and it lies nearer the top. The picture's record must go all the same.
    tw.Write("TXT/process.txt",
             "B0001000010000000000111122223333bg.jpg\r\n"
             "T000010001000000650 330 110 110 p.jpg\r\n"
             "T000100002000001a\r\n"
             "T000010003000000q\r\n");
    // The picture p.jpg goes by its id, the background and T0001000020 go with level 00010, and
    // picture 00030 on level 00001 stays. DeleteRecordById would take the background as its first
    // match and leave p.jpg behind, since the subtree deletion does not touch level 00001.
    store.DeleteElementAndSubtree("00010");
    EXPECT_EQ(Process(), "T000010003000000q\r\n");
}

TEST_F(StoreTest, DeleteLevelSubtreeOnRandomTreesWithCycles) {
    std::mt19937 rng(7);
    // Twelve ids for up to 25 lines make repeated children, self-references and cycles frequent.
    auto id = [&] { return FormatHomeId(1 + static_cast<int>(rng() % 12)); };
    for (int round = 0; round < 200; ++round) {
        std::string file;
        int lines = 1 + static_cast<int>(rng() % 25);
        for (int i = 0; i < lines; ++i) {
            switch (rng() % 6) {
            case 0: file += HomeBackgroundRecord(id(), "bg.jpg"); break;
            // Common records share the levels being deleted and have to survive.
            case 1: file += "C" + id() + "50000" + id(); break;
            case 2: file += "T" + id(); break;  // cut short: an empty child id
            case 3: file += ""; break;
            default: file += "T" + id() + id() + id() + "1   2   3   4   p.png"; break;
            }
            file += rng() % 3 ? "\r\n" : "\n";
        }
        std::string level = id();
        tw.Write("TXT/process.txt", file);
        DeleteSubtreeStepByStep(store, level);
        std::string expected = Process();
        tw.Write("TXT/process.txt", file);
        store.DeleteLevelSubtree(level);
        ASSERT_EQ(Process(), expected) << "round " << round << " level " << level << "\n" << file;
    }
}

TEST_F(StoreTest, DeepChainOfLevels) {
    std::string file;
    const int depth = 20000;
    // Level i holds one picture opening i + 1, so the tree is a single branch 20000 levels deep.
    // This strains a walk that uses a stack frame per level. The step-by-step reference is not run
    // here, as it rewrites the file at least once for each level.
    for (int i = 1; i <= depth; ++i) file += "T" + FormatHomeId(i) + FormatHomeId(i + 1) + FormatHomeId(i - 1) + "\r\n";
    file += "C000015000000000keep\r\n";
    tw.Write("TXT/process.txt", file);
    store.DeleteLevelSubtree("00001");
    EXPECT_EQ(Process(), "C000015000000000keep\r\n");
}

// --- NewElementId -------------------------------------------------------------

TEST_F(StoreTest, NewElementIdIsInRangeAndNeverZero) {
    // The file has to exist even when no id is taken; a missing one is an error, as the last test
    // shows.
    tw.Write("TXT/process.txt", "");
    for (int i = 0; i < 2000; ++i) {
        std::string id = store.NewElementId();
        ASSERT_EQ(id.size(), 5u);
        ASSERT_NE(id, "00000");
        ASSERT_NE(id, "99999");
        ASSERT_TRUE(std::all_of(id.begin(), id.end(), ::isdigit)) << id;
    }
}

TEST_F(StoreTest, NewElementIdDrawsAgainOnZeroAndUsedIds) {
    tw.Write("TXT/process.txt", "T000011234500000x\r\nB0000254321000000000111122223333bg\r\n");
    // 0 is refused as the zero id, 12345 and 54321 stand in columns 7-11 of the T and B records,
    // 99999 and 100000 lie outside 0..99998, and 7 is taken.
    std::vector<std::uint32_t> draws{0, 12345, 54321, 99999, 100000, 7};
    size_t next = 0;
    // at() throws when more values are asked for than planned, instead of reading past the end.
    auto draw = [&] { return draws.at(next++); };
    EXPECT_EQ(store.NewElementIdWith(draw), "00007");
    EXPECT_EQ(next, draws.size());
}

TEST_F(StoreTest, NewElementIdFindsTheLastFreeIdAndFailsWhenNoneIsLeft) {
    std::string file;
    // Ids 1 to 99998 are all used except 4242, so only one answer is right.
    for (int i = 1; i <= 99998; ++i)
        if (i != 4242) file += "T00001" + FormatHomeId(i) + "00000\r\n";
    tw.Write("TXT/process.txt", file);
    EXPECT_EQ(store.NewElementId(), "04242");
    // This takes the last free id; the next call must then give up rather than go on drawing.
    store.AppendRecord(kHomeFile, "T000010424200000");
    EXPECT_THROW(store.NewElementId(), EListError);
}

TEST_F(StoreTest, NewElementIdOnAMissingFileFails) {
    EXPECT_THROW(store.NewElementId(), EFOpenError);
}

} // namespace
} // namespace qv::records
