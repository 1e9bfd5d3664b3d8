#include "preview/preview_checks.h"

#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Home record: file name from column 33; ordering record: from column 29.
const std::string kHomeRecord = "C000015000000000100 40  160 60  hsy.png\r\n";
const std::string kOrderingRecord = "002C00100000220 82  120 45  ydcp.png\r\n";

class PreviewChecks : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-preview-checks-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        WriteFile(mRoot / "TXT" / "菜品类别表.txt", "");
        WriteFile(mRoot / "TXT" / "菜品表.txt", "");
        WriteFile(mRoot / "TXT" / "process.txt", kHomeRecord);
        WriteFile(mRoot / "TXT" / "layout.txt", kOrderingRecord);
        for (const char* picture : {"hsy.png", "ydcp.png", "cp_item.png"}) WriteFile(mRoot / "TP" / picture, "p");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }
    bool Run() {
        Workspace workspace(mRoot);
        records::RecordStore store(workspace);
        return RunPreviewChecks(store, mNotice);
    }

    fs::path mRoot;
    std::vector<std::string> mNotice{"stale"};
};

TEST_F(PreviewChecks, CompleteWorkspacePasses) {
    EXPECT_TRUE(Run());
    EXPECT_TRUE(mNotice.empty());
}

TEST_F(PreviewChecks, MissingDishFileIsNamedAndStopsTheChecks) {
    fs::remove(mRoot / "TXT" / "菜品表.txt");
    fs::remove(mRoot / "TP" / "hsy.png");  // would be found by the next check
    EXPECT_FALSE(Run());
    EXPECT_EQ(mNotice, std::vector<std::string>{Gbk("TXT\\菜品表.txt")});
}

TEST_F(PreviewChecks, HomePicturesAreCheckedBeforeOrderingPictures) {
    fs::remove(mRoot / "TP" / "hsy.png");
    fs::remove(mRoot / "TP" / "ydcp.png");
    EXPECT_FALSE(Run());
    EXPECT_EQ(mNotice, std::vector<std::string>{"hsy.png"});
}

TEST_F(PreviewChecks, OrderingPicturesAreCheckedLast) {
    fs::remove(mRoot / "TP" / "ydcp.png");
    EXPECT_FALSE(Run());
    EXPECT_EQ(mNotice, std::vector<std::string>{"ydcp.png"});
}

} // namespace
} // namespace qv
