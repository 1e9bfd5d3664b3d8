// The mode checks and the default records.
#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/tests/store_fixture.h"
#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::records {
namespace {

using testing::StoreTest;
using testing::TestWorkspace;
using testing::kHomeDefaults;
using testing::kOrderingDefaults;
namespace fs = std::filesystem;

// --- Completeness and seeding ------------------------------------------------

TEST_F(StoreTest, HomeFileCompleteness) {
    // The home file is complete at a count of exactly 6: one for each line starting with T000011
    // to T000014 and one for each C line. kHomeDefaults brings 3 (two C lines and T000012), so
    // these three entries supply the rest.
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
    // The count is compared with ==, so a second T000011 line takes it to 7 and the file is
    // incomplete again. The last case reaches 6 with C lines alone, although it has none of the T
    // entries.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tw.Write("TXT/process.txt", c.file);
        EXPECT_EQ(store.IsRecordFileComplete(kHomeFile), c.complete);
    }
}

// The ordering file needs a count of exactly 2 among lines starting with 002C. The text from
// offset 28 to the end of the line must equal hsy.png or ydcp.png, so a flag, a trailing blank or
// capitals prevent a match. The two names are not tracked separately, which is why hsy.png twice
// also gives 2.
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
    // Any file other than the home and ordering files is reported incomplete before it is loaded,
    // even with content that would pass as an ordering file.
    tw.Write("TXT/video.txt", kOrderingDefaults);
    EXPECT_FALSE(store.IsRecordFileComplete("video.txt"));
}

// Seeding appends only defaults the file does not hold, judged by identity and not by position or
// picture. A home common picture matches by its element id alone: C00002 50000 stands in for the
// default C00001 50000. The ordering entry must match its level too, so T00002 20000 does not. An
// ordering common picture matches by its first 12 characters, such as 002C00100000.
TEST_F(StoreTest, SeedingWritesExactlyTheDefaultRecords) {
    struct Case {
        const char* what;
        std::string_view file;
        std::string before, after;
    } cases[] = {
        {"fresh home file", kHomeFile, "", kHomeDefaults},
        {"fresh ordering file", kOrderingFile, "", kOrderingDefaults},
        {"home: the entry and a common picture the operator moved stay, the missing one is added", kHomeFile,
         "T000012000000000999 999 999 999 moved.png\n"
         "C000025000000000somewhere.png\n"
         "T000011000000000300 300 100 100 enter.png\n"
         "T000021234500001x.png",
         "T000012000000000999 999 999 999 moved.png\n"
         "C000025000000000somewhere.png\n"
         "T000011000000000300 300 100 100 enter.png\n"
         "T000021234500001x.png\r\n"
         "C000016000000000400 40  160 60  syj.png\r\n"},
        {"home: an entry on another level is not the ordering entry", kHomeFile,
         "T000022000000000999 999 999 999 moved.png\r\n",
         "T000022000000000999 999 999 999 moved.png\r\n" + kHomeDefaults},
        {"ordering: the flagged hsy is the operator's and stays", kOrderingFile,
         "002C00100000220 143 120 45  hsy.pngN\r\n"
         "002V002010011   2   3   4   a.png\r\n"
         "002C00300000513 143 120 45  ydcp.png\r\n"
         "002C00200000513 143 120 45  other.png\r\n",
         "002C00100000220 143 120 45  hsy.pngN\r\n"
         "002V002010011   2   3   4   a.png\r\n"
         "002C00300000513 143 120 45  ydcp.png\r\n"
         "002C00200000513 143 120 45  other.png\r\n"},
        {"ordering: a missing ydcp is added below a blank line", kOrderingFile,
         "002V002010011   2   3   4   a.png\r\n\r\n002C00100000  20  30 120 45  hsy.pngN\r\n",
         "002V002010011   2   3   4   a.png\r\n\r\n002C00100000  20  30 120 45  hsy.pngN\r\n"
         "002C00300000513 143 120 45  ydcp.png\r\n"},
    };
    // Comparing whole files byte for byte also covers line ends: existing bare line feeds stay as
    // they are, while an unfinished last line gets its CR LF before the first appended record.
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
    // Six C lines make the count 6, so seeding returns early. Without that return the missing
    // syj.png and dh_meal.png records would be appended here.
    tw.Write("TXT/process.txt", home);
    std::string layout = "002C00100000220 143 120 45  hsy.png\n002C00300000513 143 120 45  ydcp.png";
    tw.Write("TXT/layout.txt", layout);
    store.SeedDefaultRecords(kHomeFile);
    store.SeedDefaultRecords(kOrderingFile);
    EXPECT_EQ(Process(), home);
    EXPECT_EQ(Layout(), layout);
}

// A file that stays incomplete by the count (no administrator entry) keeps
// what the operator did with the default pictures on every later entry.
TEST_F(StoreTest, ReseedingNeverMovesOrRemovesTheOperatorsRecords) {
    tw.Write("TXT/process.txt", "");
    store.SeedDefaultRecords(kHomeFile);
    // The count is 4 (three C lines and T000012), so the file is incomplete and seeding compares
    // every default on each pass. All three are recognised in spite of their new coordinates,
    // which leaves nothing to append.
    const std::string edited = "C000015000000000  1   2 160 60  hsy.png\r\n"
                               "C000016000000000  3   4 160 60  syj.png\r\n"
                               "T000012000000000  5   6 213 307 dh_meal.png\r\n"
                               "C000025000000000extra.png\r\n";
    tw.Write("TXT/process.txt", edited);
    for (int entry = 1; entry <= 2; ++entry) {
        store.SeedDefaultRecords(kHomeFile);
        EXPECT_EQ(Process(), edited);
    }
}

// Since a blank line no longer stops the deletions, entering a mode again
// never appends copies of default records the file already holds.
TEST_F(StoreTest, SeedingAgainAddsNoCopies) {
    // With this entry the home defaults count 4, still short of 6. Seeding therefore does not
    // return early, and only the search for held records prevents copies.
    const std::string entry = "T000011000000000300 300 100 100 enter.png\r\n";
    struct Case {
        const char* what;
        std::string_view file;
        std::string before, after;
    } cases[] = {
        {"home defaults and a trailing blank line", kHomeFile, kHomeDefaults + entry + "\r\n",
         kHomeDefaults + entry + "\r\n"},
        {"home: a blank line in the middle", kHomeFile, "C000015000000000100 40  160 60  hsy.png\r\n \r\n" + entry,
         "C000015000000000100 40  160 60  hsy.png\r\n \r\n" + entry +
             "C000016000000000400 40  160 60  syj.png\r\n"
             "T000012000000000150 200 213 307 dh_meal.png\r\n"},
        {"ordering: flagged hsy after a blank line", kOrderingFile,
         "\r\n002C00100000220 143 120 45  hsy.pngN\r\n002C00300000513 143 120 45  ydcp.png\r\n\r\n",
         "\r\n002C00100000220 143 120 45  hsy.pngN\r\n002C00300000513 143 120 45  ydcp.png\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = "TXT/" + std::string(c.file);
        tw.Write(path, c.before);
        // The first pass may append what is missing; the second and third must then recognise
        // those records as held. The expected content is the same after each pass, so a single
        // extra copy fails the test.
        for (int entry = 1; entry <= 3; ++entry) {
            SCOPED_TRACE(entry);
            store.SeedDefaultRecords(c.file);
            EXPECT_EQ(tw.Read(path), c.after);
        }
    }
}


// --- The workspace checks ------------------------------------------------------

TEST_F(StoreTest, CatalogueCheckListsCategoryFileFirst) {
    // The stale entry shows that the check clears the caller's list before adding its own
    // findings.
    std::vector<std::string> notice{"stale"};
    EXPECT_FALSE(store.CheckCatalogueFiles(notice));
    EXPECT_EQ(notice, (std::vector<std::string>{Gbk("TXT\\菜品类别表.txt"), Gbk("TXT\\菜品表.txt")}));

    // An empty file is enough, because the check asks only whether the file exists. The names on
    // disk are UTF-8, while the notice holds them in GBK.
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

// A trailing N is a flag and is removed before the lookup, so 12345.jpgN finds 12345.jpg. The
// notice still shows the name as the record has it, flag included. The G record is a table and is
// skipped, so 0000100002 is not looked up as a picture.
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

    // cp_item.png is tested after all records, whether or not a record names it. It is therefore
    // listed last, and with its TP folder, unlike the names taken from records.
    fs::remove(tw.Path("TP/cp_item.png"));
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"54321.jpgN", "TP\\cp_item.png"}));

    tw.Write("TP/54321.jpg", "x");
    tw.Write("TP/cp_item.png", "x");
    EXPECT_TRUE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_TRUE(notice.empty());
}

// The file name is read from a window of 20 bytes starting at offset 28. A longer name is cut and
// looked up in its short form: the 25 characters of abcdefghijklmnopqrstu.jpg become
// abcdefghijklmnopqrst, which is not in TP, whereas longnamelongnamelongname.png becomes
// longnamelongnamelong, which is.
TEST_F(StoreTest, PictureCheckLookUps) {
    tw.Write("TP/cp_item.png", "x");
    tw.Write("TP/Hsy.PNG", "x");
    // Stored under its UTF-8 name, but looked up from GBK bytes in the record. The window counts
    // bytes, so this name takes 12 of the 20 columns.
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
            // cp_item.png exists, so the record under test is the only possible finding.
            ASSERT_EQ(notice.size(), 1u);
            // The notice carries the raw window, cut to 20 bytes but not converted, so even the
            // invalid GBK bytes come back unchanged.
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
    // Two names differing only in case: an exact spelling must pick its own entry, and any other
    // spelling falls back to the first one listed.
    tw.Write("TP/twice.png", "x");
    tw.Write("TP/TWICE.PNG", "x");
    tw.Write("TP/" + GbkToUtf8(Gbk("宫保鸡丁.jpg")), "x");
    tw.Write("TP/sub/inner.png", "x");
    fs::create_directory(tw.Path("TP/dir.png"));
    // A dangling link is listed in the folder but is not a regular file, so it must not pass as a
    // picture. The link to Upper.PNG below leads to a regular file and does.
    fs::create_symlink("missing-target.png", tw.Path("TP/dangling.png"));
    fs::create_symlink("Upper.PNG", tw.Path("TP/link.png"));
    // The exact name dangling.png must still resolve to the broken link and fail, instead of
    // falling through to this file.
    tw.Write("TP/Dangling.PNG", "x");  // a case variant of the dangling link
    // None of these names ends in N or is longer than 20 bytes. The check would otherwise strip or
    // cut the name, and the two sides would be looking up different strings. Names with folder
    // parts, and the single dot, are passed on to the workspace and not looked up in the list.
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
        // The expected answer is taken from the workspace itself, so this test follows its
        // matching rules instead of restating them.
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
        // Both checks share one walk over the records, so they must give the same findings for
        // incomplete lines. The list can be reused because the walk clears it first.
        EXPECT_EQ(store.CheckPictureSizes(kOrderingFile, notice), c.notice.empty());
        EXPECT_EQ(notice, c.notice);
    }
}

// A record file that cannot be opened becomes the only finding: the walk catches the EFOpenError
// from loading and returns before testing any picture, cp_item.png included.
TEST_F(StoreTest, PictureCheckReportsAMissingRecordFile) {
    tw.Write("TP/cp_item.png", "x");
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, std::vector<std::string>{"TXT\\layout.txt"});
    EXPECT_FALSE(store.CheckPictureSizes(kHomeFile, notice));
    EXPECT_EQ(notice, std::vector<std::string>{"TXT\\process.txt"});
}

TEST_F(StoreTest, PictureCheckWithoutATpFolder) {
    // Works only because the folder is still empty. Without TP the list of pictures is empty, so
    // every name counts as missing and nothing is thrown.
    fs::remove(tw.Path("TP"));
    tw.Write("TXT/layout.txt", kOrderingDefaults);
    std::vector<std::string> notice;
    EXPECT_FALSE(store.CheckPicturesExist(kOrderingFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"hsy.png", "ydcp.png", "TP\\cp_item.png"}));
}

TEST_F(StoreTest, PictureSizesUpToOneMebibyte) {
    // The limit is inclusive: 1048576 bytes pass and one byte more fails.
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

    // The size limit applies to cp_item.png as well, again as the last finding.
    tw.WriteSized("TP/cp_item.png", 1048577);
    EXPECT_FALSE(store.CheckPictureSizes(kOrderingFile, notice));
    EXPECT_EQ(notice, (std::vector<std::string>{"over.pngN", "TP\\cp_item.png"}));
}

// Only loading the record file is guarded by a catch. A picture that cannot be opened makes the
// size check throw instead of adding a finding, so a caller that wants missing pictures listed has
// to use CheckPicturesExist.
TEST_F(StoreTest, PictureSizeOfAMissingPictureFails) {
    tw.WriteSized("TP/cp_item.png", 10);
    tw.Write("TXT/layout.txt", "002V002010011   2   3   4   gone.png\r\n");
    std::vector<std::string> notice;
    EXPECT_THROW(store.CheckPictureSizes(kOrderingFile, notice), EFOpenError);
    // With the record's picture in place the walk gets as far as cp_item.png, whose absence throws
    // in the same way.
    tw.WriteSized("TP/gone.png", 10);
    fs::remove(tw.Path("TP/cp_item.png"));
    EXPECT_THROW(store.CheckPictureSizes(kOrderingFile, notice), EFOpenError);
}

} // namespace
} // namespace qv::records
