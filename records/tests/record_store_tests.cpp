// The record files as files: appends, prefix deletions, failures.
#include "records/record_store.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"
#include "records/tests/store_fixture.h"
#include "records/tests/test_workspace.h"
#include "platform/tests/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <pwd.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::records {
namespace {

using testing::StoreTest;
using testing::TestWorkspace;
using testing::kHomeDefaults;
using testing::kOrderingDefaults;
namespace fs = std::filesystem;

// --- AppendRecord ----------------------------------------------------------

TEST_F(StoreTest, AppendKeepsTheFileAndEndsItsLastLine) {
    // Each row gives the file's bytes, the record and the exact bytes expected after the append.
    // Bytes already in the file stay as they are, and CR LF goes in front of the record just where
    // the last line has no end. Traced: "a\r\nx" plus "b" first ends the x line, then adds
    // "b\r\n". A lone CR counts as a line end, so "a\r" gets no extra CR LF.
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
        // The rows share one workspace, so each row sets the whole file anew before its append.
        tw.Write("TXT/layout.txt", c.before);
        store.AppendRecord(kOrderingFile, c.record);
        EXPECT_EQ(Layout(), c.after);
    }
}

TEST_F(StoreTest, AppendFindsTheFileWithoutRegardToCase) {
    // Both the folder and the file get a spelling that differs in case from TXT/layout.txt, so
    // each part of the path has to be matched without regard to case.
    fs::rename(tw.Path("TXT"), tw.Path("txt"));
    tw.Write("txt/Layout.TXT", "a\r\n");
    store.AppendRecord(kOrderingFile, "b");
    EXPECT_EQ(tw.Read("txt/Layout.TXT"), "a\r\nb\r\n");
    // On a case-sensitive file system a second file here would mean that the records are now split
    // between two spellings of one name.
    EXPECT_FALSE(tw.Exists("txt/layout.txt"));
}

TEST_F(StoreTest, AppendOnAMissingFileFailsAndCreatesNothing) {
    // An ordinary open for appending would create the file; here a missing record file has to stay
    // an error.
    EXPECT_THROW(store.AppendRecord(kOrderingFile, "002V"), EFOpenError);
    EXPECT_FALSE(tw.Exists("TXT/layout.txt"));
    // Empty text never opens the file.
    EXPECT_NO_THROW(store.AppendRecord(kOrderingFile, ""));
    EXPECT_FALSE(tw.Exists("TXT/layout.txt"));
}

TEST_F(StoreTest, AppendRefusesLineBreaksInsideARecord) {
    // A file name with a line break would otherwise inject a second record.
    tw.Write("TXT/layout.txt", "a\r\n");
    // CR LF, a lone LF and a lone CR are each refused, even at the very end of the text, since the
    // append writes the line end itself. The file is compared after each try because a refusal
    // must come before the first byte is written.
    for (const char* bad : {"x\r\n002C00100000", "x\ny", "x\r"}) {
        EXPECT_THROW(store.AppendRecord(kOrderingFile, bad), EInOutError);
        EXPECT_EQ(Layout(), "a\r\n");
    }
}

// --- DeleteRecordsByPrefix ------------------------------------------------

TEST_F(StoreTest, DeleteByPrefixScanRules) {
    // A rewrite drops the matching lines and the blank ones, and ends each line it keeps with CR
    // LF. In the first row C1, C2 and C3 go, the empty and the two-space lines go with them, and
    // T1 and T2 remain. In "C1\r\r\nT2\r\n" the first CR ends C1 and the CR LF after it ends an
    // empty line. An empty prefix begins every line, so nothing is left.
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
    // The failed delete must not leave an empty file behind, which later loads would take for a
    // record file without records.
    EXPECT_FALSE(tw.Exists("TXT/process.txt"));
}

TEST_F(StoreTest, RewriteKeepsTheFileMode) {
    // The prefix below matches nothing, but the bare line feed has to become CR LF, so the file is
    // still rewritten and the mode check has something to prove.
    tw.Write("TXT/layout.txt", "a\n");
    // 0640 differs from the usual mode of a newly created file, so a replacement file that did not
    // take over the old mode would show.
    fs::permissions(tw.Path("TXT/layout.txt"), fs::perms(0640));
    store.DeleteRecordsByPrefix(kOrderingFile, "x");
    EXPECT_EQ(fs::status(tw.Path("TXT/layout.txt")).permissions(), fs::perms(0640));
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(tw.Path("TXT")), fs::directory_iterator()), 1);
}

// A record file kept elsewhere and linked into TXT: every save reaches the
// file the link names, and the link stays.
TEST_F(StoreTest, SavesThroughALinkReachItsTarget) {
    tw.Write("shared/layout.txt", "002V00201001a.png\r\n");
    // A relative link is resolved from the folder that holds it, so the target has to climb out of
    // TXT first.
    fs::create_symlink("../shared/layout.txt", tw.Path("TXT/layout.txt"));
    // The records follow each other through the different ways of saving: this delete removes a,
    // the append adds b, the batch swaps b for c, and the last append adds d. The target ends with
    // c and d only if each save went through the link.
    store.DeleteRecordsByPrefix(kOrderingFile, "002V00201001a");
    store.AppendRecord(kOrderingFile, "002V00201001b.png");
    RecordBatch batch(store, kOrderingFile);
    batch.DeleteRecordsByPrefix("002V00201001b");
    batch.AppendRecord("002V00201001c.png");
    batch.Commit();
    store.AppendRecord(kOrderingFile, "002V00201001d.png");
    // Renaming a new file over the link's own path would turn it into a regular file and cut it
    // off from the shared one, so both the link and the target's bytes are checked.
    EXPECT_TRUE(fs::is_symlink(tw.Path("TXT/layout.txt")));
    EXPECT_EQ(tw.Read("shared/layout.txt"), "002V00201001c.png\r\n002V00201001d.png\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(tw.Path("shared")), fs::directory_iterator()), 1);
}

// --- Failures: missing files, full disks, read-only folders ----------------------

TEST(StoreFailures, WithoutTheTxtFolderEveryLoadFails) {
    // With false the workspace comes without its TXT folder, which the check after the loop also
    // relies on.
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
             // There is no Commit here: the missing file has to show up while the batch is being
             // built, not when it is saved.
             RecordBatch batch(store, kOrderingFile);
             batch.AppendRecord("x");
         }},
    };
    for (auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        EXPECT_THROW(op(), EFOpenError);
    }
    // No operation, not even seeding the defaults, may create the folder on its way to failing.
    EXPECT_FALSE(tw.Exists("TXT"));
    std::vector<std::string> notice;
    // The catalogue check reports differently from the operations above: it returns false and
    // fills the notice list instead of throwing.
    EXPECT_FALSE(store.CheckCatalogueFiles(notice));
    EXPECT_EQ(notice.size(), 2u);
}

using qv::testing::RunInChild;

// The operation runs in a child so that the lowered limit does not stay with the test process. The
// result is 0 when the operation went through and 1 when it failed. Changes it makes in memory do
// not come back, so tests judge it by the files.
int RunWithFileSizeLimit(rlim_t limit, const std::function<void()>& op) { return RunInChild(limit, false, op); }
// A limit of 0 goes with the switch to an ordinary user; these tests are about permissions and not
// about size.
int RunAsOrdinaryUser(const std::function<void()>& op) { return RunInChild(0, true, op); }

TEST(StoreFailures, AFullDiskLosesNothing) {
    // Big files whose rewrite cannot fit under the limit.
    std::string home, layout;
    // With a five-digit id a layout line takes 39 bytes, so 400 of them make 15,600 bytes, nearly
    // four times the limit set below. Taking out a single record cannot bring the file under it.
    for (int i = 1; i <= 400; ++i) {
        home += "T00001" + FormatHomeId(i) + "00000100 40  160 60  p" + std::to_string(i) + ".png\r\n";
        layout += "002V00201001" "1   2   3   4   " + FormatHomeId(i) + ".jpg\r\n";
    }
    // This gives level 00002 a record of its own, so deleting that level has something to remove
    // while the 400 lines of level 00001 stay.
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
        // Each case starts from a new workspace, so that what one operation leaves behind cannot
        // hide or cause a failure in the next.
        TestWorkspace tw;
        tw.Write("TXT/process.txt", home);
        tw.Write("TXT/layout.txt", layout);
        RecordStore store(tw.ws());
        EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { c.op(store); }), 1);
        // Both files are compared, including the one the operation was not aimed at.
        EXPECT_EQ(tw.Read("TXT/process.txt"), home);
        EXPECT_EQ(tw.Read("TXT/layout.txt"), layout);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tw.Path("TXT"))) names.insert(e.path().filename().string());
        // The exact set of names also catches a half-written temporary file that was left when the
        // write failed.
        EXPECT_EQ(names, (std::set<std::string>{"layout.txt", "process.txt"}));
    }
}

TEST(StoreFailures, AnAppendCutShortIsTakenBackWhole) {
    // The file ends 10 bytes below the limit: the record is written in part,
    // then the write fails.
    TestWorkspace tw;
    const rlim_t limit = 4096;
    // 4,086 letters and the CR LF make 4,088 bytes, which leaves 8 under the limit. The record of
    // 40 letters needs 42 with its line end, so it cannot fit whole.
    std::string before(limit - 10, 'a');
    before += "\r\n";
    tw.Write("TXT/layout.txt", before);
    RecordStore store(tw.ws());
    EXPECT_EQ(RunWithFileSizeLimit(limit, [&] { store.AppendRecord(kOrderingFile, std::string(40, 'b')); }), 1);
    // Without cutting the file back to its old length, the part of the record that did fit would
    // stay as a broken last line.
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
         // The delete has to come before the append: the new record begins with T00001 too, so the
         // other order would take it out again.
         b.DeleteRecordsByPrefix("T00001");
         b.AppendRecord("T000010002000000100 40  160 60  moved.png");
         b.Commit();
     }},
    {"AppendRecord", [](const RecordStore& s) { s.AppendRecord(kHomeFile, "T000010002000000x.png"); }},
};

// The first record puts element 00010 under level 00001, and the other two belong to level 00010.
// That gives each delete in kRewrites something to remove, whether it goes by prefix, by id or by
// level. Change this text only if every rewrite still alters it, because a later test asserts
// that.
const std::string kTree =
    "T000010001000000100 40  160 60  p.png\r\n"
    "T000100002000001a.png\r\n"
    "B000100001000000000111122223333bg.jpg\r\n";

// A workspace the child can reach as another user, the record file owned by
// that user when the test runs as root.
void OpenToOrdinaryUser(const TestWorkspace& tw, fs::perms folder, fs::perms file) {
    const fs::path txt = tw.Path("TXT");
    const fs::path record = tw.Path("TXT/process.txt");
    // Permission bits do not hold root back, so a root run hands the work to nobody. The file must
    // then belong to nobody as well, or the owner bits in the file mode would not apply to the
    // child. Without root the file already belongs to the user running the test.
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("nobody");
        ASSERT_NE(pw, nullptr);
        ASSERT_EQ(::chown(record.c_str(), pw->pw_uid, pw->pw_gid), 0);
    }
    // Other users need to search the workspace folder before they can reach TXT at all.
    fs::permissions(tw.root(), fs::perms(0755));
    fs::permissions(record, file);
    fs::permissions(txt, folder);
}

TEST(StoreFailures, AReadOnlyRecordFileIsNeverRewritten) {
    for (const auto& [name, op] : kRewrites) {
        SCOPED_TRACE(name);
        TestWorkspace tw;
        tw.Write("TXT/process.txt", kTree);
        // The folder is open to everyone while the file is read-only. The child could therefore
        // put a new file in place of the old one by renaming, so the store has to respect the
        // file's own mode rather than count on the system to refuse.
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
        // The first run, in an ordinary folder, gives the bytes to expect; the text is then put
        // back for the run in the read-only folder.
        op(store);
        const std::string expected = *tw.Read("TXT/process.txt");
        // If the operation changed nothing, the comparison at the end would pass even when the
        // child wrote nothing.
        ASSERT_NE(expected, kTree);
        tw.Write("TXT/process.txt", kTree);
        // In a folder with mode 0555 the child can neither create a temporary file nor rename one,
        // so the new bytes have to go into the existing file.
        OpenToOrdinaryUser(tw, fs::perms(0555), fs::perms(0644));
        EXPECT_EQ(RunAsOrdinaryUser([&] { op(store); }), 0);
        EXPECT_EQ(tw.Read("TXT/process.txt"), expected);
        // Without write permission on the folder an ordinary owner could not remove its entries,
        // so it is given back before the workspace goes.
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
    // The test process itself could not read the file at mode 0, so the permission returns before
    // the bytes are compared.
    fs::permissions(tw.Path("TXT/layout.txt"), fs::perms(0644));
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "a\n");
}

TEST(StoreFailures, AFolderInPlaceOfTheRecordFile) {
    // Stands in for an unreadable file when running as root.
    TestWorkspace tw;
    fs::create_directory(tw.Path("TXT/layout.txt"));
    RecordStore store(tw.ws());
    // EXPECT_THROW also accepts types derived from EFOpenError; the Folder case further down pins
    // the exact kind.
    EXPECT_THROW(store.LoadLines(kOrderingFile), EFOpenError);
    EXPECT_THROW(store.DeleteRecordsByPrefix(kOrderingFile, "a"), EFOpenError);
    EXPECT_THROW(store.AppendRecord(kOrderingFile, "a"), EFOpenError);
    EXPECT_TRUE(fs::is_directory(tw.Path("TXT/layout.txt")));
}

TEST(StoreFailures, BadCoordinatesFailToReadAndChangeNothing) {
    TestWorkspace tw;
    // The coordinates are four fields of four characters each, split here to show the columns. The
    // second one, "x2  ", is not a number.
    const std::string file = "002V00201001" "1   " "x2  " "3   " "4   " "a.png\r\n";
    tw.Write("TXT/layout.txt", file);
    RecordStore store(tw.ws());
    auto lines = store.LoadLines(kOrderingFile);
    ASSERT_EQ(lines.size(), 1u);
    // Loading does not look at the coordinates, so the bad line comes back as it stands. The error
    // comes when the line is cut and its bounds are read.
    EXPECT_THROW(OrderingBounds(CutOrderingLine(lines[0])), EConvertError);
    EXPECT_EQ(tw.Read("TXT/layout.txt"), file);
}

// --- Record files that came from elsewhere -----------------------------------------
//
// A workspace copied from a USB stick or an archive may hold anything under a
// record file's name. Whatever stands there, every load and every rewrite
// either reaches a regular file inside the workspace or is refused with its
// own kind, and nothing outside the workspace is written, created or read.

namespace hostile {

namespace fs = std::filesystem;

// The folder beside the workspace that hostile links lead into.
struct Outside {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Anything left under the same name by an earlier process is cleared first.
    Outside() : root(fs::temp_directory_path() / ("qv-outside-" + std::to_string(::getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Outside() {
        // The overload with an error code does not report file system errors by throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Every file below the folder with its bytes.
    std::map<std::string, std::string> Contents() const {
        // A map from relative path to bytes lets one comparison show a file that was added,
        // removed or changed. Anything but a regular file gets a marker, so a new folder shows up
        // as well.
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::ifstream in(e.path(), std::ios::binary);
            out[fs::relative(e.path(), root).string()] =
                e.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<not a file>";
        }
        return out;
    }
    fs::path root;
};

// One case is run against each load in kLoads and each rewrite in kRewrites. The make step has to
// leave process.txt as the single entry in TXT, or turn TXT itself into a link, because the
// rewrite test checks the names in that folder. An empty reached means that no rewrite is expected
// to land behind a link.
struct PathCase {
    const char* name;
    // Puts the hostile thing at TXT/process.txt; kTree is the record text.
    std::function<void(const TestWorkspace&, const Outside&)> make;
    const char* loads;     // the kind a load fails with; "" when it reads kTree
    const char* rewrites;  // the kind a rewrite fails with; "" when it is written
    const char* reached;   // where a rewrite lands (relative to the workspace)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PathCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

void WriteOutside(const Outside& o, const char* name) {
    // The outside file holds valid records, so a store that followed the link would load them
    // without complaint and the missing error would show. The temporary stream closes at the end
    // of the statement, so the bytes are in place before the folder is first listed.
    std::ofstream(o.root / name, std::ios::binary) << kTree;
}

const PathCase kPathCases[] = {
    {"LinkOutside",
     [](const TestWorkspace& tw, const Outside& o) {
         WriteOutside(o, "notes.txt");
         fs::create_symlink(o.root / "notes.txt", tw.Path("TXT/process.txt"));
     },
     "EOutsideWorkspace", "EOutsideWorkspace", ""},
    {"RelativeLinkOutside",
     [](const TestWorkspace& tw, const Outside& o) {
         WriteOutside(o, "notes.txt");
         // The target is worked out from TXT, because that is where a relative link starts from.
         fs::create_symlink(fs::relative(o.root / "notes.txt", tw.Path("TXT")), tw.Path("TXT/process.txt"));
     },
     "EOutsideWorkspace", "EOutsideWorkspace", ""},
    {"LinkInsideToALinkOutside",
     [](const TestWorkspace& tw, const Outside& o) {
         WriteOutside(o, "notes.txt");
         // The first link ends inside the workspace and only the second leads out, so checking one
         // step of the chain would not be enough.
         fs::create_symlink(o.root / "notes.txt", tw.Path("TP/notes.txt"));
         fs::create_symlink("../TP/notes.txt", tw.Path("TXT/process.txt"));
     },
     "EOutsideWorkspace", "EOutsideWorkspace", ""},
    {"FolderLinkedOutside",
     [](const TestWorkspace& tw, const Outside& o) {
         WriteOutside(o, "process.txt");
         // This removes just an empty folder, so nothing may be written into TXT before it.
         fs::remove(tw.Path("TXT"));
         fs::create_symlink(o.root, tw.Path("TXT"));
     },
     "EOutsideWorkspace", "EOutsideWorkspace", ""},
    {"DanglingLinkOutside",
     [](const TestWorkspace& tw, const Outside& o) {
         // Nothing exists at the target. Opening it for writing with creation allowed would make
         // new.txt outside, which the comparison of the outside folder would reveal.
         fs::create_symlink(o.root / "new.txt", tw.Path("TXT/process.txt"));
     },
     "EOutsideWorkspace", "EOutsideWorkspace", ""},
    {"LinkInside",
     [](const TestWorkspace& tw, const Outside&) {
         tw.Write("shared/process.txt", kTree);
         fs::create_symlink("../shared/process.txt", tw.Path("TXT/process.txt"));
     },
     "", "", "shared/process.txt"},
    {"DanglingLinkInside",
     [](const TestWorkspace& tw, const Outside&) { fs::create_symlink("gone.txt", tw.Path("TXT/process.txt")); },
     "EFOpenError", "EFOpenError", ""},
    {"Fifo",
     [](const TestWorkspace& tw, const Outside&) { ASSERT_EQ(::mkfifo(tw.Path("TXT/process.txt").c_str(), 0644), 0); },
     "ENotRegularFile", "ENotRegularFile", ""},
    {"Folder", [](const TestWorkspace& tw, const Outside&) { fs::create_directory(tw.Path("TXT/process.txt")); },
     "ENotRegularFile", "ENotRegularFile", ""},
    // Refused to whoever runs the editor, root too.
    {"ReadOnlyFile",
     [](const TestWorkspace& tw, const Outside&) {
         tw.Write("TXT/process.txt", kTree);
         fs::permissions(tw.Path("TXT/process.txt"), fs::perms(0444));
     },
     "", "EReadOnlyFile", ""},
};

const std::vector<std::pair<const char*, std::function<void(const RecordStore&)>>> kLoads = {
    {"LoadLines", [](const RecordStore& s) { EXPECT_EQ(JoinLinesCrlf(s.LoadLines(kHomeFile)), kTree); }},
    {"LoadBytes", [](const RecordStore& s) { EXPECT_EQ(s.LoadBytes(kHomeFile), kTree); }},
    {"ChildLevels", [](const RecordStore& s) { EXPECT_EQ(s.ChildLevels("00001").size(), 1u); }},
    {"IsRecordFileComplete", [](const RecordStore& s) { EXPECT_FALSE(s.IsRecordFileComplete(kHomeFile)); }},
    {"RecordBatch::Bytes",
     [](const RecordStore& s) {
         // The batch is not committed. Bytes gives the file's text with the pending append already
         // in it, so it serves here as a way of reading.
         RecordBatch b(s, kHomeFile);
         b.AppendRecord("T000010002000000x.png");
         EXPECT_EQ(b.Bytes(), kTree + "T000010002000000x.png\r\n");
     }},
};

class HostileRecordFile : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostileRecordFile, LoadsReachOnlyARegularFileInside) {
    for (const auto& [name, op] : kLoads) {
        SCOPED_TRACE(name);
        TestWorkspace tw;
        Outside outside;
        GetParam().make(tw, outside);
        // The picture is taken after make, so the files that the case itself put outside count as
        // the starting state.
        const auto before = outside.Contents();
        RecordStore store(tw.ws());
        // The expectations inside each load run only when it does not throw, so the expected kind
        // and the loaded text are both checked. In the Fifo case an ordinary open for reading
        // would wait for a writer, so the pipe has to be recognised before that.
        EXPECT_EQ(qv::testing::FailureKind([&] { op(store); }), GetParam().loads);
        EXPECT_EQ(outside.Contents(), before);
    }
}

TEST_P(HostileRecordFile, RewritesReachOnlyARegularFileInside) {
    for (const auto& [name, op] : kRewrites) {
        SCOPED_TRACE(name);
        // What the rewrite makes of a plain file.
        TestWorkspace plain;
        plain.Write("TXT/process.txt", kTree);
        // The same operation on a plain file gives the bytes that a rewrite through a permitted
        // link has to produce.
        op(RecordStore(plain.ws()));
        const auto written = plain.Read("TXT/process.txt");

        TestWorkspace tw;
        Outside outside;
        GetParam().make(tw, outside);
        const auto before = outside.Contents();
        // This can come back without a value, and then there are no earlier bytes to compare after
        // the rewrite.
        const auto inside = tw.Read("TXT/process.txt");
        RecordStore store(tw.ws());
        EXPECT_EQ(qv::testing::FailureKind([&] { op(store); }), GetParam().rewrites);
        EXPECT_EQ(outside.Contents(), before);
        // For LinkInside the new bytes must be in shared/process.txt with the link still standing.
        // For the other cases the rewrite was refused, so whatever could be read at the path
        // before has to read the same now.
        if (*GetParam().reached) {
            EXPECT_EQ(tw.Read(GetParam().reached), written);
            EXPECT_TRUE(fs::is_symlink(tw.Path("TXT/process.txt")));
        } else if (inside) {
            EXPECT_EQ(tw.Read("TXT/process.txt"), inside);
        }
        // No file was created for it, nor a temporary one left.
        std::error_code ec;
        // When TXT is itself a link, listing it would show the outside folder, which has already
        // been compared.
        if (!fs::is_symlink(tw.Path("TXT"))) {
            std::set<std::string> names;
            for (const auto& e : fs::directory_iterator(tw.Path("TXT"))) names.insert(e.path().filename().string());
            EXPECT_EQ(names, std::set<std::string>{"process.txt"});
        }
        // This undoes the 0444 of the read-only case. The error code takes the failure for
        // dangling links, which have no file whose mode could be set.
        fs::permissions(tw.Path("TXT/process.txt"), fs::perms(0644), ec);
    }
}

// Each case name becomes part of a test name, so it has to be unique and made of letters, digits
// or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Paths, HostileRecordFile, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace hostile

} // namespace
} // namespace qv::records
