#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::records {
namespace {

using testing::TestWorkspace;
namespace fs = std::filesystem;

const std::string kHomeDefaults =
    "C000015000000000100 40  160 60  hsy.png\r\n"
    "C000016000000000400 40  160 60  syj.png\r\n"
    "T000012000000000150 200 213 307 dh_meal.png\r\n";
const std::string kOrderingDefaults =
    "002C00100000220 143 120 45  hsy.png\r\n"
    "002C00300000513 143 120 45  ydcp.png\r\n";

class StoreTest : public ::testing::Test {
protected:
    TestWorkspace tw;
    RecordStore store{tw.ws()};

    std::string Layout() const { return tw.Read("TXT/layout.txt").value_or("<missing>"); }
    std::string Process() const { return tw.Read("TXT/process.txt").value_or("<missing>"); }
};

// --- AppendRecord ----------------------------------------------------------

TEST_F(StoreTest, AppendKeepsTheFileAndEndsItsLastLine) {
    struct Case {
        const char* what;
        std::string before, record, after;
    } cases[] = {
        {"empty file", "", "002V", "002V\r\n"},
        {"terminated", "a\r\n", "b", "a\r\nb\r\n"},
        {"an unterminated last line is ended first", "a\r\nx", "b", "a\r\nx\r\nb\r\n"},
        {"an unterminated blank last line is ended first", "a\r\n  ", "b", "a\r\n  \r\nb\r\n"},
        {"bare line feeds are not normalised", "a\nb\n", "c", "a\nb\nc\r\n"},
        {"bare carriage return", "a\r", "c", "a\rc\r\n"},
        {"empty text does nothing", "a\nx", "", "a\nx"},
        {"blank text does nothing", "a\nx", " \t ", "a\nx"},
        {"GBK and invalid bytes pass through", "\xb2\xcb\r\n", "\xff\x80\xb2", "\xb2\xcb\r\n\xff\x80\xb2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/layout.txt", c.before);
        store.AppendRecord(kOrderingFile, c.record);
        EXPECT_EQ(Layout(), c.after);
    }
}

TEST_F(StoreTest, AppendFindsTheFileWithoutRegardToCase) {
    fs::rename(tw.Path("TXT"), tw.Path("txt"));
    tw.Write("txt/Layout.TXT", "a\r\n");
    store.AppendRecord(kOrderingFile, "b");
    EXPECT_EQ(tw.Read("txt/Layout.TXT"), "a\r\nb\r\n");
    EXPECT_FALSE(tw.Exists("txt/layout.txt"));
}

TEST_F(StoreTest, AppendOnAMissingFileFailsAndCreatesNothing) {
    EXPECT_THROW(store.AppendRecord(kOrderingFile, "002V"), EFOpenError);
    EXPECT_FALSE(tw.Exists("TXT/layout.txt"));
    // Empty text never opens the file.
    EXPECT_NO_THROW(store.AppendRecord(kOrderingFile, ""));
    EXPECT_FALSE(tw.Exists("TXT/layout.txt"));
}

TEST_F(StoreTest, AppendRefusesLineBreaksInsideARecord) {
    // A file name with a line break would otherwise inject a second record.
    tw.Write("TXT/layout.txt", "a\r\n");
    for (const char* bad : {"x\r\n002C00100000", "x\ny", "x\r"}) {
        EXPECT_THROW(store.AppendRecord(kOrderingFile, bad), EInOutError);
        EXPECT_EQ(Layout(), "a\r\n");
    }
}

// --- DeleteRecordsByPrefix ------------------------------------------------

TEST_F(StoreTest, DeleteByPrefixScanRules) {
    struct Case {
        const char* what;
        std::string before, prefix, after;
    } cases[] = {
        {"blank lines neither stop the scan nor stay", "C1\r\nT1\r\nC2\r\n\r\nC3\r\n  \r\nT2\r\n\r\n", "C",
         "T1\r\nT2\r\n"},
        {"adjacent matches: the line moved into place is looked at", "C1\r\nC2\r\nC3\r\nT\r\n", "C", "T\r\n"},
        {"no match still normalises line ends", "a\nb\rc", "Z", "a\r\nb\r\nc\r\n"},
        {"CR CR LF holds a blank line", "C1\r\r\nT2\r\n", "C", "T2\r\n"},
        {"a line shorter than the prefix never matches", "002C\r\n002C00100000x\r\n", "002C00100000", "002C\r\n"},
        {"prefix compared byte for byte", "c1\r\nC1\r\n", "C", "c1\r\n"},
        {"empty file stays empty", "", "C", ""},
        {"a file of one empty line", "\r\n", "C", ""},
        {"blank line first", "\n\t\nC1\nT2", "C", "T2\r\n"},
        {"empty prefix deletes every line", "a\r\nb\r\n\r\nc\r\n", "", ""},
        {"GBK bytes pass through", "C\xb2\xcb\r\nT\xff\x80\n", "C", "T\xff\x80\r\n"},
        {"trailing blank lines go", "T1\r\n\r\n \r\n", "C", "T1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/process.txt", c.before);
        store.DeleteRecordsByPrefix(kHomeFile, c.prefix);
        EXPECT_EQ(Process(), c.after);
    }
}

TEST_F(StoreTest, DeleteByPrefixOnAMissingFileFails) {
    EXPECT_THROW(store.DeleteRecordsByPrefix(kHomeFile, "C"), EFOpenError);
    EXPECT_FALSE(tw.Exists("TXT/process.txt"));
}

TEST_F(StoreTest, RewriteKeepsTheFileMode) {
    tw.Write("TXT/layout.txt", "a\n");
    fs::permissions(tw.Path("TXT/layout.txt"), fs::perms(0640));
    store.DeleteRecordsByPrefix(kOrderingFile, "x");
    EXPECT_EQ(fs::status(tw.Path("TXT/layout.txt")).permissions(), fs::perms(0640));
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tw.Path("TXT")), fs::directory_iterator()), 1);
}

// --- The home tree -----------------------------------------------------------

TEST_F(StoreTest, DeleteRecordByIdTakesOnlyTheTopmostMatch) {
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
    store.DeleteLevelRecords("00002");
    EXPECT_EQ(Process(),
              "C000025000000000\r\n"
              "T000031111100002\r\n"
              "X000021111100001\r\n");
}

// The level-by-level deletion written out with the single-level operations,
// as the home tree has always been deleted.
void DeleteSubtreeStepByStep(const RecordStore& store, const std::string& level) {
    std::vector<std::string> children = store.ChildLevels(level);
    store.DeleteLevelRecords(level);
    for (const auto& child : children) {
        if (!child.empty()) DeleteSubtreeStepByStep(store, child);
        store.DeleteLevelRecords(child);
    }
}

TEST_F(StoreTest, DeleteLevelSubtreeEqualsTheStepByStepDeletion) {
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
        EXPECT_EQ(once, c.after);
        tw.Write("TXT/process.txt", c.file);
        DeleteSubtreeStepByStep(store, c.level);
        EXPECT_EQ(Process(), once);
    }
}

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
    store.DeleteElementAndSubtree("00010");
    EXPECT_EQ(Process(), "T000010003000000q\r\n");
}

TEST_F(StoreTest, DeleteLevelSubtreeOnRandomTreesWithCycles) {
    std::mt19937 rng(7);
    auto id = [&] { return FormatHomeId(1 + static_cast<int>(rng() % 12)); };
    for (int round = 0; round < 200; ++round) {
        std::string file;
        int lines = 1 + static_cast<int>(rng() % 25);
        for (int i = 0; i < lines; ++i) {
            switch (rng() % 6) {
            case 0: file += HomeBackgroundRecord(id(), "bg.jpg"); break;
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
    for (int i = 1; i <= depth; ++i) file += "T" + FormatHomeId(i) + FormatHomeId(i + 1) + FormatHomeId(i - 1) + "\r\n";
    file += "C000015000000000keep\r\n";
    tw.Write("TXT/process.txt", file);
    store.DeleteLevelSubtree("00001");
    EXPECT_EQ(Process(), "C000015000000000keep\r\n");
}

// --- NewElementId -------------------------------------------------------------

TEST_F(StoreTest, NewElementIdIsInRangeAndNeverZero) {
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
    std::vector<std::uint32_t> draws{0, 12345, 54321, 99999, 100000, 7};
    size_t next = 0;
    auto draw = [&] { return draws.at(next++); };
    EXPECT_EQ(store.NewElementIdWith(draw), "00007");
    EXPECT_EQ(next, draws.size());
}

TEST_F(StoreTest, NewElementIdFindsTheLastFreeIdAndFailsWhenNoneIsLeft) {
    std::string file;
    for (int i = 1; i <= 99998; ++i)
        if (i != 4242) file += "T00001" + FormatHomeId(i) + "00000\r\n";
    tw.Write("TXT/process.txt", file);
    EXPECT_EQ(store.NewElementId(), "04242");
    store.AppendRecord(kHomeFile, "T000010424200000");
    EXPECT_THROW(store.NewElementId(), EListError);
}

TEST_F(StoreTest, NewElementIdOnAMissingFileFails) {
    EXPECT_THROW(store.NewElementId(), EFOpenError);
}

// --- Completeness and seeding ------------------------------------------------

TEST_F(StoreTest, HomeFileCompleteness) {
    const std::string admin = "T000011000000000300 300 100 100 enter.png\r\n";
    const std::string three = "T000013000100000x\r\n";
    const std::string four = "T000014000200000x\r\n";
    struct Case {
        const char* what;
        std::string file;
        bool complete;
    } cases[] = {
        {"empty", "", false},
        {"defaults only (3)", kHomeDefaults, false},
        {"with the administrator entry (4)", kHomeDefaults + admin, false},
        {"six", kHomeDefaults + admin + three + four, true},
        {"seven", kHomeDefaults + admin + three + four + "T000011999900000x\r\n", false},
        {"empty lines do not count", kHomeDefaults + "\r\n\r\n" + admin + three + four, true},
        {"other levels do not count", kHomeDefaults + admin + three + "T000024000200000x\r\n", false},
        {"ids beginning with 5 do not count", kHomeDefaults + admin + three + "T000015000200000x\r\n", false},
        {"every C counts, whatever its level", "C0000\r\nC9\r\nC\r\nC\r\nC\r\nC\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/process.txt", c.file);
        EXPECT_EQ(store.IsRecordFileComplete(kHomeFile), c.complete);
    }
}

TEST_F(StoreTest, OrderingFileCompleteness) {
    struct Case {
        const char* what;
        std::string file;
        bool complete;
    } cases[] = {
        {"defaults", kOrderingDefaults, true},
        {"empty", "", false},
        {"hsy with the no-thumbnail flag", "002C00100000220 143 120 45  hsy.pngN\r\n002C00300000513 143 120 45  ydcp.png\r\n",
         false},
        {"trailing blank", "002C00100000220 143 120 45  hsy.png \r\n002C00300000513 143 120 45  ydcp.png\r\n", false},
        {"names matched exactly", "002C00100000220 143 120 45  HSY.PNG\r\n002C00300000513 143 120 45  ydcp.png\r\n",
         false},
        {"any common id counts",
         "002C00200000" + std::string(16, 'x') + "hsy.png\r\n002C00200000" + std::string(16, 'x') + "ydcp.png\r\n", true},
        {"twice hsy", "002C00100000220 143 120 45  hsy.png\r\n002C00100000220 143 120 45  hsy.png\r\n", true},
        {"three", kOrderingDefaults + "002C00100000220 143 120 45  hsy.png\r\n", false},
        {"pictures do not count", "002V00201001220 143 120 45  hsy.png\r\n002V00201001513 143 120 45  ydcp.png\r\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/layout.txt", c.file);
        EXPECT_EQ(store.IsRecordFileComplete(kOrderingFile), c.complete);
    }
    tw.Write("TXT/video.txt", kOrderingDefaults);
    EXPECT_FALSE(store.IsRecordFileComplete("video.txt"));
}

TEST_F(StoreTest, SeedingWritesExactlyTheDefaultRecords) {
    struct Case {
        const char* what;
        std::string_view file;
        std::string before, after;
    } cases[] = {
        {"fresh home file", kHomeFile, "", kHomeDefaults},
        {"fresh ordering file", kOrderingFile, "", kOrderingDefaults},
        {"home: the entry and every common record go, the rest stays", kHomeFile,
         "T000012000000000999 999 999 999 moved.png\n"
         "C000025000000000somewhere.png\n"
         "T000011000000000300 300 100 100 enter.png\n"
         "T000021234500001x.png",
         "T000011000000000300 300 100 100 enter.png\r\n"
         "T000021234500001x.png\r\n" + kHomeDefaults},
        {"ordering: the flagged hsy makes it incomplete", kOrderingFile,
         "002C00100000220 143 120 45  hsy.pngN\r\n"
         "002V002010011   2   3   4   a.png\r\n"
         "002C00300000513 143 120 45  ydcp.png\r\n"
         "002C00200000513 143 120 45  other.png\r\n",
         "002V002010011   2   3   4   a.png\r\n"
         "002C00200000513 143 120 45  other.png\r\n" + kOrderingDefaults},
        {"ordering: common records below a blank line go too", kOrderingFile,
         "002V002010011   2   3   4   a.png\r\n\r\n002C00100000220 143 120 45  hsy.pngN\r\n",
         "002V002010011   2   3   4   a.png\r\n" + kOrderingDefaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = "TXT/" + std::string(c.file);
        tw.Write(path, c.before);
        store.SeedDefaultRecords(c.file);
        EXPECT_EQ(tw.Read(path), c.after);
    }
}

TEST_F(StoreTest, SeedingLeavesACompleteFileAlone) {
    // Bare line feeds show whether the file was rewritten.
    std::string home = "C000015000000000100 40  160 60  hsy.png\nC1\nC2\nC3\nC4\nC5\n";
    tw.Write("TXT/process.txt", home);
    std::string layout = "002C00100000220 143 120 45  hsy.png\n002C00300000513 143 120 45  ydcp.png";
    tw.Write("TXT/layout.txt", layout);
    store.SeedDefaultRecords(kHomeFile);
    store.SeedDefaultRecords(kOrderingFile);
    EXPECT_EQ(Process(), home);
    EXPECT_EQ(Layout(), layout);
}

TEST_F(StoreTest, AnIncompleteHomeFileIsReseededOnEveryEntry) {
    tw.Write("TXT/process.txt", "");
    store.SeedDefaultRecords(kHomeFile);
    store.AppendRecord(kHomeFile, "C000025000000000extra.png");
    store.SeedDefaultRecords(kHomeFile);
    EXPECT_EQ(Process(), kHomeDefaults);
}

// --- The workspace checks ------------------------------------------------------

TEST_F(StoreTest, CatalogueCheckListsCategoryFileFirst) {
    std::vector<std::string> notice{"stale"};
    EXPECT_FALSE(store.CheckCatalogueFiles(notice));
    EXPECT_EQ(notice, (std::vector<std::string>{Gbk("TXT\\菜品类别表.txt"), Gbk("TXT\\菜品表.txt")}));

    tw.Write("TXT/菜品表.txt", "");
    EXPECT_FALSE(store.CheckCatalogueFiles(notice));
    EXPECT_EQ(notice, std::vector<std::string>{Gbk("TXT\\菜品类别表.txt")});

    tw.Write("TXT/菜品类别表.txt", "");
    EXPECT_TRUE(store.CheckCatalogueFiles(notice));
    EXPECT_TRUE(notice.empty());

    // A folder of that name is not a file.
    fs::remove(tw.Path("TXT/菜品表.txt"));
    fs::create_directory(tw.Path("TXT/菜品表.txt"));
    EXPECT_FALSE(store.CheckCatalogueFiles(notice));
    EXPECT_EQ(notice, std::vector<std::string>{Gbk("TXT\\菜品表.txt")});
}

TEST_F(StoreTest, PictureCheckOnAnOrderingFile) {
    tw.Write("TP/12345.jpg", "x");
    tw.Write("TP/cp_item.png", "x");
    tw.Write("TXT/layout.txt",
             "002V0020100112  34  56  78  12345.jpgN\r\n"
             "002V0020100112  34  56  78  54321.jpgN\r\n"
             "002G0020100112  34  56  78  0000100002\r\n");
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, std::vector<std::string>{"54321.jpgN"});

    fs::remove(tw.Path("TP/cp_item.png"));
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"54321.jpgN", "TP\\cp_item.png"}));

    tw.Write("TP/54321.jpg", "x");
    tw.Write("TP/cp_item.png", "x");
    EXPECT_TRUE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_TRUE(notice.empty());
}

TEST_F(StoreTest, PictureCheckLookUps) {
    tw.Write("TP/cp_item.png", "x");
    tw.Write("TP/Hsy.PNG", "x");
    tw.Write("TP/" + GbkToUtf8(Gbk("菜单背景.jpg")), "x");
    tw.Write("TP/abcdefghijklmnop.jpg", "x");       // 20 characters
    tw.Write("TP/abcdefghijklmnopqrstu.jpg", "x");  // 25 characters
    tw.Write("TP/longnamelongnamelong", "x");       // the first 20 of a longer name
    tw.Write("TXT/secret.txt", "x");
    fs::create_directory(tw.Path("TP/folder.png"));
    struct Case {
        const char* what;
        std::string record;
        bool found;
    } cases[] = {
        {"case does not matter", "002V002010011   2   3   4   hsy.png", true},
        {"GBK name", "002V002010011   2   3   4   " + Gbk("菜单背景.jpg"), true},
        {"background records are tested", "002B002010010000111122223333" + Gbk("菜单背景.jpg"), true},
        {"exactly 20 columns", "002V002010011   2   3   4   abcdefghijklmnop.jpg", true},
        {"longer names: only 20 columns are looked up", "002V002010011   2   3   4   abcdefghijklmnopqrstu.jpg",
         false},
        {"a file of the shortened name passes", "002V002010011   2   3   4   longnamelongnamelongname.png", true},
        {"a folder is not a picture", "002V002010011   2   3   4   folder.png", false},
        {"no way out of TP", "002V002010011   2   3   4   ..\\TXT\\secret.txt", false},
        {"no way out of TP (slash)", "002V002010011   2   3   4   ../TXT/secret.txt", false},
        {"invalid GBK is not found", "002V002010011   2   3   4   \xff\x80.png", false},
        {"tables are not pictures", "002G002010011   2   3   4   0000100002", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/layout.txt", c.record + "\r\n");
        std::vector<std::string> notice;
        EXPECT_EQ(store.CheckPicturesExist(kOrderingFile, notice), c.found);
        if (!c.found) {
            ASSERT_EQ(notice.size(), 1u);
            std::string window = c.record.size() > 28 ? c.record.substr(28, 20) : "";
            EXPECT_EQ(notice[0], window);
        }
    }
}

// The checks list TP once instead of asking the workspace per record: they
// must find exactly what the workspace finds.
TEST_F(StoreTest, PictureCheckFindsWhatTheWorkspaceFinds) {
    tw.Write("TP/cp_item.png", "x");
    tw.Write("TP/Upper.PNG", "x");
    tw.Write("TP/twice.png", "x");
    tw.Write("TP/TWICE.PNG", "x");
    tw.Write("TP/" + GbkToUtf8(Gbk("宫保鸡丁.jpg")), "x");
    tw.Write("TP/sub/inner.png", "x");
    fs::create_directory(tw.Path("TP/dir.png"));
    fs::create_symlink("missing-target.png", tw.Path("TP/dangling.png"));
    fs::create_symlink("Upper.PNG", tw.Path("TP/link.png"));
    tw.Write("TP/Dangling.PNG", "x");  // a case variant of the dangling link
    const std::string names[] = {
        "upper.png", "UPPER.PNG", "Upper.PNG", "twice.png", "Twice.Png", Gbk("宫保鸡丁.jpg"), Gbk("宫保鸡丁.JPG"),
        "sub\\inner.png", "SUB/INNER.PNG", "sub", "dir.png", "dangling.png", "DANGLING.png", "link.png",
        "LINK.PNG", "none.png", "..\\TP\\upper.png", ".", "\xff\xfe.png", "upper.png.",
    };
    int found = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        tw.Write("TXT/layout.txt", "002V002010011   2   3   4   " + name + "\r\n");
        std::vector<std::string> notice;
        bool expected = tw.ws().IsFileGbk("TP\\" + name);
        EXPECT_EQ(store.CheckPicturesExist(kOrderingFile, notice), expected);
        found += expected;
    }
    // Both answers occur (upper.png is found, none.png is not).
    EXPECT_GT(found, 5);
    EXPECT_LT(found, static_cast<int>(std::size(names)));
}

TEST_F(StoreTest, PictureCheckOnAHomeFileReadsColumn33) {
    tw.Write("TP/cp_item.png", "x");
    tw.Write("TP/hsy.png", "x");
    tw.Write("TP/syj.png", "x");
    tw.Write("TXT/process.txt", kHomeDefaults + "B0000200002000000000111122223333bg.jpg\r\n");
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPicturesExist(kHomeFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"dh_meal.png", "bg.jpg"}));
}

// Blank lines, which text editors leave, are no records: the checks pass
// over them. A line that ends before its file name is listed by its number.
TEST_F(StoreTest, PictureChecksPassOverBlankLinesAndNumberShortOnes) {
    tw.Write("TP/cp_item.png", "x");
    tw.Write("TP/a.png", "x");
    const std::string a = "002V002010011   2   3   4   a.png";
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> notice;
    } cases[] = {
        {"a trailing blank line", a + "\r\n\r\n", {}},
        {"blank lines between records", a + "\r\n\r\n   \r\n\t\n" + a + "\r\n", {}},
        {"a line of blanks without an end", a + "\r\n  ", {}},
        {"a line cut before its name", a + "\r\n\r\n002V0020\r\n", {Gbk("TXT\\layout.txt第3行记录不完整！")}},
        {"a line whose name is blank", "002V002010011   2   3   4       \r\n" + a,
         {Gbk("TXT\\layout.txt第1行记录不完整！")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/layout.txt", c.file);
        std::vector<std::string> notice;
        EXPECT_EQ(store.CheckPicturesExist(kOrderingFile, notice), c.notice.empty());
        EXPECT_EQ(notice, c.notice);
        EXPECT_EQ(store.CheckPictureSizes(kOrderingFile, notice), c.notice.empty());
        EXPECT_EQ(notice, c.notice);
    }
}

// Since a blank line no longer stops the deletions, entering a mode again
// never appends copies of default records the file already holds.
TEST_F(StoreTest, SeedingAgainAddsNoCopies) {
    const std::string entry = "T000011000000000300 300 100 100 enter.png\r\n";
    struct Case {
        const char* what;
        std::string_view file;
        std::string before, after;
    } cases[] = {
        {"home defaults and a trailing blank line", kHomeFile, kHomeDefaults + entry + "\r\n", entry + kHomeDefaults},
        {"home: a blank line in the middle", kHomeFile, "C000015000000000100 40  160 60  hsy.png\r\n \r\n" + entry,
         entry + kHomeDefaults},
        {"ordering: flagged hsy after a blank line", kOrderingFile,
         "\r\n002C00100000220 143 120 45  hsy.pngN\r\n002C00300000513 143 120 45  ydcp.png\r\n\r\n",
         kOrderingDefaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "TXT/" + std::string(c.file);
        tw.Write(path, c.before);
        for (int entry = 1; entry <= 3; ++entry) {
            SCOPED_TRACE(entry);
            store.SeedDefaultRecords(c.file);
            EXPECT_EQ(tw.Read(path), c.after);
        }
    }
}

TEST_F(StoreTest, PictureCheckReportsAMissingRecordFile) {
    tw.Write("TP/cp_item.png", "x");
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, std::vector<std::string>{"TXT\\layout.txt"});
    EXPECT_FALSE(store.CheckPictureSizes(kHomeFile, notice));
    EXPECT_EQ(notice, std::vector<std::string>{"TXT\\process.txt"});
}

TEST_F(StoreTest, PictureCheckWithoutATpFolder) {
    fs::remove(tw.Path("TP"));
    tw.Write("TXT/layout.txt", kOrderingDefaults);
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"hsy.png", "ydcp.png", "TP\\cp_item.png"}));
}

TEST_F(StoreTest, PictureSizesUpToOneMebibyte) {
    tw.WriteSized("TP/exact.png", 1048576);
    tw.WriteSized("TP/over.png", 1048577);
    tw.WriteSized("TP/cp_item.png", 10);
    tw.Write("TXT/layout.txt",
             "002V002010011   2   3   4   exact.png\r\n"
             "002V002010011   2   3   4   over.pngN\r\n"
             "002G002010011   2   3   4   0000100002\r\n"
             "002V002010011   2   3   4    exact.png \r\n");  // blanks trimmed before the size is taken
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPictureSizes(kOrderingFile, notice));
    EXPECT_EQ(notice, std::vector<std::string>{"over.pngN"});

    tw.WriteSized("TP/cp_item.png", 1048577);
    EXPECT_FALSE(store.CheckPictureSizes(kOrderingFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"over.pngN", "TP\\cp_item.png"}));
}

TEST_F(StoreTest, PictureSizeOfAMissingPictureFails) {
    tw.WriteSized("TP/cp_item.png", 10);
    tw.Write("TXT/layout.txt", "002V002010011   2   3   4   gone.png\r\n");
    std::vector<std::string> notice;
    EXPECT_THROW(store.CheckPictureSizes(kOrderingFile, notice), EFOpenError);
    tw.WriteSized("TP/gone.png", 10);
    fs::remove(tw.Path("TP/cp_item.png"));
    EXPECT_THROW(store.CheckPictureSizes(kOrderingFile, notice), EFOpenError);
}

// --- Failures: missing files, full disks, read-only folders ----------------------

TEST(StoreFailures, WithoutTheTxtFolderEveryLoadFails) {
    TestWorkspace tw(false);
    RecordStore store(tw.ws());
    std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"LoadLines", [&] { store.LoadLines(kOrderingFile); }},
        {"AppendRecord", [&] { store.AppendRecord(kOrderingFile, "x"); }},
        {"DeleteRecordsByPrefix", [&] { store.DeleteRecordsByPrefix(kOrderingFile, "x"); }},
        {"DeleteRecordById", [&] { store.DeleteRecordById("12345"); }},
        {"ChildLevels", [&] { store.ChildLevels("00001"); }},
        {"DeleteLevelRecords", [&] { store.DeleteLevelRecords("00001"); }},
        {"DeleteLevelSubtree", [&] { store.DeleteLevelSubtree("00001"); }},
        {"NewElementId", [&] { store.NewElementId(); }},
        {"IsRecordFileComplete", [&] { store.IsRecordFileComplete(kHomeFile); }},
        {"SeedDefaultRecords", [&] { store.SeedDefaultRecords(kOrderingFile); }},
        {"RecordBatch", [&] {
             RecordBatch batch(store, kOrderingFile);
             batch.AppendRecord("x");
         }},
    };
    for (auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        EXPECT_THROW(op(), EFOpenError);
    }
    EXPECT_FALSE(tw.Exists("TXT"));
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckCatalogueFiles(notice));
    EXPECT_EQ(notice.size(), 2u);
}

// Runs `op` in a child process. `limit` > 0: its files may not grow past
// that many bytes (the disk is "full" there). `ordinary`: it runs as an
// ordinary user, "nobody" when the test runs as root (root may write any
// file). Returns what the child saw: 0 no failure, 1 EInOutError, 2 another
// failure kind, 3 something else, 4 the limits could not be set.
int RunInChild(rlim_t limit, bool ordinary, const std::function<void()>& op) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (limit > 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit rl{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(4);
        }
        if (ordinary && ::geteuid() == 0) {
            const passwd* pw = ::getpwnam("nobody");
            if (!pw || ::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0)
                ::_exit(4);
        }
        int code = 0;
        try {
            op();
        } catch (const EInOutError&) {
            code = 1;
        } catch (const Exception&) {
            code = 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

int RunWithFileSizeLimit(rlim_t limit, const std::function<void()>& op) { return RunInChild(limit, false, op); }
int RunAsOrdinaryUser(const std::function<void()>& op) { return RunInChild(0, true, op); }

TEST(StoreFailures, AFullDiskLosesNothing) {
    // Big files whose rewrite cannot fit under the limit.
    std::string home, layout;
    for (int i = 1; i <= 400; ++i) {
        home += "T00001" + FormatHomeId(i) + "00000100 40  160 60  p" + std::to_string(i) + ".png\r\n";
        layout += "002V00201001" "1   2   3   4   " + FormatHomeId(i) + ".jpg\r\n";
    }
    home += "C000025000000000x.png\r\n";
    const rlim_t limit = 4096;
    ASSERT_GT(home.size(), limit);

    struct Case {
        const char* what;
        std::function<void(const RecordStore&)> op;
    } cases[] = {
        {"DeleteRecordsByPrefix", [](const RecordStore& s) { s.DeleteRecordsByPrefix(kOrderingFile, "002V002010011   2   3   4   00001"); }},
        {"AppendRecord", [](const RecordStore& s) { s.AppendRecord(kOrderingFile, "002V002010011   2   3   4   x"); }},
        {"DeleteRecordById", [](const RecordStore& s) { s.DeleteRecordById("00007"); }},
                // Levels whose deletion leaves the file too big for the limit.
        {"DeleteLevelRecords", [](const RecordStore& s) { s.DeleteLevelRecords("00002"); }},
        {"DeleteLevelSubtree", [](const RecordStore& s) { s.DeleteLevelSubtree("00399"); }},
        {"SeedDefaultRecords home", [](const RecordStore& s) { s.SeedDefaultRecords(kHomeFile); }},
        {"SeedDefaultRecords ordering", [](const RecordStore& s) { s.SeedDefaultRecords(kOrderingFile); }},
        {"RecordBatch", [](const RecordStore& s) {
             RecordBatch b(s, kOrderingFile);
             b.DeleteRecordsByPrefix("002V002010011   2   3   4   00001");
             b.AppendRecord("002V002010011   2   3   4   x");
             b.Commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorkspace tw;
        tw.Write("TXT/process.txt", home);
        tw.Write("TXT/layout.txt", layout);
        RecordStore store(tw.ws());
        EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { c.op(store); }), 1);
        EXPECT_EQ(tw.Read("TXT/process.txt"), home);
        EXPECT_EQ(tw.Read("TXT/layout.txt"), layout);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tw.Path("TXT"))) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"layout.txt", "process.txt"}));
    }
}

TEST(StoreFailures, AnAppendCutShortIsTakenBackWhole) {
    // The file ends 10 bytes below the limit: the record is written in part,
    // then the write fails.
    TestWorkspace tw;
    const rlim_t limit = 4096;
    std::string before(limit - 10, 'a');
    before += "\r\n";
    tw.Write("TXT/layout.txt", before);
    RecordStore store(tw.ws());
    EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { store.AppendRecord(kOrderingFile, std::string(40, 'b')); }), 1);
    EXPECT_EQ(tw.Read("TXT/layout.txt"), before);
    // Under the limit the same append goes through.
    EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { store.AppendRecord(kOrderingFile, "b"); }), 0);
    EXPECT_EQ(tw.Read("TXT/layout.txt"), before + "b\r\n");
}

// Every rewrite of a record file, as the editor's commands make them.
const std::vector<std::pair<const char*, std::function<void(const RecordStore&)>>> kRewrites = {
    {"DeleteRecordsByPrefix", [](const RecordStore& s) { s.DeleteRecordsByPrefix(kHomeFile, "T00001"); }},
    {"DeleteRecordById", [](const RecordStore& s) { s.DeleteRecordById("00010"); }},
    {"DeleteLevelRecords", [](const RecordStore& s) { s.DeleteLevelRecords("00010"); }},
    {"DeleteLevelSubtree", [](const RecordStore& s) { s.DeleteLevelSubtree("00010"); }},
    {"DeleteElementAndSubtree", [](const RecordStore& s) { s.DeleteElementAndSubtree("00010"); }},
    {"SeedDefaultRecords", [](const RecordStore& s) { s.SeedDefaultRecords(kHomeFile); }},
    {"RecordBatch (a page save)", [](const RecordStore& s) {
         RecordBatch b(s, kHomeFile);
         b.DeleteRecordsByPrefix("T00001");
         b.AppendRecord("T000010002000000100 40  160 60  moved.png");
         b.Commit();
     }},
    {"AppendRecord", [](const RecordStore& s) { s.AppendRecord(kHomeFile, "T000010002000000x.png"); }},
};

const std::string kTree =
    "T000010001000000100 40  160 60  p.png\r\n"
    "T000100002000001a.png\r\n"
    "B000100001000000000111122223333bg.jpg\r\n";

// A workspace the child can reach as another user, the record file owned by
// that user when the test runs as root.
void OpenToOrdinaryUser(const TestWorkspace& tw, fs::perms folder, fs::perms file) {
    const fs::path txt = tw.Path("TXT");
    const fs::path record = tw.Path("TXT/process.txt");
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("nobody");
        ASSERT_NE(pw, nullptr);
        ASSERT_EQ(::chown(record.c_str(), pw->pw_uid, pw->pw_gid), 0);
    }
    fs::permissions(tw.root(), fs::perms(0755));
    fs::permissions(record, file);
    fs::permissions(txt, folder);
}

TEST(StoreFailures, AReadOnlyRecordFileIsNeverRewritten) {
    for (const auto& [name, op] : kRewrites) {
        SCOPED_TRACE(name);
        TestWorkspace tw;
        tw.Write("TXT/process.txt", kTree);
        OpenToOrdinaryUser(tw, fs::perms(0777), fs::perms(0444));
        RecordStore store(tw.ws());
        EXPECT_EQ(RunAsOrdinaryUser([&] { op(store); }), 1);
        EXPECT_EQ(tw.Read("TXT/process.txt"), kTree);
        fs::permissions(tw.Path("TXT"), fs::perms(0755));
        EXPECT_EQ(std::distance(fs::directory_iterator(tw.Path("TXT")), fs::directory_iterator()), 1);
    }
}

TEST(StoreFailures, AReadOnlyFolderWithAWritableFileTakesTheRewrite) {
    for (const auto& [name, op] : kRewrites) {
        SCOPED_TRACE(name);
        TestWorkspace tw;
        tw.Write("TXT/process.txt", kTree);
        RecordStore store(tw.ws());
        op(store);
        const std::string expected = *tw.Read("TXT/process.txt");
        ASSERT_NE(expected, kTree);
        tw.Write("TXT/process.txt", kTree);
        OpenToOrdinaryUser(tw, fs::perms(0555), fs::perms(0644));
        EXPECT_EQ(RunAsOrdinaryUser([&] { op(store); }), 0);
        EXPECT_EQ(tw.Read("TXT/process.txt"), expected);
        fs::permissions(tw.Path("TXT"), fs::perms(0755));
        EXPECT_EQ(std::distance(fs::directory_iterator(tw.Path("TXT")), fs::directory_iterator()), 1);
    }
}

TEST(StoreFailures, AnUnreadableFileFailsToLoad) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop root";
    TestWorkspace tw;
    tw.Write("TXT/layout.txt", "a\n");
    fs::permissions(tw.Path("TXT/layout.txt"), fs::perms(0));
    RecordStore store(tw.ws());
    EXPECT_THROW(store.DeleteRecordsByPrefix(kOrderingFile, "a"), EFOpenError);
    fs::permissions(tw.Path("TXT/layout.txt"), fs::perms(0644));
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "a\n");
}

TEST(StoreFailures, AFolderInPlaceOfTheRecordFile) {
    // Stands in for an unreadable file when running as root.
    TestWorkspace tw;
    fs::create_directory(tw.Path("TXT/layout.txt"));
    RecordStore store(tw.ws());
    EXPECT_THROW(store.LoadLines(kOrderingFile), EFOpenError);
    EXPECT_THROW(store.DeleteRecordsByPrefix(kOrderingFile, "a"), EFOpenError);
    EXPECT_THROW(store.AppendRecord(kOrderingFile, "a"), EFOpenError);
    EXPECT_TRUE(fs::is_directory(tw.Path("TXT/layout.txt")));
}

TEST(StoreFailures, BadCoordinatesFailToReadAndChangeNothing) {
    TestWorkspace tw;
    const std::string file = "002V00201001" "1   " "x2  " "3   " "4   " "a.png\r\n";
    tw.Write("TXT/layout.txt", file);
    RecordStore store(tw.ws());
    auto lines = store.LoadLines(kOrderingFile);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THROW(OrderingBounds(CutOrderingLine(lines[0])), EConvertError);
    EXPECT_EQ(tw.Read("TXT/layout.txt"), file);
}

} // namespace
} // namespace qv::records
