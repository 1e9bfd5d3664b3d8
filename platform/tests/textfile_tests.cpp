// Whole-file rewrites: who may write, where the temporary file goes, what the
// new file keeps, and what reaches the disk.
#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/tests/child_process.h"
#include "platform/workspace.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace qv;

// Every fsync of this program is recorded as the (device, inode) it flushed,
// so that a test can tell whether a folder was flushed.
namespace {
std::vector<std::pair<dev_t, ino_t>>& Flushed() {
    static std::vector<std::pair<dev_t, ino_t>> flushed;
    return flushed;
}
} // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (::fstat(fd, &st) == 0) Flushed().emplace_back(st.st_dev, st.st_ino);
    return real(fd);
}

namespace {

// A folder of its own under the system's temporary folder, open to every user
// so that a child running as another user can reach its files.
class Folder {
public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "qv-textfile-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        mRoot = pattern;
        fs::permissions(mRoot, fs::perms(0755));
    }
    ~Folder() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(mRoot, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms(0755), ec);
        fs::remove_all(mRoot, ec);
    }
    const fs::path& root() const { return mRoot; }

private:
    fs::path mRoot;
};

void WriteBytes(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

ino_t Inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

constexpr uid_t kNobody = 65534;

uid_t NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : kNobody;
}

gid_t NobodyGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : kNobody;
}

// Runs `op` in a child process as an ordinary user: as "nobody" when this
// test runs as root (root may write anything), as the test's user otherwise.
// `limit` > 0 also keeps the child's files below that many bytes.
int RunAsOrdinaryUser(const std::function<void()>& op, rlim_t limit = 0) {
    return qv::testing::RunInChild(limit, true, op);
}

enum class Outcome { Refused, Replaced, WrittenInPlace };

struct PermissionCase {
    const char* what;
    fs::perms folder;     // the folder holding the file
    fs::perms file;
    bool othersFile;      // the file belongs to another user (root's, when the writer is nobody)
    rlim_t limit;         // the writer's file size limit (0: none)
    Outcome outcome;
};

void PrintTo(const PermissionCase& c, std::ostream* os) { *os << c.what; }

class RewriteAsOrdinaryUser : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(RewriteAsOrdinaryUser, OnlyWhatThisUserMayWrite) {
    const PermissionCase& c = GetParam();
    if (c.othersFile && ::geteuid() != 0) GTEST_SKIP() << "needs root to own a file another user writes";
    Folder folder;
    const fs::path dir = folder.root() / "TXT";
    fs::create_directory(dir);
    const fs::path file = dir / "layout.txt";
    const std::string before(3000, 'a');
    const std::string after(c.limit ? 5000 : 10, 'b');
    WriteBytes(file, before);
    if (!c.othersFile && ::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), NobodyUid(), NobodyGid()), 0);
    }
    fs::permissions(file, c.file);
    fs::permissions(dir, c.folder);
    const ino_t inode = Inode(file);

    const int code = RunAsOrdinaryUser([&] { WriteFileAtomic(file, after); }, c.limit);

    fs::permissions(dir, fs::perms(0755));
    const bool refused = c.outcome == Outcome::Refused;
    EXPECT_EQ(code, refused ? 1 : 0);
    EXPECT_EQ(TryReadFile(file), refused ? before : after);
    if (!refused) {
        EXPECT_EQ(Inode(file) == inode, c.outcome == Outcome::WrittenInPlace);
    }
    EXPECT_EQ(fs::status(file).permissions(), c.file);
    EXPECT_EQ(Names(dir), std::set<std::string>{"layout.txt"});
}

constexpr fs::perms kOpen = fs::perms(0777);
constexpr fs::perms kClosed = fs::perms(0555);

INSTANTIATE_TEST_SUITE_P(
    Table, RewriteAsOrdinaryUser,
    ::testing::Values(
        PermissionCase{"read-only file, open folder", kOpen, fs::perms(0444), false, 0, Outcome::Refused},
        PermissionCase{"read-only file, read-only folder", kClosed, fs::perms(0444), false, 0, Outcome::Refused},
        PermissionCase{"another user's read-only file", kOpen, fs::perms(0644), true, 0, Outcome::Refused},
        PermissionCase{"writable file, open folder", kOpen, fs::perms(0644), false, 0, Outcome::Replaced},
        PermissionCase{"writable file, read-only folder", kClosed, fs::perms(0644), false, 0,
                       Outcome::WrittenInPlace},
        PermissionCase{"another user's writable file, sticky folder", fs::perms(01777), fs::perms(0666), true, 0,
                       Outcome::WrittenInPlace},
        // The new bytes do not fit: the old ones are put back.
        PermissionCase{"writable file, read-only folder, disk full", kClosed, fs::perms(0644), false, 4096,
                       Outcome::Refused}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

struct LinkCase {
    const char* what;
    const char* link;                        // relative to the root
    std::vector<std::pair<const char*, const char*>> links;  // further links: name, target
    const char* linkTarget;                  // where `link` points
    const char* file;                        // the file finally reached, relative to the root
    bool exists = true;                      // whether that file is there before the write
};

TEST(TextFile, ALinkedFileIsRewrittenWhereItLies) {
    const LinkCase cases[] = {
        {"same folder", "TXT/layout.txt", {}, "real.txt", "TXT/real.txt"},
        {"another folder", "TXT/layout.txt", {}, "../data/real.txt", "data/real.txt"},
        {"a chain of links", "TXT/layout.txt", {{"data/second.txt", "real.txt"}}, "../data/second.txt",
         "data/real.txt"},
        {"absolute", "TXT/layout.txt", {}, "", "data/real.txt"},
        {"a link whose target is not there yet", "TXT/layout.txt", {}, "../data/new.txt", "data/new.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const fs::path root = folder.root();
        fs::create_directory(root / "TXT");
        fs::create_directory(root / "data");
        const fs::path target = root / c.file;
        if (c.exists) WriteBytes(target, "old\r\n");
        for (const auto& [name, to] : c.links) fs::create_symlink(to, root / name);
        const fs::path linkTarget = *c.linkTarget ? fs::path(c.linkTarget) : target;
        fs::create_symlink(linkTarget, root / c.link);

        WriteFileAtomic(root / c.link, "new\r\n");

        EXPECT_TRUE(fs::is_symlink(root / c.link));
        EXPECT_EQ(fs::read_symlink(root / c.link), linkTarget);
        EXPECT_EQ(TryReadFile(target), "new\r\n");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        // No temporary file is left in either folder.
        for (const char* dir : {"TXT", "data"})
            for (const auto& name : Names(root / dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

TEST(TextFile, ALinkLoopIsAFailure) {
    Folder folder;
    fs::create_symlink("b.txt", folder.root() / "a.txt");
    fs::create_symlink("a.txt", folder.root() / "b.txt");
    EXPECT_THROW(WriteFileAtomic(folder.root() / "a.txt", "x"), EInOutError);
}

TEST(TextFile, TheTemporaryFileGoesBesideTheLinksTarget) {
    // The link's folder takes no new file, the target's folder does: the
    // target is replaced whole, not written in place.
    Folder folder;
    const fs::path root = folder.root();
    fs::create_directory(root / "TXT");
    fs::create_directory(root / "data");
    const fs::path target = root / "data/real.txt";
    WriteBytes(target, "old\r\n");
    fs::permissions(target, fs::perms(0666));
    fs::permissions(root / "data", kOpen);
    fs::create_symlink("../data/real.txt", root / "TXT/layout.txt");
    fs::permissions(root / "TXT", kClosed);
    const ino_t inode = Inode(target);

    EXPECT_EQ(RunAsOrdinaryUser([&] { WriteFileAtomic(root / "TXT/layout.txt", "new\r\n"); }), 0);

    EXPECT_EQ(TryReadFile(target), "new\r\n");
    EXPECT_NE(Inode(target), inode);
    EXPECT_TRUE(fs::is_symlink(root / "TXT/layout.txt"));
}

TEST(TextFile, TheNewFileKeepsTheOwnerAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    Folder folder;
    const fs::path file = folder.root() / "layout.txt";
    WriteBytes(file, "old\r\n");
    ASSERT_EQ(::chown(file.c_str(), NobodyUid(), NobodyGid()), 0);
    fs::permissions(file, fs::perms(0604));

    WriteFileAtomic(file, "new\r\n");

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NobodyUid());
    EXPECT_EQ(st.st_gid, NobodyGid());
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(TryReadFile(file), "new\r\n");
}

TEST(TextFile, TheFolderIsFlushedAfterTheRename) {
    Folder folder;
    const fs::path dir = folder.root() / "TXT";
    fs::create_directory(dir);
    fs::create_directory(folder.root() / "data");
    WriteBytes(folder.root() / "data/real.txt", "old\r\n");
    fs::create_symlink("../data/real.txt", dir / "layout.txt");
    struct stat st {};
    ASSERT_EQ(::stat((folder.root() / "data").c_str(), &st), 0);
    Flushed().clear();

    WriteFileAtomic(dir / "layout.txt", "new\r\n");

    // The folder the rename changed: the target's.
    const auto& flushed = Flushed();
    EXPECT_NE(std::find(flushed.begin(), flushed.end(), std::make_pair(st.st_dev, st.st_ino)), flushed.end());
}

// A file whose owner took every write bit away is left alone by whoever
// runs the rewrite, root included, as vim and rm -i leave it.
TEST(TextFile, AFileWithoutWriteBitsIsNeverReplaced) {
    for (const fs::perms mode : {fs::perms(0444), fs::perms(0400), fs::perms(0440), fs::perms(0)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Folder folder;
        const fs::path file = folder.root() / "layout.txt";
        WriteBytes(file, "old\r\n");
        fs::permissions(file, mode);
        EXPECT_THROW(WriteFileAtomic(file, "new\r\n"), EReadOnlyFile);
        fs::permissions(file, fs::perms(0644));
        EXPECT_EQ(TryReadFile(file), "old\r\n");
        EXPECT_EQ(Names(folder.root()), std::set<std::string>{"layout.txt"});
    }
    // One write bit is enough.
    Folder folder;
    const fs::path file = folder.root() / "layout.txt";
    WriteBytes(file, "old\r\n");
    fs::permissions(file, fs::perms(0604));
    WriteFileAtomic(file, "new\r\n");
    EXPECT_EQ(TryReadFile(file), "new\r\n");
}

// ---- workspace files: what stands under a workspace name

struct WorkspacePathCase {
    const char* name;
    // Makes TXT/layout.txt in the workspace `ws`; `outside` is a folder beside it.
    std::function<void(const fs::path& ws, const fs::path& outside)> make;
    const char* read;     // the kind reading fails with, "" for the bytes "old\r\n"
    const char* append;   // likewise for opening to append
    const char* rewrite;  // likewise for a rewrite
    const char* reached = "";  // where a rewrite lands, relative to the workspace
};
void PrintTo(const WorkspacePathCase& c, std::ostream* os) { *os << c.name; }

// Every file below `dir` with its bytes ("" for what is not a file).
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? TryReadFile(e.path()).value_or("?") : "";
    return out;
}

class WorkspacePath : public ::testing::TestWithParam<WorkspacePathCase> {};

TEST_P(WorkspacePath, OnlyARegularFileInsideIsReadOrWritten) {
    const WorkspacePathCase& c = GetParam();
    Folder folder;
    const fs::path ws = folder.root() / "menu", outside = folder.root() / "elsewhere";
    fs::create_directories(ws / "TXT");
    fs::create_directories(outside);
    WriteBytes(outside / "notes.txt", "old\r\n");
    c.make(ws, outside);
    const Workspace workspace(ws);
    const fs::path file = ws / "TXT/layout.txt";
    const auto before = Tree(outside);

    EXPECT_EQ(qv::testing::FailureKind([&] { EXPECT_EQ(ReadWorkspaceFile(workspace, file), "old\r\n"); }), c.read);
    EXPECT_EQ(qv::testing::FailureKind([&] { WorkspaceFile(workspace, file, WorkspaceFile::Access::Append); }), c.append);
    EXPECT_EQ(qv::testing::FailureKind([&] { WriteWorkspaceFile(workspace, file, "new\r\n"); }), c.rewrite);

    EXPECT_EQ(Tree(outside), before);
    if (*c.reached) {
        EXPECT_EQ(TryReadFile(ws / c.reached), "new\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkspacePath,
    ::testing::Values(
        WorkspacePathCase{"PlainFile", [](const fs::path& ws, const fs::path&) { WriteBytes(ws / "TXT/layout.txt", "old\r\n"); },
                          "", "", "", "TXT/layout.txt"},
        WorkspacePathCase{"LinkOutside",
                          [](const fs::path& ws, const fs::path& out) {
                              fs::create_symlink(out / "notes.txt", ws / "TXT/layout.txt");
                          },
                          "EOutsideWorkspace", "EOutsideWorkspace", "EOutsideWorkspace"},
        WorkspacePathCase{"RelativeLinkOutside",
                          [](const fs::path& ws, const fs::path&) {
                              fs::create_symlink("../../elsewhere/notes.txt", ws / "TXT/layout.txt");
                          },
                          "EOutsideWorkspace", "EOutsideWorkspace", "EOutsideWorkspace"},
        WorkspacePathCase{"FolderLinkedOutside",
                          [](const fs::path& ws, const fs::path& out) {
                              fs::create_symlink(out / "notes.txt", out / "layout.txt");
                              fs::remove(ws / "TXT");
                              fs::create_symlink(out, ws / "TXT");
                          },
                          "EOutsideWorkspace", "EOutsideWorkspace", "EOutsideWorkspace"},
        WorkspacePathCase{"DanglingLinkOutside",
                          [](const fs::path& ws, const fs::path& out) {
                              fs::create_symlink(out / "new.txt", ws / "TXT/layout.txt");
                          },
                          "EOutsideWorkspace", "EOutsideWorkspace", "EOutsideWorkspace"},
        WorkspacePathCase{"LinkInside",
                          [](const fs::path& ws, const fs::path&) {
                              fs::create_directory(ws / "data");
                              WriteBytes(ws / "data/real.txt", "old\r\n");
                              fs::create_symlink("../data/real.txt", ws / "TXT/layout.txt");
                          },
                          "", "", "", "data/real.txt"},
        // A rewrite creates the file the link names, inside.
        WorkspacePathCase{"DanglingLinkInside",
                          [](const fs::path& ws, const fs::path&) {
                              fs::create_symlink("new.txt", ws / "TXT/layout.txt");
                          },
                          "EFOpenError", "EFOpenError", "", "TXT/new.txt"},
        WorkspacePathCase{"LinkLoop",
                          [](const fs::path& ws, const fs::path&) {
                              fs::create_symlink("layout.txt", ws / "TXT/layout.txt");
                          },
                          "EFOpenError", "EFOpenError", "EInOutError"},
        WorkspacePathCase{"Fifo",
                          [](const fs::path& ws, const fs::path&) {
                              ASSERT_EQ(::mkfifo((ws / "TXT/layout.txt").c_str(), 0644), 0);
                          },
                          "ENotRegularFile", "ENotRegularFile", "ENotRegularFile"},
        WorkspacePathCase{"Folder",
                          [](const fs::path& ws, const fs::path&) { fs::create_directory(ws / "TXT/layout.txt"); },
                          "ENotRegularFile", "ENotRegularFile", "ENotRegularFile"},
        // As an archive unpacked by root may hold: endless bytes to read.
        WorkspacePathCase{"DeviceFile",
                          [](const fs::path& ws, const fs::path&) {
                              const fs::path file = ws / "TXT/layout.txt";
                              if (::mknod(file.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0) {
                                  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);  // not root: another kind of non-file
                              }
                          },
                          "ENotRegularFile", "ENotRegularFile", "ENotRegularFile"},
        WorkspacePathCase{"ReadOnlyFile",
                          [](const fs::path& ws, const fs::path&) {
                              WriteBytes(ws / "TXT/layout.txt", "old\r\n");
                              fs::permissions(ws / "TXT/layout.txt", fs::perms(0444));
                          },
                          "", "EReadOnlyFile", "EReadOnlyFile"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
