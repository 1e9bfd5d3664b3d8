/*
 * Checks the dish catalogue against real files in a temporary workspace, and its parsing,
 * splitting and formatting functions directly. The line builders place GBK text at fixed byte
 * columns, the fixture writes the result under TXT, and a test then compares what a Catalogue
 * answers with the expected bytes. Several tests rewrite or remove a file between calls on one
 * Catalogue, which relies on it reading the file anew at each call. The last test changes the
 * locale of the whole process and has to put it back.
 */
#include "catalogue/QVMem.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::catalogue;

namespace qv::catalogue {
// Has to stand in the namespace of CatalogueItem, because GoogleTest finds PrintTo through the
// argument's type. The text goes out as raw GBK bytes.
void PrintTo(const CatalogueItem& item, std::ostream* os) {
    *os << "{\"" << item.Name << "\", \"" << item.Price << "\", \"" << item.Unit << "\"}";
}
} // namespace qv::catalogue

namespace {

// Counts bytes, not characters, so text is converted with Gbk() before it is padded. Text longer
// than `width` is not cut and would shift every column after it.
std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// A dish line of the current layout (GBK): id 1-5, category 6-7, name 8-25,
// price 26-34, columns 35-57 blank, unit 58-59.
std::string DishLine(const std::string& id, const std::string& cat, const std::string& nameUtf8,
                     const std::string& price, const std::string& unitUtf8) {
    // The columns hold only for a 5-byte id and a 2-byte category: 5 + 2 + 18 + 9 + 23 = 57 bytes,
    // so the unit starts at byte 58. "宫保鸡丁" is 8 bytes in GBK and gets 10 blanks.
    return id + cat + Pad(Gbk(nameUtf8), 18) + Pad(price, 9) + std::string(23, ' ') + Gbk(unitUtf8);
}

// A set-meal contents line: id 1-2, price 17-25, flag 30.
std::string ContentLine(const std::string& id, const std::string& price, const std::string& flag) {
    // 2 + 14 puts the price at byte 17, and its 9 bytes and 4 blanks put the flag at byte 30. An
    // empty flag leaves a line of 29 bytes.
    return id + Pad("", 14) + Pad(price, 9) + "    " + flag;
}

// The last line gets its CR LF too, so an empty string in the list is a blank line in the file,
// while an empty list gives an empty file.
std::string Crlf(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Gives each test a workspace of its own with an empty TXT folder. A Catalogue from Cat() refers
// to *mWs without owning it, so it must not outlive the fixture.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have names with slashes, such as "Layouts/DishLayoutTest". Left in,
        // they would make nested folders, of which TearDown would remove only the innermost.
        for (char& c : name)
            if (c == '/') c = '_';
        mRoot = fs::temp_directory_path() / ("qv_catalogue_" + std::to_string(::getpid()) + "_" + name);
        // Process ids are reused, so a run that was cut short may have left a folder of this very
        // name with files in it.
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "TXT");
        mWs = std::make_unique<Workspace>(mRoot);
    }
    void TearDown() override { fs::remove_all(mRoot); }

    // `name` is the UTF-8 name under TXT; bytes are written as given (GBK).
    void Write(std::string_view relative, std::string_view bytes) {
        // The first 4 bytes are "TXT\". They are cut off because a backslash does not separate
        // folders in a POSIX path.
        fs::path p = mRoot / "TXT" / fs::path(std::string(relative).substr(4));
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the next look-up. A second Write of the same name replaces the content.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Remove(std::string_view relative) { fs::remove(mRoot / "TXT" / fs::path(std::string(relative).substr(4))); }

    Catalogue Cat(std::string version = "V2.2") { return Catalogue(*mWs, std::move(version)); }

    fs::path mRoot;
    std::unique_ptr<Workspace> mWs;
};

// Of the four contents lines only 20 and 16 count for meal "01": the 5 has flag "0" and the 99
// belongs to meal "02", which gives 36.
TEST_F(CatalogueTest, SetMealLookUpSumsFlaggedContents) {
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "28", "份"), DishLine("03001", "03", "老鸭汤", "48", "例"),
                           "03"}));
    Write(kSetMealFile, Crlf({"02" + Gbk("家庭套餐"), "01" + Gbk("商务套餐A") + "extra"}));
    Write(kSetMealContentsFile,
          Crlf({ContentLine("01", "20", "1"), ContentLine("02", "99", "1"), ContentLine("01", "5", "0"),
                ContentLine("01", "16", "1")}));
    Catalogue c = Cat();
    // The name is columns 3-12, not trimmed: "商务套餐A" is 9 bytes, so the
    // 10th is the first byte of "extra".
    EXPECT_EQ(c.LookUpCatalogueItem("01"), (CatalogueItem{Gbk("商务套餐A") + "e", "36", Gbk("份")}));
    EXPECT_EQ(c.SetMealPrice("01"), "36");
    EXPECT_EQ(c.SetMealPrice("02"), "99");
    EXPECT_TRUE(c.CatalogueItemExists("01"));
    // A 2-byte id is never looked up in the dish file, even where a dish id
    // starts with it or a dish line holds just those two bytes.
    EXPECT_EQ(c.LookUpCatalogueItem("03"), (CatalogueItem{Gbk("套餐"), "0", Gbk("份")}));
    EXPECT_FALSE(c.CatalogueItemExists("03"));
}

// The contents file does not exist here. An unknown meal is answered before the contents are
// needed, while a known one goes on to its price and fails there.
TEST_F(CatalogueTest, UnknownSetMealNeedsNoContentsFile) {
    Write(kSetMealFile, Crlf({"01" + Gbk("商务套餐")}));
    Catalogue c = Cat();
    EXPECT_EQ(c.LookUpCatalogueItem("07"), (CatalogueItem{Gbk("套餐"), "0", Gbk("份")}));
    EXPECT_THROW(c.LookUpCatalogueItem("01"), EFOpenError);
    EXPECT_THROW(c.SetMealPrice("01"), EFOpenError);
}

// Id "01001" stands in the file twice, and the first line wins. Its price keeps the blank in front
// and is padded to the full 9 bytes, since look-ups do not trim prices.
TEST_F(CatalogueTest, DishLookUpFirstMatchAndDefaults) {
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", " 28.50", "份"),
                           DishLine("01002", "01", "鱼香肉丝", "22", "盘"),
                           DishLine("01001", "02", "重复的菜", "99", "例")}));
    Catalogue c = Cat();
    EXPECT_EQ(c.LookUpCatalogueItem("01001"), (CatalogueItem{Pad(Gbk("宫保鸡丁"), 18), " 28.50   ", Gbk("份")}));
    EXPECT_EQ(c.LookUpCatalogueItem("09999"), (CatalogueItem{"09999", "0", " "}));
    EXPECT_TRUE(c.CatalogueItemExists("01002"));
    EXPECT_FALSE(c.CatalogueItemExists("09999"));
    // Case-sensitive, no trimming of the identifier.
    EXPECT_FALSE(c.CatalogueItemExists("0100"));
    // Ids of more than 5 bytes are refused before any line is compared, so "010011" does not match
    // the dish "01001" that it starts with.
    EXPECT_FALSE(c.CatalogueItemExists(" 01001"));
    EXPECT_FALSE(c.CatalogueItemExists("010011"));
}

// An id is compared with the first 5 bytes of a line, and those are empty only on an empty line.
// The first file has none, as its final CR LF does not start another line. Once an empty line
// matches, the fields are its missing columns, all empty, instead of the defaults "0" and " ".
TEST_F(CatalogueTest, EmptyIdentifierMatchesFirstEmptyLineOnly) {
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "28", "份")}));
    EXPECT_EQ(Cat().LookUpCatalogueItem(""), (CatalogueItem{"", "0", " "}));
    EXPECT_FALSE(Cat().CatalogueItemExists(""));
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "28", "份"), "", "abc"}));
    EXPECT_EQ(Cat().LookUpCatalogueItem(""), (CatalogueItem{"", "", ""}));
    EXPECT_TRUE(Cat().CatalogueItemExists(""));
    // A short line holds a short id: "abc" is the whole of its columns 1-5.
    EXPECT_TRUE(Cat().CatalogueItemExists("abc"));
}

// One app version and what the shared 40-byte line must give under it.
struct LayoutCase {
    const char* version;
    CatalogueItem expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.version; }

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside that of CatalogueTest.
class DishLayoutTest : public CatalogueTest, public ::testing::WithParamInterface<LayoutCase> {};

// One 40-byte line read in both layouts.
TEST_P(DishLayoutTest, FortyByteLine) {
    // 5 + 2 + 20 + 9 + 2 + 2 = 40 bytes, laid out for "V2.0": name from byte 8, price from 28,
    // unit from 37. The two blanks at the end fill the 4-byte unit and are trimmed from the
    // answer.
    std::string line = "12345" "01" + Pad(Gbk("红烧狮子头"), 20) + Pad("18.5", 9) + Gbk("例") + "  ";
    ASSERT_EQ(line.size(), 40u);
    Write(kDishFile, Crlf({line}));
    EXPECT_EQ(Cat(GetParam().version).LookUpCatalogueItem("12345"), GetParam().expected);
}

// Only the exact text "V2.0" selects the other layout, so "V2.1" reads like "V2.2". The generator
// turns the dot at index 2 into "_", as GoogleTest allows only letters, digits and underscores in
// these names.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DishLayoutTest,
    ::testing::Values(
        // Current: name 8-25 (18 bytes), price 26-34 (two blanks of the name
        // field then the price), unit 58-59 beyond the line's end.
        LayoutCase{"V2.2", {Gbk("红烧狮子头") + "        ", "  18.5   ", ""}},
        LayoutCase{"V2.1", {Gbk("红烧狮子头") + "        ", "  18.5   ", ""}},
        LayoutCase{"V2.0", {Pad(Gbk("红烧狮子头"), 20), "18.5     ", Gbk("例")}}),
    [](const auto& info) { return std::string(info.param.version).replace(2, 1, "_"); });

// A column past the end of the line reads as empty text and is no error. The "0" and " " defaults
// belong to ids that were not found, so a short line that matches has an empty price, not "0".
TEST_F(CatalogueTest, ShortLinesYieldWhatExists) {
    Write(kDishFile, Crlf({"12345" "01" + Gbk("鱼"), "54321" "0"}));
    Catalogue c = Cat();
    EXPECT_EQ(c.LookUpCatalogueItem("12345"), (CatalogueItem{Gbk("鱼"), "", ""}));
    EXPECT_EQ(c.LookUpCatalogueItem("54321"), (CatalogueItem{"", "", ""}));
    // The category field of the short line is the one byte "0".
    EXPECT_EQ(c.DishLines("0"), (std::vector<std::string>{"54321" "0"}));
    EXPECT_EQ(c.DishLines("01"), (std::vector<std::string>{"12345" "01" + Gbk("鱼")}));
}

TEST_F(CatalogueTest, LineEndsOfEveryKind) {
    std::string a = DishLine("00001", "01", "甲", "1", "份");
    std::string b = DishLine("00002", "01", "乙", "2", "盘");
    std::string c = DishLine("00003", "01", "丙", "3", "例");
    // One LF, one CR and no line end after the last line: if a lone CR did not end a line, the
    // third dish would be swallowed by the second.
    Write(kDishFile, a + "\n" + b + "\r" + c);
    Catalogue cat = Cat();
    EXPECT_EQ(cat.LookUpCatalogueItem("00002").Price, Pad("2", 9));
    EXPECT_EQ(cat.LookUpCatalogueItem("00003").Unit, Gbk("例"));
    EXPECT_EQ(cat.DishLines("all"), (std::vector<std::string>{a, b, c}));
}

// The exception type tells the two ways of reading apart: look-ups throw EFOpenError, listings
// EInOutError. HasSetMeals throws neither and takes a missing file for "no set meals".
TEST_F(CatalogueTest, MissingFilesFailByKind) {
    Catalogue c = Cat();
    EXPECT_THROW(c.LookUpCatalogueItem("01001"), EFOpenError);
    EXPECT_THROW(c.CatalogueItemExists("01001"), EFOpenError);
    EXPECT_THROW(c.LookUpCatalogueItem("01"), EFOpenError);
    EXPECT_THROW(c.CatalogueItemExists("01"), EFOpenError);
    EXPECT_THROW(c.SetMealPrice("01"), EFOpenError);
    EXPECT_THROW(c.LookUpCatalogueItems({"01001"}), EFOpenError);
    EXPECT_THROW(c.CategoryLines(), EInOutError);
    EXPECT_THROW(c.DishLines("all"), EInOutError);
    EXPECT_THROW(c.DishLines("01"), EInOutError);
    EXPECT_THROW(c.SetMealLines(), EInOutError);
    EXPECT_FALSE(c.HasSetMeals());
    // A folder where the file should be is no file either.
    fs::create_directories(mRoot / "TXT" / fs::path(std::string(kDishFile).substr(4)));
    EXPECT_THROW(c.LookUpCatalogueItem("01001"), EFOpenError);
    EXPECT_THROW(c.DishLines("all"), EInOutError);
}

struct HasSetMealsCase {
    const char* name;
    // nullopt writes no file at all, unlike "", which writes an empty one.
    std::optional<std::string> content;
    bool expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HasSetMealsCase& c, std::ostream* os) { *os << c.name; }

class HasSetMealsTest : public CatalogueTest, public ::testing::WithParamInterface<HasSetMealsCase> {};

TEST_P(HasSetMealsTest, Answers) {
    if (GetParam().content) Write(kSetMealFile, *GetParam().content);
    EXPECT_EQ(Cat().HasSetMeals(), GetParam().expected);
}

// Any byte in the file counts, even a lone line end. The answer can therefore be true while
// SetMealLines(), which skips blank lines, lists nothing.
INSTANTIATE_TEST_SUITE_P(Files, HasSetMealsTest,
                         ::testing::Values(HasSetMealsCase{"Missing", std::nullopt, false},
                                           HasSetMealsCase{"Empty", "", false},
                                           HasSetMealsCase{"OneBlankLine", "\r\n", true},
                                           HasSetMealsCase{"BlanksWithoutLineEnd", "  ", true},
                                           HasSetMealsCase{"OneMeal", "01abc\r\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The contents lines of one case, and the price text that meal "01" must get from them.
struct PriceSumCase {
    const char* name;
    std::vector<std::string> contents;
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PriceSumCase& c, std::ostream* os) { *os << c.name; }

class SetMealPriceTest : public CatalogueTest, public ::testing::WithParamInterface<PriceSumCase> {};

TEST_P(SetMealPriceTest, Sums) {
    std::string text;
    for (const auto& l : GetParam().contents) text += l + "\r\n";
    Write(kSetMealContentsFile, text);
    EXPECT_EQ(Cat().SetMealPrice("01"), GetParam().expected);
}

// A sum over no lines is the plain "0", the same text as the price of an unknown meal. In
// TenthsRound the sum is 0.30000000000000004 in binary, which 15 digits show as "0.3".
INSTANTIATE_TEST_SUITE_P(
    Contents, SetMealPriceTest,
    ::testing::Values(
        PriceSumCase{"NoLineFlagged", {ContentLine("01", "20", "0"), ContentLine("01", "16", " ")}, "0"},
        PriceSumCase{"NoLineOfTheMeal", {ContentLine("02", "20", "1")}, "0"},
        PriceSumCase{"EmptyFile", {}, "0"},
        PriceSumCase{"Halves", {ContentLine("01", "12.25", "1"), ContentLine("01", "0.25", "1")}, "12.5"},
        // Binary rounding is hidden by the 15 significant digits.
        PriceSumCase{"TenthsRound", {ContentLine("01", "0.1", "1"), ContentLine("01", "0.2", "1")}, "0.3"},
        PriceSumCase{"BlanksAroundPrice", {ContentLine("01", "  7  ", "1")}, "7"},
        PriceSumCase{"NegativeItem", {ContentLine("01", "10", "1"), ContentLine("01", "-12", "1")}, "-2"},
        // Flag "1" must be exactly column 30: a line ending at column 29 has no flag.
        PriceSumCase{"LineTooShortForFlag", {ContentLine("01", "20", "")}, "0"},
        // A non-number in an item that does not count is never converted.
        PriceSumCase{"BadPriceNotCounted", {ContentLine("01", "abc", "0"), ContentLine("01", "3", "1")}, "3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty price becomes nine blanks in the line and fails for want of a digit. "1,5" and "12元"
// begin with digits but fail on what follows, as the whole field has to be a number.
TEST_F(CatalogueTest, SetMealPriceRejectsNonNumbers) {
    for (std::string bad : {"abc", "", "1,5", "12元"}) {
        // A price over 9 bytes would push the flag past byte 30. The line would then be skipped
        // without a conversion, and nothing would be thrown.
        Write(kSetMealContentsFile, Crlf({ContentLine("01", bad.size() <= 9 ? bad : bad.substr(0, 9), "1")}));
        EXPECT_THROW(Cat().SetMealPrice("01"), EConvertError) << bad;
    }
    // The contents file still holds the last bad price, so the look-up of a meal that exists
    // passes the same error on.
    Write(kSetMealFile, Crlf({"01" + Gbk("商务套餐")}));
    EXPECT_THROW(Cat().LookUpCatalogueItem("01"), EConvertError);
}

// A text of ids run together, and the pieces it must split into.
struct SplitCase {
    std::string text;
    std::vector<std::string> ids;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.text.size() << " bytes"; }

class SplitDishIdsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDishIdsTest, Pieces) { EXPECT_EQ(SplitDishIds(GetParam().text), GetParam().ids); }

// A piece is taken while start + 1 is below the length. With 6 bytes the second start is 5 and 6 <
// 6 fails, so "6" is lost; with 7 bytes 6 < 7 holds and "67" is kept. The texts need different
// lengths, because the length names the case and names must be unique.
INSTANTIATE_TEST_SUITE_P(Texts, SplitDishIdsTest,
                         ::testing::Values(SplitCase{"", {}}, SplitCase{"1", {}}, SplitCase{"12", {"12"}},
                                           SplitCase{"12345", {"12345"}},
                                           SplitCase{"123456", {"12345"}},  // last character dropped
                                           SplitCase{"1234567", {"12345", "67"}},
                                           SplitCase{"123456789", {"12345", "6789"}},
                                           SplitCase{"1234567890", {"12345", "67890"}},
                                           SplitCase{"12345678901", {"12345", "67890"}},
                                           SplitCase{"123456789012", {"12345", "67890", "12"}}),
                         [](const auto& info) { return "Length" + std::to_string(info.param.text.size()); });

// Cutting each entry at 5 bytes lets a whole dish line stand for its id. A shorter entry is not
// padded, so the ids after it leave the 5-byte grid: "1234567abcde" would split into "12345",
// "67abc" and "de".
TEST(JoinDishIds, TakesFirstFiveOfEachEntry) {
    EXPECT_EQ(JoinDishIds({}), "");
    EXPECT_EQ(JoinDishIds({"12345", "67890"}), "1234567890");
    EXPECT_EQ(JoinDishIds({"12345" + Gbk("宫保鸡丁"), "67", "abcdefg"}), "1234567abcde");
    // The round trip is checked for lengths that are multiples of 5. A text with one byte more
    // would lose that byte in the split.
    for (std::string text : {"", "12345", "1234567890", "123456789012345"})
        EXPECT_EQ(JoinDishIds(SplitDishIds(text)), text);
}

// The listings treat blank lines differently. Categories and "all" dishes keep them; a dish code
// drops the empty line, whose category is empty text; set meals drop lines of blanks as well. The
// lines that remain keep their trailing blanks.
TEST_F(CatalogueTest, ListingsKeepLinesUnchanged) {
    Write(kCategoryFile, Crlf({"01" + Gbk("热菜") + "  ", "02" + Gbk("凉菜"), "", "03" + Gbk("汤羹")}));
    std::string d1 = DishLine("01001", "01", "宫保鸡丁", "28", "份");
    std::string d2 = DishLine("02001", "02", "拍黄瓜", "12", "盘");
    std::string d3 = DishLine("01002", "01", "鱼香肉丝", "22", "份");
    Write(kDishFile, Crlf({d1, d2, "", d3}));
    Write(kSetMealFile, Crlf({"01" + Gbk("商务套餐"), "   ", "", "02" + Gbk("家庭套餐") + " "}));
    Catalogue c = Cat();
    EXPECT_EQ(c.CategoryLines(),
              (std::vector<std::string>{"01" + Gbk("热菜") + "  ", "02" + Gbk("凉菜"), "", "03" + Gbk("汤羹")}));
    EXPECT_EQ(c.DishLines("01"), (std::vector<std::string>{d1, d3}));
    EXPECT_EQ(c.DishLines("02"), (std::vector<std::string>{d2}));
    // A code without dishes gives an empty list, not an error.
    EXPECT_EQ(c.DishLines("99"), (std::vector<std::string>{}));
    EXPECT_EQ(c.DishLines("all"), (std::vector<std::string>{d1, d2, "", d3}));
    EXPECT_EQ(c.SetMealLines(), (std::vector<std::string>{"01" + Gbk("商务套餐"), "02" + Gbk("家庭套餐") + " "}));
}

// Guards against keeping file content between calls. The rewritten file has the same length and
// may have the same time stamp, so a cache that checked only those would still answer "28".
TEST_F(CatalogueTest, EditsShowAtTheNextCall) {
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "28", "份")}));
    Catalogue c = Cat();
    EXPECT_EQ(c.LookUpCatalogueItem("01001").Price, Pad("28", 9));
    // Same size, written in place at once: nothing may hide the change.
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "29", "份")}));
    EXPECT_EQ(c.LookUpCatalogueItem("01001").Price, Pad("29", 9));
    EXPECT_EQ(c.LookUpCatalogueItems({"01001"}).at(0).Price, Pad("29", 9));
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "30", "份")}));
    EXPECT_EQ(c.LookUpCatalogueItems({"01001"}).at(0).Price, Pad("30", 9));
    // A removed file has to fail as well, with no falling back on the earlier answer.
    Remove(kDishFile);
    EXPECT_THROW(c.LookUpCatalogueItem("01001"), EFOpenError);
}

// The batch look-up walks the dish file once with integer keys, so the single look-ups serve as
// the reference for its special cases.
TEST_F(CatalogueTest, BatchLookUpAgreesWithSingleLookUps) {
    Write(kDishFile, Crlf({DishLine("01001", "01", "宫保鸡丁", "28", "份"), DishLine("01002", "01", "鱼香肉丝", "22", "盘"),
                           "", "abc", "abcde" "02" + Gbk("长的"), DishLine("01001", "09", "第二个", "1", "盘")}));
    Write(kSetMealFile, Crlf({"01" + Gbk("商务套餐")}));
    Write(kSetMealContentsFile, Crlf({ContentLine("01", "20", "1"), ContentLine("01", "16", "1")}));
    Catalogue c = Cat();
    // Covers a repeated id, an empty id that meets the empty line, ids too long for the dish
    // column, and the short line "abc" beside "abcd", which must stay unknown. "ab" has 2 bytes
    // and is therefore looked up as a set meal. "\r" can match no line, because a CR ends one.
    std::vector<std::string> ids{"01002", "01", "09999", "", "02", "01001", "01002", "abc", "ab", "abcd", "abcde",
                                 "abcdef", "0100123", "\r"};
    std::vector<CatalogueItem> single;
    for (const auto& id : ids) single.push_back(c.LookUpCatalogueItem(id));
    EXPECT_EQ(c.LookUpCatalogueItems(ids), single);
    EXPECT_TRUE(c.LookUpCatalogueItems({}).empty());
    // Only the files an id needs are read: dishes alone need no set-meal files.
    Remove(kSetMealFile);
    Remove(kSetMealContentsFile);
    EXPECT_EQ(c.LookUpCatalogueItems({"01001"}).size(), 1u);
    // One id whose file is missing fails the whole call; the dish already found is not returned.
    EXPECT_THROW(c.LookUpCatalogueItems({"01001", "01"}), EFOpenError);
}

// The folder becomes "txt" and the file's extension ".TXT", while the catalogue asks for the names
// the other way round. Where the file system itself tells case apart, only the workspace's own
// search can find the file.
TEST_F(CatalogueTest, FileNamesMatchWithoutRegardToCase) {
    fs::rename(mRoot / "TXT", mRoot / "txt");
    fs::path dish = mRoot / "txt" / fs::path(std::string(kDishFile).substr(4));
    std::ofstream(dish.parent_path() / (dish.stem().string() + ".TXT"), std::ios::binary)
        << Crlf({DishLine("01001", "01", "宫保鸡丁", "28", "份")});
    EXPECT_TRUE(Cat().CatalogueItemExists("01001"));
}

// Read as "V2.0", the name takes bytes 8-27 and so picks up "28", the first two bytes of the price
// at byte 26. The unit at bytes 37-40 falls on blanks and is trimmed to nothing.
TEST(ParseDishLine, BothLayouts) {
    std::string line = DishLine("01001", "03", "宫保鸡丁", "28", "份");
    EXPECT_EQ(ParseDishLine(line), (DishFields{"01001", "03", Pad(Gbk("宫保鸡丁"), 18), Pad("28", 9), Gbk("份")}));
    DishFields old = ParseDishLine(line, "V2.0");
    EXPECT_EQ(old.Name, Pad(Gbk("宫保鸡丁"), 18) + "28");
    EXPECT_EQ(old.Unit, "");
}

// The unit shows the difference between the two parsers: the entry keeps "g " as it stands in the
// column, and ParseDishLine trims it to "g".
TEST(ParseDishEntry, KeepsEveryColumnAsItStands) {
    std::string line = DishLine("01001", "03", "宫保鸡丁", "28", "g ");
    EXPECT_EQ(ParseDishEntry(line), (DishEntry{"01001", "03", Pad(Gbk("宫保鸡丁"), 18), Pad("28", 9), "g "}));
    EXPECT_EQ(ParseDishLine(line).Unit, "g");
    // A short line gives the bytes it has: no price, no unit.
    EXPECT_EQ(ParseDishEntry("01001" "03" "ab"), (DishEntry{"01001", "03", "ab", "", ""}));
    EXPECT_EQ(ParseDishEntry("0100", "V2.0"), (DishEntry{"0100", "", "", "", ""}));
}

// Both parsers cut after byte 2, so one table of lines serves categories and set meals alike.
struct LabelCase {
    std::string line, code, rest;
};

class CatalogueLabels : public testing::TestWithParam<LabelCase> {};

// Label() has to give back the line byte for byte, because the pickers show it and take the code
// from its start. A line shorter than 2 bytes is all code, with an empty rest.
TEST_P(CatalogueLabels, CodeAndRestMakeTheWholeLine) {
    const LabelCase& c = GetParam();
    const CategoryEntry category = ParseCategoryLine(c.line);
    EXPECT_EQ(category, (CategoryEntry{c.code, c.rest}));
    EXPECT_EQ(category.Label(), c.line);
    const SetMealEntry meal = ParseSetMealLine(c.line);
    EXPECT_EQ(meal, (SetMealEntry{c.code, c.rest}));
    EXPECT_EQ(meal.Label(), c.line);
}

INSTANTIATE_TEST_SUITE_P(Lines, CatalogueLabels,
                         testing::Values(LabelCase{"01" + Gbk("凉菜"), "01", Gbk("凉菜")},
                                         LabelCase{"02" + Gbk("家庭套餐") + " ", "02", Gbk("家庭套餐") + " "},
                                         LabelCase{"05", "05", ""}, LabelCase{"7", "7", ""},
                                         LabelCase{"", "", ""}));

// The catalogue spells the word as GBK byte escapes; comparing it with Gbk() ties those bytes to
// the readable text.
TEST(SetMealCategory, IsListedAs99AndTheWordForSetMeals) {
    EXPECT_EQ(SetMealCategory(), (CategoryEntry{"99", Gbk("套餐")}));
    EXPECT_EQ(SetMealCategory().Label(), Gbk("99套餐"));
}

// A text shorter than the id width comes back whole.
TEST(LeadingIds, AreTheFirstFiveOrTwoBytes) {
    EXPECT_EQ(LeadingDishId("01001" "03" + Gbk("鱼")), "01001");
    EXPECT_EQ(LeadingDishId("010"), "010");
    EXPECT_EQ(LeadingSetMealId("05" + Gbk("双人套餐")), "05");
}

struct ParseCase {
    const char* text;
    double value;
};

// Digits are needed on only one side of the point, so ".5" and "7." pass. The sign is taken off
// before the conversion, as std::from_chars would refuse the "+" of "+4".
TEST(ParsePrice, AcceptsDecimalText) {
    for (auto [text, value] : {ParseCase{"36", 36}, ParseCase{" 28.50   ", 28.5}, ParseCase{"-3", -3},
                               ParseCase{"+4", 4}, ParseCase{".5", 0.5}, ParseCase{"7.", 7},
                               ParseCase{"1e3", 1000}, ParseCase{"2.5E-1", 0.25}, ParseCase{"0", 0}})
        EXPECT_DOUBLE_EQ(ParsePrice(text), value) << text;
}

// Only blanks are stripped, so the tab in "12\t" is an error. "inf" and "nan", which
// std::from_chars would accept, already fail for want of a digit. "1e999" has the right shape and
// fails later, because a double cannot hold it.
TEST(ParsePrice, RejectsEverythingElse) {
    for (std::string bad : {"", "   ", "abc", "1,5", "1.2.3", "--1", "+", ".", "e5", "1e", "1e+", "0x10", "inf",
                            "nan", "1e999", "12\t", "\xA3\xB1\xA3\xB2", "1 2"})
        EXPECT_THROW(ParsePrice(bad), EConvertError) << bad;
}

// The bounds of the plain form: 123456789012345 just fits 15 digits, while 1e15 would need 16 and
// takes an exponent. 0.0001 is the smallest power of ten still written out; 0.0000015 comes from
// to_chars as "1.5e-06" and is rewritten as "1.5E-6". Negative zero loses its sign.
TEST(FormatPrice, ShortestGeneralForm) {
    struct Case {
        double value;
        const char* text;
    };
    for (auto [value, text] :
         {Case{36, "36"}, Case{0, "0"}, Case{-0.0, "0"}, Case{12.5, "12.5"}, Case{0.1 + 0.2, "0.3"}, Case{-2, "-2"},
          Case{1234567.891, "1234567.891"}, Case{123456789012345, "123456789012345"}, Case{1e15, "1E15"},
          Case{0.0001, "0.0001"}, Case{0.0000015, "1.5E-6"}, Case{1.0 / 3, "0.333333333333333"}})
        EXPECT_EQ(FormatPrice(value), text) << value;
}

} // namespace

namespace {

// The line walk of the look-ups and listings agrees with SplitLines on every
// mix of line ends.
TEST_F(CatalogueTest, LineWalkAgreesWithSplitLines) {
    // "\r\r\n" and "\n\r" each end two lines, so they leave an empty line between dishes. That
    // line has no category and must not show up among the results.
    for (std::string sep1 : {"\r\n", "\n", "\r", "\r\r\n", "\n\r"})
        for (std::string sep2 : {"\r\n", "\n", "\r"})
            for (std::string tail : {"", "\r\n", "\r", "\n"}) {
                std::string text = "1234501a" + sep1 + "1234601b" + sep2 + "1234701c" + tail;
                Write(kDishFile, text);
                std::vector<std::string> expected;
                // The length check comes first because substr(5, 2) throws on a line of fewer than
                // 5 bytes, such as those empty ones.
                for (const auto& l : SplitLines(text))
                    if (l.size() >= 7 && l.substr(5, 2) == "01") expected.push_back(l);
                EXPECT_EQ(Cat().DishLines("01"), expected) << testing::PrintToString(text);
                // Pins the reference itself, so the test cannot pass by both walks losing the same
                // line.
                EXPECT_EQ(expected.size(), 3u);
                // "c" alone shows that the walk reached the third line and that no line-end byte
                // slipped into the name.
                EXPECT_EQ(Cat().LookUpCatalogueItem("12347").Name, "c");
                // The ids are given in the reverse of file order, and index 1 has to be "12346":
                // answers follow the ids, not the file.
                EXPECT_EQ(Cat().LookUpCatalogueItems({"12347", "12346"}).at(1).Name, "b");
            }
}

} // namespace

namespace {

// The desktop's locale (which Qt makes the process's) must not change the
// decimal point of a set meal's price.
TEST(FormatPrice, IgnoresTheProcessLocale) {
    // A null name only asks for the current locale. The answer is copied at once, since a later
    // setlocale may overwrite the text it points to.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    bool switched = false;
    // One locale with a decimal comma is enough, so the first that is installed is taken.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            switched = true;
            break;
        }
    // Machines often carry no compiled locales; build one where the sources are.
    fs::path compiled = fs::temp_directory_path() / ("qv_locale_" + std::to_string(::getpid()));
    std::optional<std::string> savedLocPath;
    if (!switched && fs::exists("/usr/share/i18n/locales/de_DE")) {
        fs::create_directories(compiled);
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + (compiled / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // LOCPATH is changed only after localedef has succeeded. Its old value is copied first,
        // because setenv may invalidate the pointer that getenv returned.
        if (std::system(cmd.c_str()) == 0) {
            if (const char* old = std::getenv("LOCPATH")) savedLocPath = old;
            ::setenv("LOCPATH", compiled.c_str(), 1);
            // The C library looks at LOCPATH when setlocale loads a locale, so the variable has to
            // be set before this call.
            switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        }
    }
    // Proves that the decimal comma is in force: printf follows the locale and writes "0,5".
    // Without this, the checks below could pass under an ordinary "." locale and show nothing.
    if (switched) {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        EXPECT_STREQ(probe, "0,5") << "the locale should have a decimal comma";
    }
    EXPECT_EQ(FormatPrice(12.5), "12.5");
    EXPECT_DOUBLE_EQ(ParsePrice("12.5"), 12.5);
    // The locale belongs to the whole process, so it is put back before other tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (savedLocPath)
        ::setenv("LOCPATH", savedLocPath->c_str(), 1);
    else if (fs::exists(compiled))
        ::unsetenv("LOCPATH");
    fs::remove_all(compiled);
    // Comes last because GTEST_SKIP returns from the test, and the locale and the temporary folder
    // have to be dealt with before that.
    if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
}

} // namespace
