/*
 * Tests which files and folders EnsureWorkspaceFiles creates in a workspace and which it must
 * leave alone. Each test arranges a folder on disk, makes the call, and then inspects the result
 * by exact name. Missing folders, links and obstacles must not make the call throw.
 */
#include "records/workspace_files.h"

#include "records/tests/test_workspace.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::records {
namespace {

using testing::TestWorkspace;
namespace fs = std::filesystem;

TEST(WorkspaceFiles, CreatesTheMissingFilesEmptyAndTheLogFolder) {
    TestWorkspace tw;
    EnsureWorkspaceFiles(tw.ws());
    for (const char* name : {"TXT/layout.txt", "TXT/process.txt", "TXT/video.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tw.Read(name), "");
    }
    EXPECT_TRUE(fs::is_directory(tw.Path("log")));
}

TEST(WorkspaceFiles, NeverTouchesWhatExists) {
    TestWorkspace tw;
    // The checks below need a case-sensitive file system; elsewhere TXT and txt would be the same
    // folder.
    fs::rename(tw.Path("TXT"), tw.Path("txt"));
    tw.Write("txt/Layout.TXT", "002C00100000hsy.png\n");
    tw.Write("txt/video.txt", "1\r\n2\r\n");
    fs::create_directory(tw.Path("LOG"));
    tw.Write("LOG/keep.log", "x");
    // The time stamp reveals a rewrite with identical bytes, which comparing the content would
    // miss.
    auto before = fs::last_write_time(tw.Path("txt/Layout.TXT"));
    EnsureWorkspaceFiles(tw.ws());
    EXPECT_EQ(tw.Read("txt/Layout.TXT"), "002C00100000hsy.png\n");
    EXPECT_EQ(fs::last_write_time(tw.Path("txt/Layout.TXT")), before);
    EXPECT_EQ(tw.Read("txt/video.txt"), "1\r\n2\r\n");
    EXPECT_EQ(tw.Read("txt/process.txt"), "");
    // Found without regard to case: no second file or folder beside them.
    EXPECT_FALSE(tw.Exists("txt/layout.txt"));
    EXPECT_FALSE(tw.Exists("TXT"));
    EXPECT_FALSE(tw.Exists("log"));
    EXPECT_EQ(tw.Read("LOG/keep.log"), "x");
}

TEST(WorkspaceFiles, WithoutTxtOnlyTheLogFolderIsMade) {
    TestWorkspace tw(false);
    EXPECT_NO_THROW(EnsureWorkspaceFiles(tw.ws()));
    EXPECT_FALSE(tw.Exists("TXT"));
    EXPECT_TRUE(fs::is_directory(tw.Path("log")));
}

// A TXT folder that is a link: files are made in it only where it stays
// inside the workspace.
TEST(WorkspaceFiles, NothingIsMadeThroughALinkOutOfTheWorkspace) {
    for (const bool outside : {false, true}) {
        SCOPED_TRACE(outside ? "outside" : "inside");
        TestWorkspace tw, elsewhere;
        fs::remove(tw.Path("TXT"));
        // The outside target lies in a second workspace's folder, so both links lead to a real,
        // writable folder and differ only in where it is.
        const fs::path target = outside ? elsewhere.Path("TXT") : tw.Path("shared");
        fs::create_directories(target);
        fs::create_symlink(target, tw.Path("TXT"));
        EXPECT_NO_THROW(EnsureWorkspaceFiles(tw.ws()));
        EXPECT_EQ(fs::exists(target / "layout.txt"), !outside);
        // Also covers the other record files: nothing at all may appear outside.
        EXPECT_EQ(fs::is_empty(target), outside);
        EXPECT_TRUE(fs::is_directory(tw.Path("log")));
    }
}

TEST(WorkspaceFiles, ObstaclesAreIgnoredSilently) {
    TestWorkspace tw;
    // Takes the name log, so the folder cannot be made. The folder named process.txt blocks a
    // record file likewise, yet layout.txt and video.txt must still be created.
    tw.Write("log", "a file where the folder would go");
    fs::create_directory(tw.Path("TXT/process.txt"));
    EXPECT_NO_THROW(EnsureWorkspaceFiles(tw.ws()));
    EXPECT_EQ(tw.Read("log"), "a file where the folder would go");
    EXPECT_TRUE(fs::is_directory(tw.Path("TXT/process.txt")));
    EXPECT_EQ(tw.Read("TXT/layout.txt"), "");
    EXPECT_EQ(tw.Read("TXT/video.txt"), "");
}

} // namespace
} // namespace qv::records
