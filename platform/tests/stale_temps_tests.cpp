/*
 * Checks which leftover files the clean-up takes and, above all, which it must leave alone. The
 * name patterns are tested first, as plain strings. The removal is then run on real folders
 * holding look-alikes, links and subfolders, on the remains of a rewrite that is really killed in
 * a child process, and on folders reached through links or "..". After a removal the tests compare
 * both the returned paths and what the folder still holds, so a file wrongly kept and a file
 * wrongly removed both show.
 */
#include "platform/stale_temps.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;

namespace {

fs::path MakeTempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests contain slashes, as in "Folders/StaleTemporaryFolder"; left in,
    // they would nest folders instead of naming one.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::temp_directory_path() / ("qv_stale_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // A directory is listed in no set order, so the names are sorted for comparison. The order is
    // by byte: names with a leading dot come before letters, and capitals before small letters.
    std::sort(out.begin(), out.end());
    return out;
}

struct NameCase {
    const char* file;
    const char* target;
    bool temporary;
};
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << '"' << c.file << "\" of \"" << c.target << '"';
}

class TemporaryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemporaryName, OnlyTheWritersOwnPattern) {
    EXPECT_EQ(IsTemporaryFileOf(GetParam().file, GetParam().target), GetParam().temporary);
}

// ".layout.txt.tmp" has 15 characters, one short of the least possible: the dot, 10 for the
// target, 4 for ".tmp" and one digit. Case is ignored in the target's part only, so ".TMP12"
// fails. With two leading dots the ten characters compared are ".layout.tx", which do not match.
// Tests are numbered by position, since file names hold characters that a test name may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemporaryName,
    ::testing::Values(NameCase{".layout.txt.tmp123456789", "layout.txt", true},
                      NameCase{".layout.txt.tmp0", "layout.txt", true},
                      NameCase{".LAYOUT.TXT.tmp42", "layout.txt", true},
                      NameCase{".process.txt.tmp7", "Process.TXT", true},
                      NameCase{".layout.txt.tmp", "layout.txt", false},
                      NameCase{".layout.txt.tmp1234567890", "layout.txt", false},
                      NameCase{".layout.txt.tmp012", "layout.txt", false},
                      NameCase{".layout.txt.tmp12a", "layout.txt", false},
                      NameCase{".layout.txt.tmp-1", "layout.txt", false},
                      NameCase{".layout.txt.tmp12.bak", "layout.txt", false},
                      NameCase{".layout.txt.TMP12", "layout.txt", false},
                      NameCase{"layout.txt.tmp12", "layout.txt", false},
                      NameCase{"..layout.txt.tmp12", "layout.txt", false},
                      NameCase{".xlayout.txt.tmp12", "layout.txt", false},
                      NameCase{".layout.txt.tmp12", "process.txt", false},
                      NameCase{".layout.txt.tmp12", "", false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PictureCopyName, OnlyTheCopysOwnPattern) {
    // Nine characters after the prefix are the most that is taken, so "123456789" passes and
    // "1234567890" below does not.
    for (const char* name : {".qvcopy.aZ09xY", ".qvcopy.123456789", ".qvcopy.7"})
        EXPECT_TRUE(IsPictureCopy(name)) << name;
    // The prefix is compared exactly, capitals included, and whatever follows must be ASCII
    // letters or digits. That rules out a further extension and a trailing line feed.
    for (const char* name : {".qvcopy.", ".qvcopy.1234567890", ".qvcopy.ab-12", ".qvcopy.ab.png", "qvcopy.abc123",
                             ".QVCOPY.abc123", "..qvcopy.abc123", ".qvcopy.abc12\n"})
        EXPECT_FALSE(IsPictureCopy(name)) << name;
}

TEST(StaleTemporaryFiles, RemovesOnlyTheWritersFilesOfTheNamedTargets) {
    const fs::path root = MakeTempDir();
    const fs::path txt = root / "TXT";
    // The name fits the target video.txt, so only the check for a regular file keeps this folder.
    fs::create_directories(txt / ".video.txt.tmp5");  // a folder of that name
    WriteBytes(txt / "layout.txt", "keep\r\n");
    WriteBytes(txt / ".layout.txt.tmp123", "stale\r\n");
    WriteBytes(txt / ".Process.txt.tmp9", "stale\r\n");
    WriteBytes(txt / ".layout.txt.tmp123.bak", "keep\r\n");
    WriteBytes(txt / ".other.txt.tmp4", "keep\r\n");
    WriteBytes(root / "outside.txt", "keep\r\n");
    // is_regular_file follows the link and says yes here, so the separate check for a link is what
    // keeps it.
    fs::create_symlink(root / "outside.txt", txt / ".layout.txt.tmp8");

    const auto removed = RemoveStaleTemporaryFiles(Workspace(root), txt, {"process.txt", "layout.txt", "video.txt"});
    // The result is sorted, and 'P' comes before 'l' by byte value. ".Process.txt.tmp9" also shows
    // that the target "process.txt" is matched in any ASCII case.
    EXPECT_EQ(removed, (std::vector<fs::path>{txt / ".Process.txt.tmp9", txt / ".layout.txt.tmp123"}));
    EXPECT_EQ(Names(txt), (std::vector<std::string>{".layout.txt.tmp123.bak", ".layout.txt.tmp8", ".other.txt.tmp4",
                                                    ".video.txt.tmp5", "layout.txt"}));
    EXPECT_EQ(TryReadFile(root / "outside.txt"), "keep\r\n");
    // A missing folder gives an empty result, not an exception.
    EXPECT_TRUE(RemoveStaleTemporaryFiles(Workspace(root), root / "missing", {"layout.txt"}).empty());
    fs::remove_all(root);
}

// A rewrite killed half-way (here by the file size limit) leaves exactly the
// kind of file that is removed, and nothing else is touched.
TEST(StaleTemporaryFiles, WhatAKilledRewriteLeavesIsRemoved) {
    const fs::path root = MakeTempDir();
    const fs::path file = root / "layout.txt";
    WriteBytes(file, "old\r\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The signal that kills the child would by default also dump core; a limit of zero
        // prevents that file.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        // Writing past 4096 bytes raises SIGXFSZ, whose default action ends the process at once,
        // so no handler or destructor can tidy up. Ignoring the signal would turn this into an
        // ordinary write error.
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        // No exception may escape into the child's copy of the test run. Should the write fail
        // with one, or succeed, the child exits with 0 and the signal check in the parent fails.
        try {
            WriteFileAtomic(file, std::string(1 << 20, 'x'));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    const auto left = Names(root);
    // This must stop the test on failure, because left[0] is read next. The dot sorts before 'l',
    // so left[0] is the temporary file and left[1] is layout.txt.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(IsTemporaryFileOf(left[0], "layout.txt")) << left[0];
    EXPECT_EQ(RemoveStaleTemporaryFiles(Workspace(root), root, {"layout.txt"}), std::vector<fs::path>{root / left[0]});
    EXPECT_EQ(Names(root), std::vector<std::string>{"layout.txt"});
    // The kill came before the rename, so the target still has its old content.
    EXPECT_EQ(TryReadFile(file), "old\r\n");
    fs::remove_all(root);
}

// A folder reached through a link that leads out of the workspace is
// somebody else's: nothing in it is removed, whatever its names.
struct FolderCase {
    const char* name;
    bool outside;  // the folder that holds the files lies outside the workspace
    const char* reach;  // how the clean-up is handed the folder, relative to the workspace
};
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class StaleTemporaryFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(StaleTemporaryFolder, RemovedOnlyInsideTheWorkspace) {
    const fs::path top = MakeTempDir();
    const fs::path ws = top / "menu";
    const fs::path holder = GetParam().outside ? top / "elsewhere" : ws / "shared";
    fs::create_directories(holder);
    fs::create_directories(ws / "TXT");
    WriteBytes(holder / "notes.txt", "keep\r\n");
    WriteBytes(holder / ".notes.txt.tmp12345", "stale\r\n");
    WriteBytes(holder / ".qvcopy.abc123", "stale");
    // The link leads to the holder wherever that lies, so one line serves both link cases; the
    // other two reach the folder by path.
    if (fs::path(GetParam().reach) == "link") fs::create_symlink(holder, ws / "link");

    // For "../elsewhere" this gives "menu/../elsewhere", which begins with the workspace path as
    // text and yet lies outside it. Only the resolved path tells the difference.
    const fs::path folder = ws / GetParam().reach;
    const auto temporaries = RemoveStaleTemporaryFiles(Workspace(ws), folder, {"notes.txt"});
    const auto copies = RemoveStalePictureCopies(Workspace(ws), folder);

    const std::vector<std::string> all = {".notes.txt.tmp12345", ".qvcopy.abc123", "notes.txt"};
    EXPECT_EQ(Names(holder), GetParam().outside ? all : std::vector<std::string>{"notes.txt"});
    // Two stands for one temporary file and one picture copy; the two clean-ups share the check on
    // the folder, so outside both must return nothing.
    EXPECT_EQ(temporaries.size() + copies.size(), GetParam().outside ? 0u : 2u);
    fs::remove_all(top);
}

// The two link cases belong together: a link as such is no reason to pass a folder over, only
// where it leads.
INSTANTIATE_TEST_SUITE_P(Folders, StaleTemporaryFolder,
                         ::testing::Values(FolderCase{"InsideFolder", false, "shared"},
                                           FolderCase{"LinkToAFolderInside", false, "link"},
                                           FolderCase{"LinkToAFolderOutside", true, "link"},
                                           FolderCase{"UpAndOut", true, "../elsewhere"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
