/*
 * Checks the text codec, the workspace's name lookup, the text file functions, the failure kinds
 * and the trimming of blanks. Tests that touch the disk build a small tree in a folder of their
 * own with MakeTempDir and WriteBytes, then compare what the library finds or writes with exact
 * paths and bytes. The codec and trimming tests work on byte strings alone, written as escapes
 * where the encoding matters.
 */
#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace qv;

namespace {

fs::path MakeTempDir() {
    // The process number keeps runs at the same time apart, and the test name keeps the tests of
    // one run apart. It must be called inside a running test, as current_test_info is null
    // elsewhere.
    fs::path dir = fs::temp_directory_path() / ("qv_platform_" + std::to_string(::getpid()) + "_" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The tests here leave their folders behind, so a process number used again could meet old
    // files; they go first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
    // The unnamed stream is closed at the end of the statement, so the bytes can be read once this
    // returns. Binary mode keeps "\r\n" as given.
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

TEST(Gbk, RoundTripsChinese) {
    const std::string utf8 = "菜品表.txt";
    std::string gbk = Gbk(utf8);
    EXPECT_EQ(gbk, "\xB2\xCB\xC6\xB7\xB1\xED.txt");
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
}

TEST(Gbk, InvalidBytesAreReplacedOrRejected) {
    const std::string bad = "a\x81\x20z\xB2";  // bad trail byte, then a truncated lead byte
    // Only 0x81 is replaced at the bad pair, so the blank after it survives; the final 0xB2 lacks
    // its second byte and gives the other U+FFFD.
    EXPECT_EQ(GbkToUtf8(bad), "a\xEF\xBF\xBD z\xEF\xBF\xBD");
    EXPECT_FALSE(GbkToUtf8Strict(bad).has_value());
    EXPECT_FALSE(Utf8ToGbkStrict("\xC3\x28").has_value());
    EXPECT_EQ(Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");  // an emoji has no GBK form
    // Tag characters (U+E0000, U+E007F), which the system's converter would
    // drop unseen, have none either.
    EXPECT_FALSE(Utf8ToGbkStrict("\xF3\xA0\x80\x80").has_value());
    // Utf8ToGbk splits the text at each tag character and converts the pieces by themselves, so
    // each tag gives one '?' and the "b" between them stays.
    EXPECT_EQ(Utf8ToGbk("a\xF3\xA0\x80\x80" "b\xF3\xA0\x81\xBF"), "a?b?");
    // With 0x82 as third byte FindTagCharacter passes it over, and iconv refuses it instead. The
    // lead byte 0xF3 makes the handler skip all four bytes, hence one '?' and not four.
    EXPECT_EQ(Utf8ToGbk("\xF3\xA0\x82\x80"), "?");  // U+E0080 is no tag character
}

TEST(Workspace, ResolvesBothSeparatorsAndAnyCase) {
    fs::path root = MakeTempDir();
    fs::create_directories(root / "TXT");
    fs::create_directories(root / "TP");
    WriteBytes(root / "TXT" / "layout.txt", "x");
    WriteBytes(root / "TP" / "cp_item.png", "x");
    Workspace ws(root);
    EXPECT_EQ(ws.Find("TXT\\layout.txt"), root / "TXT" / "layout.txt");
    EXPECT_EQ(ws.Find("txt/LAYOUT.TXT"), root / "TXT" / "layout.txt");
    EXPECT_EQ(ws.Find("TP\\cp_item.PNG"), root / "TP" / "cp_item.png");
    EXPECT_TRUE(ws.IsFile("/TP//cp_item.png"));
    EXPECT_FALSE(ws.IsFile("TP"));
    EXPECT_FALSE(ws.Find("TXT\\missing.txt").has_value());
    // A ".." part is refused even where the path would come back to a file that exists.
    EXPECT_FALSE(ws.Find("TXT\\..\\TXT\\layout.txt").has_value());
    EXPECT_EQ(ws.Resolve("tp\\new.jpg"), root / "TP" / "new.jpg");
    // Resolve has to give a path for names that do not exist yet, so ".." becomes "_" and cannot
    // climb out of the root.
    EXPECT_EQ(ws.Resolve("log/..\\x"), root / "log" / "_" / "x");
}

// The file system ends a name at a NUL byte, so "cp_item.png" followed by a
// NUL and more bytes would open cp_item.png: such a name (a picture name
// from a damaged record) names no file. Found by fuzzing the home builder.
TEST(Workspace, ANameWithANulByteNamesNoFile) {
    using namespace std::string_literals;
    fs::path root = MakeTempDir();
    fs::create_directories(root / "TP");
    WriteBytes(root / "TP" / "cp_item.png", "x");
    Workspace ws(root);
    // The s suffix keeps the bytes after the NUL. A plain literal turned into a string would end
    // there, and the first case would be an ordinary name that is found.
    for (const std::string& name : {"TP\\cp_item.png\0"s, "TP\\cp_item.png\0\\\\x.png"s, "TP\0\\cp_item.png"s,
                                    "\0TP\\cp_item.png"s}) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_FALSE(ws.Find(name).has_value());
        EXPECT_FALSE(ws.FindGbk(name).has_value());
        EXPECT_FALSE(ws.IsFile(name));
    }
    EXPECT_TRUE(ws.IsFile("TP\\cp_item.png"));
}

TEST(Workspace, NeverUsesTheWorkingFolder) {
    fs::path root = MakeTempDir();
    fs::path elsewhere = root / "cwd";
    fs::create_directories(elsewhere / "TXT");
    WriteBytes(elsewhere / "TXT" / "layout.txt", "x");
    fs::create_directories(root / "ws");
    fs::path old = fs::current_path();
    // The working folder belongs to the whole process, so it is put back below; EXPECT_FALSE
    // carries on after a failed check and lets that happen.
    fs::current_path(elsewhere);
    Workspace ws(root / "ws");
    EXPECT_FALSE(ws.IsFile("TXT\\layout.txt"));
    fs::current_path(old);
}

TEST(TextFile, SplitsLikeTheRecordReader) {
    struct Case { std::string text; std::vector<std::string> lines; };
    // "\r\n", "\n" and a lone "\r" each end a line, and an end at the very end of the text opens
    // no further line. So "a\rb\n\n" gives "a", "b" and one empty line, not two.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\rb\n\n", {"a", "b", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
    EXPECT_EQ(JoinLinesCrlf({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(TextFile, AtomicWriteReplacesAndFailsWithoutDamage) {
    fs::path root = MakeTempDir();
    fs::path file = root / "layout.txt";
    WriteBytes(file, "old\r\n");
    WriteFileAtomic(file, "new\r\n");
    EXPECT_EQ(TryReadFile(file), "new\r\n");
    EXPECT_THROW(WriteFileAtomic(root / "missing" / "x.txt", "y"), EInOutError);
    AppendToFile(file, "more\r\n");
    EXPECT_EQ(TryReadFile(file), "new\r\nmore\r\n");
    EXPECT_THROW(AppendToFile(root / "none.txt", "z"), EInOutError);
    EXPECT_TRUE(CreateEmptyFileIfMissing(root / "empty.txt"));
    // True means that the file is there afterwards, not that it was created; the next check shows
    // that its content was left alone.
    EXPECT_TRUE(CreateEmptyFileIfMissing(file));
    EXPECT_EQ(TryReadFile(file), "new\r\nmore\r\n");
    // Nothing but the two files is left behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(root)) ++entries;
    // These are layout.txt and empty.txt. A temporary file left by a rewrite, or a none.txt made
    // by the refused append, would raise the count.
    EXPECT_EQ(entries, 2);
}

TEST(Errors, DerivedKindsKeepTheirNames) {
    try {
        throw EFOpenError("x");
    } catch (const EStreamError& e) {
        // The catch is by reference; by value the object would be cut down to its base and report
        // "EStreamError".
        EXPECT_STREQ(e.KindName(), "EFOpenError");
    }
    EXPECT_STREQ(EDivByZero("d").KindName(), "EDivByZero");
}

struct TrimCase {
    const char* name;
    std::string text, trimmed;
};
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class TrimBlanksTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimBlanksTest, DropsBlanksAndControlBytesAtTheEndsOnly) {
    EXPECT_EQ(TrimBlanks(GetParam().text), GetParam().trimmed);
}

// The ControlBytes text is given its length, 4, so that the closing NUL belongs to it and must be
// trimmed. The last case guards a double-byte character whose second byte, 0x40, lies above the
// blanks. Case names become test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Text, TrimBlanksTest,
    ::testing::Values(TrimCase{"Empty", "", ""}, TrimCase{"OnlyBlanks", " \t\r\n ", ""},
                      TrimCase{"SpacesAround", "  12.5   ", "12.5"}, TrimCase{"InnerBlanksStay", " a b ", "a b"},
                      TrimCase{"ControlBytes", std::string("\x01x\x1f\x00", 4), "x"},
                      TrimCase{"GbkKept", "\xc1\xb9\xb2\xcb  ", "\xc1\xb9\xb2\xcb"},
                      TrimCase{"GbkTrailByteAbove0x20", " \x81\x40", "\x81\x40"}),
    [](const auto& info) { return std::string(info.param.name); });
