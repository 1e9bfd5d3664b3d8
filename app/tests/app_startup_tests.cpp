// Taking the workspace at start: the holder of its lock clears what killed
// saves left; a start that finds it held by an editor it cannot reach says so
// and leaves everything alone.
#include "app/tests/app_fixture.h"
#include "platform/desktop/single_instance.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace qv::testing {
namespace {

// Two things are decided separately here: whether the start may run, and whether it may clear up.
// None gives both, NoRoomForTheLock lets the start run without clearing, and the other two refuse
// the start.
enum class Holder { None, EditorOfAnotherRuntimeFolder, AnotherMachine, NoRoomForTheLock };

struct HolderCase {
    const char* name;
    Holder holder;
};
// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

class TakeWorkspaceTest : public ::testing::TestWithParam<HolderCase> {};

// Names that must go: a dot, the name of a file the editor writes, ".tmp" and digits, or
// ".qvcopy." and a plain suffix in TP.
const std::vector<std::string> kStale = {"TXT/.layout.txt.tmp77", "TXT/.process.txt.tmp5",
                                         "TXT/.video.txt.tmp123456789", ".QVEdit.txt.tmp3",
                                         "TP/.qvcopy.aZ09xY", "TP/.qvcopy.123456789"};
// Near misses that must survive in every case: text after the digits, a number with a leading
// zero, a file name that is not cleared for, a second dot after ".qvcopy.", or a ".qvcopy." name
// in TXT instead of TP.
const std::vector<std::string> kOthers = {"TXT/.layout.txt.tmp77.bak", "TXT/.菜品表.txt.tmp3", "TP/.a.png.tmp1",
                                          "TXT/.layout.txt.tmp0123", ".index.html.tmp4",
                                          "TP/.qvcopy.ab.png", "TXT/.qvcopy.aZ09xY"};

TEST_P(TakeWorkspaceTest, OnlyTheHolderClearsStaleTemporaryFiles) {
    AppWorkspace ws;
    ws.WriteBytes("TXT/layout.txt", "V002001010000   0   80  80  a.png\r\n");
    for (const auto& name : kStale) ws.WriteBytes(name, "half a save");
    for (const auto& name : kOthers) ws.WriteBytes(name, "not ours");
    const QString folder = QString::fromStdString(ws.root.string());
    QTemporaryDir runtimeA, runtimeB;

    // Declared outside the branches so that the other editor's instance still exists while the
    // start below is tried.
    std::unique_ptr<SingleInstance> running;
    if (GetParam().holder == Holder::EditorOfAnotherRuntimeFolder) {
        running = std::make_unique<SingleInstance>(folder, QStringLiteral("QVEdit"), runtimeA.path());
        ASSERT_TRUE(running->isPrimary());
    } else if (GetParam().holder == Holder::AnotherMachine) {
        // The expected message takes its process (4242) and its host (till-2.example) from the
        // first and third lines of this file.
        ws.WriteBytes("log/QVEdit.lock", "4242\nQVEdit\ntill-2.example\n");
    } else if (GetParam().holder == Holder::NoRoomForTheLock) {
        // A plain file named log keeps log/QVEdit.lock from being created, so no lock can be had
        // although nobody holds one.
        ws.WriteBytes("log", "a file where the log folder would be");
    }
    // Made only after the holder is in place, because constructing an instance is what claims the
    // workspace. Its runtime folder differs from the running one's, so only the workspace itself
    // can reveal the conflict.
    const SingleInstance start(folder, QStringLiteral("QVEdit"), runtimeB.path());
    ScriptedPrompt prompt;
    const bool runs = TakeWorkspace(start, Workspace(ws.root), QStringLiteral("QVEdit"), prompt);

    const QString lock = QString::fromStdString(ws.Path("log/QVEdit.lock").string());
    switch (GetParam().holder) {
    case Holder::None:
    case Holder::NoRoomForTheLock:
        EXPECT_TRUE(runs);
        EXPECT_TRUE(prompt.shown.empty());
        break;
    case Holder::EditorOfAnotherRuntimeFolder:
        EXPECT_FALSE(runs);
        // The holder lives in this test process, so the message must name this machine and this
        // process id.
        EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("此工作区已在另一个编辑器中打开（主机%1，进程%2），不能同时编辑！")
                                                  .arg(QSysInfo::machineHostName())
                                                  .arg(QCoreApplication::applicationPid())});
        break;
    case Holder::AnotherMachine:
        EXPECT_FALSE(runs);
        // For a holder on another machine the message also tells which lock file to delete if that
        // editor is already closed.
        EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("此工作区已在另一个编辑器中打开（主机till-2.example，进程4242），"
                                                             "不能同时编辑！\n如该编辑器已经关闭，请删除%1后再启动！")
                                                  .arg(lock)});
        break;
    }
    // Running is not enough to clear: with NoRoomForTheLock the start goes ahead, yet the stale
    // files must stay.
    const bool cleared = GetParam().holder == Holder::None;
    for (const auto& name : kStale) EXPECT_EQ(fs::exists(ws.Path(name)), !cleared) << name;
    for (const auto& name : kOthers) EXPECT_TRUE(fs::exists(ws.Path(name))) << name;
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt"), "V002001010000   0   80  80  a.png\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeWorkspaceTest,
                         ::testing::Values(HolderCase{"NobodyHoldsIt", Holder::None},
                                           HolderCase{"EditorOfAnotherRuntimeFolder", Holder::EditorOfAnotherRuntimeFolder},
                                           HolderCase{"AnotherMachine", Holder::AnotherMachine},
                                           HolderCase{"NoRoomForTheLock", Holder::NoRoomForTheLock}),
                         [](const auto& info) { return std::string(info.param.name); });

// A record file that is a symbolic link is rewritten beside its target when
// that stays inside the workspace: what such a rewrite left there goes too,
// and nothing else of that folder. Beside a target outside the workspace
// (never rewritten) nothing is removed.
struct LinkedTargetCase {
    const char* name;
    bool outside;
};
void PrintTo(const LinkedTargetCase& c, std::ostream* os) { *os << c.name; }

class StaleTemporaryFilesBesideALink : public ::testing::TestWithParam<LinkedTargetCase> {};

TEST_P(StaleTemporaryFilesBesideALink, RemovedOnlyInsideTheWorkspace) {
    AppWorkspace ws, elsewhere;
    // The folder the link's target lies in: the workspace itself, or a second folder outside it.
    const AppWorkspace& holder = GetParam().outside ? elsewhere : ws;
    ws.WriteBytes("TXT/video.txt", "");
    holder.WriteBytes("menu/real layout.txt", "");
    fs::create_symlink(holder.Path("menu/real layout.txt"), ws.Path("TXT/layout.txt"));
    // Only the first name is built from the target's own name. The second carries the link's name
    // but lies in the target's folder, and the third belongs to another file, so both stay.
    for (const char* name : {"menu/.real layout.txt.tmp31", "menu/.layout.txt.tmp32", "menu/.other.txt.tmp33"})
        holder.WriteBytes(name, "");
    // Lies beside the link itself, inside the workspace, so it goes in both cases.
    ws.WriteBytes("TXT/.layout.txt.tmp34", "");

    const auto removed = RemoveStaleWorkspaceTemporaries(Workspace(ws.root), QStringLiteral("QVEdit"));
    // Inside, .real layout.txt.tmp31 and .layout.txt.tmp34 make 2; outside, only the latter
    // counts, which makes 1.
    EXPECT_EQ(removed.size(), GetParam().outside ? 1u : 2u);
    EXPECT_EQ(fs::exists(holder.Path("menu/.real layout.txt.tmp31")), GetParam().outside);
    EXPECT_FALSE(fs::exists(ws.Path("TXT/.layout.txt.tmp34")));
    EXPECT_TRUE(fs::exists(holder.Path("menu/.layout.txt.tmp32")));
    EXPECT_TRUE(fs::exists(holder.Path("menu/.other.txt.tmp33")));
}

INSTANTIATE_TEST_SUITE_P(Targets, StaleTemporaryFilesBesideALink,
                         ::testing::Values(LinkedTargetCase{"InsideTheWorkspace", false},
                                           LinkedTargetCase{"OutsideTheWorkspace", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv::testing
