/*
 * Checks how the ad-film settings file is found, read, created and written, using real files on
 * disk. The fixture gives each test a scratch folder with a TXT folder in it; a test puts raw
 * bytes there, calls the functions through a Workspace on that folder, and compares the parsed
 * lines or the bytes left behind. A table of byte strings drives the plain reading cases. The
 * other tests cover missing files, names in another case, rewriting, and failures to read or
 * write.
 */
#include "adfilm/video_settings.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::adfilm;

namespace {

class VideoSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name holds a slash, as in "ReadsAsFarAsTheLinesGo/Empty", which
        // would otherwise add a folder level to the path.
        for (char& c : name)
            if (c == '/') c = '_';
        mRoot = fs::temp_directory_path() / ("qv_adfilm_" + std::to_string(::getpid()) + "_" + name);
        // A killed run with the same process id may have left this folder behind, and its files
        // would change what a test finds.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "TXT");
    }
    void TearDown() override {
        std::error_code ec;
        // If TXT were still read-only, remove_all could not delete what is in it. The error code
        // keeps both calls from throwing when TXT is already gone.
        fs::permissions(mRoot / "TXT", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(mRoot, ec);
    }
    void WriteFile(std::string_view bytes) { std::ofstream(mRoot / "TXT" / "video.txt", std::ios::binary) << bytes; }
    // The fallback text tells a file that could not be read from an empty one, which gives "".
    std::string FileBytes() { return TryReadFile(mRoot / "TXT" / "video.txt").value_or("<missing>"); }

    fs::path mRoot;
    Workspace Ws() { return Workspace(mRoot); }
};

struct ReadCase {
    const char* name;
    std::string bytes;
    StoredVideoSettings expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadVideoSettingsTest : public VideoSettingsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadVideoSettingsTest, ReadsAsFarAsTheLinesGo) {
    WriteFile(GetParam().bytes);
    EXPECT_EQ(ReadVideoSettings(Ws()), GetParam().expected);
}

// BareLineFeeds shows the finer rules: "1 \nfilm.mp4\n\n" gives "1 " with its blank kept, then
// "film.mp4" and "", while the fourth line is nullopt because a final break starts no new line.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadVideoSettingsTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{"FourLines", "1\r\n" + Gbk("新品.mp4") + "\r\n5\r\n" + Gbk("分") + "\r\n",
                 {"1", Gbk("新品.mp4"), "5", Gbk("分")}},
        ReadCase{"TwoLinesNoFinalBreak", "0\r\nfilm.mp4", {"0", "film.mp4", std::nullopt, std::nullopt}},
        ReadCase{"BareLineFeeds", "1 \nfilm.mp4\n\n", {"1 ", "film.mp4", "", std::nullopt}},
        ReadCase{"LinesBeyondFourth", "1\r\na\r\n2\r\n" + Gbk("时") + "\r\nextra\r\n", {"1", "a", "2", Gbk("时")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoSettingsTest, MissingFileReadsAsNothingAndIsCreatedEmpty) {
    EXPECT_EQ(ReadVideoSettings(Ws()), std::nullopt);
    EXPECT_TRUE(CreateVideoSettingsIfMissing(Ws()));
    EXPECT_EQ(FileBytes(), "");
    // An empty file is not the same as none: it gives a value whose four fields are nullopt.
    EXPECT_EQ(ReadVideoSettings(Ws()), StoredVideoSettings{});
    // An existing file is never touched.
    WriteFile("1\r\n");
    EXPECT_FALSE(CreateVideoSettingsIfMissing(Ws()));
    EXPECT_EQ(FileBytes(), "1\r\n");
}

TEST_F(VideoSettingsTest, FindsTheFileWithoutRegardToCase) {
    fs::rename(mRoot / "TXT", mRoot / "txt");
    std::ofstream(mRoot / "txt" / "VIDEO.TXT", std::ios::binary) << "1\r\n";
    EXPECT_FALSE(CreateVideoSettingsIfMissing(Ws()));
    ASSERT_TRUE(ReadVideoSettings(Ws()));
    EXPECT_EQ(ReadVideoSettings(Ws())->Enabled, "1");
    WriteVideoSettings(Ws(), {false, "a.mp4", "3", Gbk("秒")});
    EXPECT_EQ(TryReadFile(mRoot / "txt" / "VIDEO.TXT"), "0\r\na.mp4\r\n3\r\n" + Gbk("秒") + "\r\n");
    // The write went to the file already there under its own spelling, and made no second folder
    // beside it.
    EXPECT_FALSE(fs::exists(mRoot / "TXT"));
}

TEST_F(VideoSettingsTest, WritesFourCrLfLinesWhateverTheEnabledState) {
    WriteFile("1\r\nold.mp4\r\n9\r\n" + Gbk("时") + "\r\nmore\r\n");
    WriteVideoSettings(Ws(), {false, Gbk("广告.mp4"), "5", Gbk("分")});
    EXPECT_EQ(FileBytes(), "0\r\n" + Gbk("广告.mp4") + "\r\n5\r\n" + Gbk("分") + "\r\n");
    WriteVideoSettings(Ws(), {true, "", "1", Gbk("秒")});
    EXPECT_EQ(FileBytes(), "1\r\n\r\n1\r\n" + Gbk("秒") + "\r\n");
    // What is written reads back as the same four lines.
    EXPECT_EQ(ReadVideoSettings(Ws()), (StoredVideoSettings{"1", "", "1", Gbk("秒")}));
}

TEST_F(VideoSettingsTest, WriteFailuresAreInputOutputFailures) {
    WriteFile("1\r\nkeep.mp4\r\n2\r\n" + Gbk("分") + "\r\n");
    std::string before = FileBytes();
    // Root is not held back by permission bits, so the write would succeed and the expected
    // exception would not come.
    if (::geteuid() != 0) {
        // A read-only TXT folder: the old file stays whole.
        fs::permissions(mRoot / "TXT", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(WriteVideoSettings(Ws(), {false, "x", "1", "s"}), EInOutError);
        fs::permissions(mRoot / "TXT", fs::perms::owner_all);
        EXPECT_EQ(FileBytes(), before);
    }
    fs::remove_all(mRoot / "TXT");
    EXPECT_THROW(WriteVideoSettings(Ws(), {false, "x", "1", "s"}), EInOutError);
    // Creating it then fails quietly: the file is missing and stays so.
    EXPECT_TRUE(CreateVideoSettingsIfMissing(Ws()));
    EXPECT_FALSE(fs::exists(mRoot / "TXT"));
}

TEST_F(VideoSettingsTest, UnreadableFileIsAnOpenFailure) {
    // A folder bearing the file's name is found like a file but cannot be read as one, whoever
    // runs the test.
    fs::create_directories(mRoot / "TXT" / "video.txt");
    EXPECT_THROW(ReadVideoSettings(Ws()), EFOpenError);
    EXPECT_FALSE(CreateVideoSettingsIfMissing(Ws()));
}

} // namespace
