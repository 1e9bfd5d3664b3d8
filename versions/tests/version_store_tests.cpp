#include "versions/version_store.h"

#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::versions;
using namespace std::chrono_literals;

namespace {

using Files = std::map<std::string, std::optional<std::string>>;

// A workspace with TXT and TP, its history on a clock the test moves.
class History {
public:
    explicit History(const std::string& name, Limits limits = {}, Writer writer = {}) : mWorkspace(MakeRoot(name)) {
        fs::create_directories(Root() / "TXT");
        fs::create_directories(Root() / "TP");
        mLimits = limits;
        mWriter = std::move(writer);
        Reopen();
    }
    ~History() {
        std::error_code ec;
        fs::remove_all(Root(), ec);
    }

    const fs::path& Root() const { return mWorkspace.Root(); }
    const Workspace& Ws() const { return mWorkspace; }
    VersionStore& Store() { return *mStore; }
    // The clock starts on a minute's first second.
    void At(int second) { mNow = kStart + std::chrono::seconds(second); }

    // An editor start: the history is read from its files again.
    void Reopen() {
        mWorkspace.SetKeeper(nullptr);
        mStore = std::make_shared<VersionStore>(Root(), [this] { return mNow; }, mWriter, mLimits);
        mWorkspace.SetKeeper(mStore);
    }

    // A file written as the editor writes it; nullopt removes it.
    void Save(const std::string& file, const std::optional<std::string>& bytes) {
        if (bytes) WriteWorkspaceFile(mWorkspace, Root() / file, *bytes);
        else RemoveWorkspaceFile(mWorkspace, Root() / file);
    }
    // Put there without the history (the files the test starts from).
    void Lay(const std::string& file, const std::string& bytes) { WriteFileAtomic(Root() / file, bytes); }

    // Every file of TXT and TP with its bytes.
    Files Contents() const {
        Files out;
        for (const char* folder : {"TXT", "TP"})
            for (const auto& e : fs::directory_iterator(Root() / folder))
                out[fs::path(folder).append(e.path().filename().string()).generic_string()] = TryReadFile(e.path());
        return out;
    }

private:
    static fs::path MakeRoot(const std::string& name) {
        const fs::path dir = fs::temp_directory_path() / ("qv_versions_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    static inline const std::chrono::system_clock::time_point kStart =
        std::chrono::system_clock::time_point(std::chrono::minutes(28'000'000));
    Workspace mWorkspace;
    std::shared_ptr<VersionStore> mStore;
    std::chrono::system_clock::time_point mNow = kStart;
    Limits mLimits;
    Writer mWriter;
};

// What the operator does: at `second`, `file` is saved with `bytes`
// (nullopt: removed).
struct Change {
    int second;
    std::string file;
    std::optional<std::string> bytes;
};

struct Story {
    std::string name;
    Files start;                  // laid down before the history sees anything
    std::vector<Change> changes;
    // For each version, the oldest first: every file as a restore of it
    // leaves TXT and TP.
    std::vector<Files> restored;
};

std::ostream& operator<<(std::ostream& os, const Story& s) { return os << s.name; }

const std::string kLayout = "TXT/layout.txt";
const std::string kProcess = "TXT/process.txt";
const std::string kPicture = "TP/a.png";

class VersionStories : public ::testing::TestWithParam<Story> {};

TEST_P(VersionStories, EachVersionRestoresEveryFileAndItsUndoBringsBackToday) {
    const Story& story = GetParam();
    History h(story.name);
    for (const auto& [file, bytes] : story.start) h.Lay(file, *bytes);
    for (const Change& c : story.changes) {
        h.At(c.second);
        h.Save(c.file, c.bytes);
    }
    const std::vector<Version> versions = h.Store().Versions();
    ASSERT_EQ(versions.size(), story.restored.size());
    const Files today = h.Contents();
    int second = 1000;
    for (size_t i = 0; i < story.restored.size(); ++i) {
        SCOPED_TRACE("version " + std::to_string(i));
        // The history now also holds the restores made before this one.
        const Version& version = versions[versions.size() - 1 - i];
        h.At(second += 10);
        const std::vector<FileChange> changes = h.Store().Restore(h.Ws(), version.id);
        EXPECT_EQ(h.Contents(), story.restored[i]);
        // The restore is a version of its own, holding today's files.
        const Version newest = h.Store().Versions().front();
        EXPECT_GT(newest.id, versions.front().id);
        h.At(second += 10);
        VersionStore::Apply(h.Ws(), changes, true);
        EXPECT_EQ(h.Contents(), today);
        h.At(second += 10);
        h.Store().Restore(h.Ws(), newest.id);
        EXPECT_EQ(h.Contents(), today);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, VersionStories,
    ::testing::Values(
        Story{"OneSave", {{kLayout, "A\r\n"}}, {{0, kLayout, "B\r\n"}}, {{{kLayout, "A\r\n"}}}},
        Story{"SameBytesAreNoChange", {{kLayout, "A\r\n"}}, {{0, kLayout, "A\r\n"}}, {}},
        // The second change of the minute keeps nothing: the minute's version
        // holds what stood before its first change.
        Story{"TwoSavesInOneMinuteKeepTheFirst",
              {{kLayout, "A\r\n"}},
              {{0, kLayout, "B\r\n"}, {59, kLayout, "C\r\n"}},
              {{{kLayout, "A\r\n"}}}},
        Story{"SavesInTwoMinutes",
              {{kLayout, "A\r\n"}},
              {{0, kLayout, "B\r\n"}, {61, kLayout, "C\r\n"}},
              {{{kLayout, "A\r\n"}}, {{kLayout, "B\r\n"}}}},
        // Minutes of the clock, not 60 seconds since the last version.
        Story{"AMinuteTurnsBetweenTwoCloseSaves",
              {{kLayout, "A\r\n"}},
              {{50, kLayout, "B\r\n"}, {65, kLayout, "C\r\n"}},
              {{{kLayout, "A\r\n"}}, {{kLayout, "B\r\n"}}}},
        Story{"TwoRecordFiles",
              {{kLayout, "A\r\n"}, {kProcess, "P\r\n"}},
              {{0, kLayout, "B\r\n"}, {10, kProcess, "Q\r\n"}, {70, kLayout, "C\r\n"}, {80, kLayout, "D\r\n"}},
              {{{kLayout, "A\r\n"}, {kProcess, "P\r\n"}}, {{kLayout, "B\r\n"}, {kProcess, "Q\r\n"}}}},
        Story{"APictureReplacedThenRemoved",
              {{kPicture, "png-1"}, {kLayout, "A\r\n"}},
              {{0, kPicture, "png-2"}, {70, kPicture, std::nullopt}},
              {{{kPicture, "png-1"}, {kLayout, "A\r\n"}}, {{kPicture, "png-2"}, {kLayout, "A\r\n"}}}},
        // A picture that was not there yet goes again.
        Story{"APictureAdded",
              {{kLayout, "A\r\n"}},
              {{0, "TP/new.png", "png"}, {5, kLayout, "B\r\n"}},
              {{{kLayout, "A\r\n"}}}},
        // Files beside the record and picture folders are not the menu's.
        Story{"OnlyTxtAndTp", {{"TXT/layout.txt", "A\r\n"}}, {{0, "settings.ini", "x"}}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(VersionStore, BeyondTheLimitTheOldestGoOnlyOnceTheyAreOldEnough) {
    History h("Limit", Limits{3, 1h});
    h.Lay(kLayout, "0");
    for (int i = 1; i <= 5; ++i) {
        h.At(i * 60);
        h.Save(kLayout, std::to_string(i));
    }
    // More than three, but none older than an hour.
    EXPECT_EQ(h.Store().Versions().size(), 5u);
    h.At(2 * 3600);
    h.Save(kLayout, "6");
    const std::vector<Version> left = h.Store().Versions();
    ASSERT_EQ(left.size(), 3u);
    h.At(2 * 3600 + 10);
    h.Store().Restore(h.Ws(), left.back().id);
    EXPECT_EQ(h.Contents(), (Files{{kLayout, "3"}}));
    // The restore's own version pushed out the oldest, on the disk too.
    h.Reopen();
    EXPECT_EQ(h.Store().Versions().size(), 3u);
}

TEST(VersionStore, AReopenedHistoryGoesOnWithTheMinuteItWasIn) {
    History h("Reopen");
    h.Lay(kLayout, "A");
    h.At(0);
    h.Save(kLayout, "B");
    h.Reopen();
    h.At(30);
    h.Save(kLayout, "C");
    ASSERT_EQ(h.Store().Versions().size(), 1u);
    h.At(90);
    h.Save(kLayout, "D");
    h.Reopen();
    const std::vector<Version> versions = h.Store().Versions();
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(h.Store().FilesAt(versions[1].id), (Files{{kLayout, "A"}}));
    EXPECT_EQ(h.Store().FilesAt(versions[0].id), (Files{{kLayout, "C"}}));
}

// What a killed editor or a damaged index leaves is read as the version files
// say.
struct Damage {
    std::string name;
    std::function<void(const fs::path& versionsFolder, const fs::path& newestVersion)> apply;
};
std::ostream& operator<<(std::ostream& os, const Damage& d) { return os << d.name; }

class DamagedHistory : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedHistory, IsReadFromTheVersionFiles) {
    History h(GetParam().name);
    h.Lay(kLayout, "A");
    h.Lay(kProcess, "P");
    h.At(0);
    h.Save(kLayout, "B");
    h.At(70);
    h.Save(kProcess, "Q");
    const std::vector<Version> before = h.Store().Versions();
    const fs::path folder = h.Store().Folder();
    char name[32];
    std::snprintf(name, sizeof name, "%015lld", static_cast<long long>(before.front().id));
    GetParam().apply(folder, folder / name);
    h.Reopen();
    const std::vector<Version> after = h.Store().Versions();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].files, before[i].files);
    }
    // Nothing hidden is left among the versions.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    EXPECT_EQ(h.Store().FilesAt(before.back().id), (Files{{kLayout, "A"}, {kProcess, "P"}}));
    h.At(200);
    h.Store().Restore(h.Ws(), before.back().id);
    EXPECT_EQ(h.Contents(), (Files{{kLayout, "A"}, {kProcess, "P"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Kills, DamagedHistory,
    ::testing::Values(
        Damage{"KilledVersionWrite",
               [](const fs::path&, const fs::path& newest) {
                   WriteFileAtomic(newest / "had" / "TXT" / ".layout.txt.tmp12345", "half");
               }},
        Damage{"KilledIndexWrite",
               [](const fs::path& folder, const fs::path&) { WriteFileAtomic(folder / ".index.txt.tmp777", "x"); }},
        Damage{"KilledVersionStart",
               [](const fs::path& folder, const fs::path&) { fs::create_directories(folder / "999999999999999"); }},
        Damage{"KilledGivingUp",
               [](const fs::path& folder, const fs::path&) {
                   fs::create_directories(folder / ".gone000000000000001" / "had" / "TXT");
                   WriteFileAtomic(folder / ".gone000000000000001" / "had" / "TXT" / "layout.txt", "old");
               }},
        Damage{"IndexMissing", [](const fs::path& folder, const fs::path&) { fs::remove(folder / "index.txt"); }},
        Damage{"IndexBehindTheFiles",
               [](const fs::path& folder, const fs::path&) {
                   const std::string text = *TryReadFile(folder / "index.txt");
                   WriteFileAtomic(folder / "index.txt", text.substr(0, text.find('\n') + 1));
               }},
        Damage{"ForeignNames",
               [](const fs::path& folder, const fs::path&) {
                   fs::create_directories(folder / "123456789012345678901234567890");
                   AppendToFile(folder / "index.txt", "99999999999999999999999\thad\tTXT/layout.txt\n");
               }},
        Damage{"IndexGarbled",
               [](const fs::path& folder, const fs::path&) { WriteFileAtomic(folder / "index.txt", "\x01\x02"); }}),
    [](const auto& info) { return info.param.name; });

// A disk of `room` bytes for the versions: a write that would not fit fails
// as a full disk does.
Writer DiskOf(const fs::path& root, std::uintmax_t room) {
    return [root, room](const fs::path& path, std::string_view bytes) {
        std::uintmax_t used = 0;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(root / "log", ec))
            if (e.is_regular_file() && e.path() != path) used += e.file_size();
        if (used + bytes.size() > room) throw EInOutError(FileFailure(path, ENOSPC));
        WriteFileAtomic(path, bytes);
    };
}

TEST(VersionStore, AFullDiskGivesUpTheOldestVersionsAndNeverASave) {
    const fs::path root = fs::temp_directory_path() / ("qv_versions_" + std::to_string(::getpid()) + "_FullDisk");
    History h("FullDisk", Limits{}, DiskOf(root, 3500));
    const std::string big(1000, 'x');
    h.Lay(kLayout, big + "0");
    for (int i = 1; i <= 6; ++i) {
        h.At(i * 60);
        h.Save(kLayout, big + std::to_string(i));
        EXPECT_EQ(*TryReadFile(h.Root() / kLayout), big + std::to_string(i));
    }
    // Room for three versions and the index: the newest three are kept.
    const std::vector<Version> kept = h.Store().Versions();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(h.Store().FilesAt(kept.back().id), (Files{{kLayout, big + "3"}}));
    EXPECT_EQ(h.Store().FilesAt(kept.front().id), (Files{{kLayout, big + "5"}}));
}

TEST(VersionStore, ADiskThatTakesNothingLeavesTheSavesAsTheyWouldBe) {
    History h("NoRoom", Limits{}, [](const fs::path& p, std::string_view) {
        throw EInOutError(FileFailure(p, ENOSPC));
    });
    h.Lay(kLayout, "A");
    h.At(0);
    h.Save(kLayout, "B");
    h.Save(kPicture, "png");
    h.At(70);
    h.Save(kPicture, std::nullopt);
    EXPECT_EQ(h.Contents(), (Files{{kLayout, "B"}}));
    EXPECT_TRUE(h.Store().Versions().empty());
}

} // namespace
