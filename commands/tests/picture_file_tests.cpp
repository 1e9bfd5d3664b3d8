// The picture-file check and where the picture file dialogs start.
#include "commands/tests/command_fixture.h"

#include "commands/editing_commands.h"

namespace qv::commands::testing {
namespace {

struct FileCase {
    const char* label;
    const char* name;     // file name in a folder outside the workspace
    qint64 size;          // -1: the file does not exist
    bool accepted;
    const char* message;  // expected message after the name; "" for none
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.label; }

const FileCase kFileCases[] = {
    {"Empty", "empty.jpg", 0, false, "无效图片!"},
    {"ExactlyOneMiB", "limit.jpg", 1048576, true, ""},
    {"OneByteOver", "over.jpg", 1048577, true, "图片过大，请将其修改为1024*768分辨率的图片！"},
    {"Small", "small.png", 10, true, ""},
    {"Missing", "missing.png", -1, false, "图片不存在!"},
    {"Blank", "my pic.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"At", "a@b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"Hash", "a#b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"Dollar", "a$b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"Ampersand", "a&b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"OpenParen", "a(b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"CloseParen", "a)b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"Minus", "a-b.jpg", 10, false, "图片名称不能含有非法字符!"},
    {"Plus", "a+b.jpg", 10, false, "图片名称不能含有非法字符!"},
    // The characters are refused before the file is looked for.
    {"IllegalBeforeMissing", "gone-too.jpg", -1, false, "图片名称不能含有非法字符!"},
    {"ChineseName", "菜单.jpg", 10, true, ""},
    // The name becomes record text: GBK must hold it, a record is one line,
    // and the picture checks read 20 bytes of it.
    {"Emoji", "😀ü.png", 10, false, "图片名称含有不能保存的字符，请改名后再选择！"},
    {"AccentOutsideGbk", "brûlée.jpg", 10, false, "图片名称含有不能保存的字符，请改名后再选择！"},
    {"PinyinInGbk", "lüè.jpg", 10, true, ""},
    {"LineFeed", "a\nb.png", 10, false, "图片名称不能含有换行符或控制字符！"},
    {"CarriageReturn", "a\rb.png", 10, false, "图片名称不能含有换行符或控制字符！"},
    {"Tab", "a\tb.png", 10, false, "图片名称不能含有换行符或控制字符！"},
    {"TwentyBytes", "abcdefghijklmnop.png", 10, true, ""},
    {"TwentyOneBytes", "abcdefghijklmnopq.png", 10, false, "图片名称过长，不能超过20个字节（一个汉字占两个字节）！"},
    {"EightChineseCharacters", "一二三四五六七八.png", 10, true, ""},
    {"NineChineseCharacters", "一二三四五六七八九.png", 10, false,
     "图片名称过长，不能超过20个字节（一个汉字占两个字节）！"},
    // Refused before the file is looked for.
    {"LongAndMissing", "abcdefghijklmnopq.png", -1, false, "图片名称过长，不能超过20个字节（一个汉字占两个字节）！"},
};

class PictureFileCheck : public CommandTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PictureFileCheck, AcceptsOrRefusesWithItsMessage) {
    const FileCase& c = GetParam();
    const std::string relative = std::string("elsewhere/") + c.name;
    if (c.size >= 0) MakeSized(relative, c.size);
    EXPECT_EQ(CheckPictureFile(QPath(relative), prompt), c.accepted);
    if (*c.message == 0) {
        EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front().text.toStdString();
    } else {
        ASSERT_EQ(prompt.shown.size(), 1u);
        // A plain message box: only the text, the name joined directly.
        EXPECT_EQ(prompt.shown[0].text, QString::fromUtf8(c.name) + QString::fromUtf8(c.message));
        EXPECT_EQ(prompt.shown[0].caption, QString());
        EXPECT_EQ(prompt.shown[0].buttons, Prompt::Buttons::Ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureFileCheck, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.label); });

TEST_F(CommandTest, PictureDialogStartsInTpThenWhereTheOperatorLeftIt) {
    MakePicture("far/away/a.png");
    prompt.files = {QPath("far/away/a.png"), std::nullopt};
    EXPECT_EQ(ChoosePictureFile(state, prompt, MainPictureFilter()), QPath("far/away/a.png"));
    EXPECT_FALSE(ChoosePictureFile(state, prompt, MainPictureFilter()).has_value());
    ASSERT_EQ(prompt.openFileFolders.size(), 2);
    EXPECT_EQ(prompt.openFileFolders[0], QPath("TP"));
    EXPECT_EQ(prompt.openFileFolders[1], QPath("far/away"));
    // A cancelled dialog keeps the folder.
    EXPECT_EQ(state.LastDialogFolder, QPath("far/away"));
}

TEST_F(CommandTest, PictureDialogFallsBackToTpWhenItsFolderIsGoneAndToTheWorkspaceWithoutTp) {
    state.LastDialogFolder = QPath("removed");
    prompt.files = {std::nullopt, std::nullopt};
    ChoosePictureFile(state, prompt, StandardPictureFilter());
    std::filesystem::remove_all(Path("TP"));
    ChoosePictureFile(state, prompt, StandardPictureFilter());
    EXPECT_EQ(prompt.openFileFolders, QStringList({QPath("TP"), QString::fromStdString(root.string())}));
}

} // namespace
} // namespace qv::commands::testing
