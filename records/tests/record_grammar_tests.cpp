/*
 * Pins down the text format of home and ordering records in both directions. Reading takes two
 * steps: a line is cut at fixed byte columns into trimmed text fields, and only the bounds
 * functions turn the coordinate fields into numbers. Writing pads the fields back to their
 * columns. The top on screen is the stored Y plus 61, apart from a special reading of 0 in
 * ordering records. Further tests cover number parsing and formatting, the prefixes that group
 * records for replacement, and which records belong to a page.
 */
#include "records/record_grammar.h"

#include "platform/errors.h"
#include "platform/gbk.h"

#include <gtest/gtest.h>

namespace qv::records {
namespace {

// --- Reading home records -------------------------------------------------

struct HomeCase {
    // Also the suffix of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::string line;
    HomeRecord fields;
    // Left, top, width and height, after the shift of the top and the special reading of a zero
    // width.
    Bounds bounds;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }

class HomeLines : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeLines, CutsTrimsAndPlaces) {
    const HomeCase& c = GetParam();
    HomeRecord r = CutHomeLine(c.line);
    EXPECT_EQ(r.Kind, c.fields.Kind);
    EXPECT_EQ(r.ScreenId, c.fields.ScreenId);
    EXPECT_EQ(r.ElementId, c.fields.ElementId);
    EXPECT_EQ(r.BackLink, c.fields.BackLink);
    EXPECT_EQ(r.X, c.fields.X);
    EXPECT_EQ(r.Y, c.fields.Y);
    EXPECT_EQ(r.W, c.fields.W);
    EXPECT_EQ(r.H, c.fields.H);
    EXPECT_EQ(r.FileName, c.fields.FileName);
    EXPECT_EQ(HomeBounds(r), c.bounds);
}

// Y 40 becomes top 40 + 61 = 101 and Y 200 becomes 261. A stored width of 0 reads as 61, while X
// -61 and height 5 are taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Records, HomeLines,
    ::testing::Values(
        HomeCase{"default_hsy", "C000015000000000100 40  160 60  hsy.png",
                 {"C", "00001", "50000", "00000", "100", "40", "160", "60", "hsy.png"}, {100, 101, 160, 60}},
        HomeCase{"default_syj", "C000016000000000400 40  160 60  syj.png",
                 {"C", "00001", "60000", "00000", "400", "40", "160", "60", "syj.png"}, {400, 101, 160, 60}},
        HomeCase{"default_entry", "T000012000000000150 200 213 307 dh_meal.png",
                 {"T", "00001", "20000", "00000", "150", "200", "213", "307", "dh_meal.png"}, {150, 261, 213, 307}},
        HomeCase{"width_zero_is_61", "T000011234500001-61 0   0   5   a.png",
                 {"T", "00001", "12345", "00001", "-61", "0", "0", "5", "a.png"}, {-61, 61, 61, 5}},
        // The flag belongs to ordering records only: a home name keeps its "N".
        HomeCase{"home_keeps_final_N", "T00001123450000110  10  10  10  ICON",
                 {"T", "00001", "12345", "00001", "10", "10", "10", "10", "ICON"}, {10, 71, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// Misplaced numbers: the cut still takes the fixed bytes, and a field with a
// blank inside is not an integer.
TEST(HomeBoundsTest, FieldWithInnerBlankIsNotAnInteger) {
    // Sixteen bytes of kind and ids come first, then four fields of four bytes: "10 1", " 2 3", "
    // 4 5" and " 6 7". Trimming takes the outer blanks only.
    HomeRecord r = CutHomeLine("T00001123450000110 1 2 3 4 5 6 7 x.png");
    EXPECT_EQ(r.X, "10 1");
    EXPECT_EQ(r.Y, "2 3");
    EXPECT_EQ(r.W, "4 5");
    EXPECT_EQ(r.H, "6 7");
    EXPECT_EQ(r.FileName, "x.png");
    // Cutting accepts the line; the failure comes only when the numbers are needed.
    EXPECT_THROW(HomeBounds(r), EConvertError);
}

TEST(CutLines, ShortLinesGiveEmptyFields) {
    // A line may end anywhere: a field it reaches partly keeps the bytes there are, and the fields
    // beyond are empty. C000 gives the screen id 000; the last line is exactly 32 bytes long, so
    // the file name, which would start at byte 33, is empty.
    struct Case {
        std::string line;
        std::string kind, screen, element, x, fileName;
    } cases[] = {
        {"", "", "", "", "", ""},
        {"C", "C", "", "", "", ""},
        {"C000", "C", "000", "", "", ""},
        {"C0000150000000001", "C", "00001", "50000", "1", ""},
        {"C00001500000000010  20  30  40  ", "C", "00001", "50000", "10", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        HomeRecord r = CutHomeLine(c.line);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.ScreenId, c.screen);
        EXPECT_EQ(r.ElementId, c.element);
        EXPECT_EQ(r.X, c.x);
        EXPECT_EQ(r.FileName, c.fileName);
    }
    // Eight bytes end inside the category, whose two columns then hold one digit: 002, V, 002, 0.
    OrderingRecord o = CutOrderingLine("002V0020");
    EXPECT_EQ(o.ScreenId, "002");
    EXPECT_EQ(o.Kind, "V");
    EXPECT_EQ(o.ElementId, "002");
    EXPECT_EQ(o.CategoryCode, "0");
    EXPECT_EQ(o.PageNo, "");
    EXPECT_EQ(o.X, "");
    EXPECT_EQ(o.FileName, "");
    // A record cut short before its numbers cannot be placed.
    EXPECT_THROW(OrderingBounds(o), EConvertError);
}

// --- Reading ordering records ---------------------------------------------

TEST(OrderingLines, PictureWithNoThumbnailFlag) {
    // Twelve bytes of ids and kind, four fields of four, then the name from byte 29. Y 34 gives
    // top 95.
    OrderingRecord r = CutOrderingLine("002V00201001" "12  " "34  " "56  " "78  " "12345.jpgN");
    EXPECT_EQ(r.ScreenId, "002");
    EXPECT_EQ(r.Kind, "V");
    EXPECT_EQ(r.ElementId, "002");
    EXPECT_EQ(r.CategoryCode, "01");
    EXPECT_EQ(r.PageNo, "001");
    EXPECT_EQ(OrderingBounds(r), (Bounds{12, 95, 56, 78}));
    // The cut leaves the final N on the name; splitting it off is a separate step for the caller.
    PictureName p = SplitThumbFlag(r.FileName);
    EXPECT_EQ(p.FileName, "12345.jpg");
    EXPECT_TRUE(p.NoThumb);
    EXPECT_TRUE(BelongsToOrderingPage(r, "01", 1));
    EXPECT_FALSE(BelongsToOrderingPage(r, "01", 2));
    EXPECT_FALSE(BelongsToOrderingPage(r, "02", 1));
}

TEST(OrderingLines, YZeroIsDrawnAt122) {
    OrderingRecord r = CutOrderingLine("002V00201001" "5   " "0   " "6   " "7   " "a.png");
    // The stored text 0 is read as Y 61, and 61 + 61 = 122.
    EXPECT_EQ(OrderingBounds(r).Top, 122);
    // Only the Y of ordering records has this reading; home Y "0" is top 61.
    EXPECT_EQ(HomeBounds(CutHomeLine("T000011234500001" "5   " "0   " "6   " "7   " "a.png")).Top, 61);
    // And only the exact text "0": "-0" and "00" are read as numbers.
    EXPECT_EQ(OrderingBounds(CutOrderingLine("002V00201001" "5   " "00  " "6   " "7   ")).Top, 61);
}

TEST(OrderingLines, TableTailHoldsDishIds) {
    // A table record has the same columns as a picture; its list of ids arrives in FileName as one
    // text, not split up.
    OrderingRecord r = CutOrderingLine(OrderingTableRecord("03", 2, {1, 100, 2, 3}, "0000100002"));
    EXPECT_EQ(r.Kind, "G");
    EXPECT_EQ(r.FileName, "0000100002");
    EXPECT_EQ(r.PageNo, "002");
}

// Whether a last byte 0x4E is the flag depends on the bytes before it. In B1 ED 81 4E the last two
// form one character and nothing is cut; in B1 ED 81 4E 4E the final N stands alone and goes.
// Bytes therefore have to be paired from the start of the name.
TEST(ThumbFlag, OnlyASingleByteFinalN) {
    struct Case {
        std::string in, name;
        bool noThumb;
    } cases[] = {
        {"a.pngN", "a.png", true},
        {"a.png", "a.png", false},
        {"N", "", true},
        {"", "", false},
        {"a.pngn", "a.pngn", false},          // the flag is an upper-case N
        {"a.pngNN", "a.pngN", true},          // one flag only
        {"\xb1\xed.png" "N", "\xb1\xed.png", true},
        // A two-byte character whose second byte is "N" (0x4E) is not a flag.
        {"\xb1\xed\x81\x4e", "\xb1\xed\x81\x4e", false},
        {"\xb1\xed\x81\x4eN", "\xb1\xed\x81\x4e", true},
        // Bytes that are not GBK pass through untouched.
        {"\xff\x80\x20N", "\xff\x80\x20", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        PictureName p = SplitThumbFlag(c.in);
        EXPECT_EQ(p.FileName, c.name);
        EXPECT_EQ(p.NoThumb, c.noThumb);
    }
}

TEST(CutLines, GbkNamesCountBytesAndPassThrough) {
    // "菜" is two bytes: the name starts at byte 33 whatever it holds.
    std::string name = Gbk("菜单背景.jpg");
    // The background record writes its level id in both id fields, which is why ElementId reads
    // 00002 below.
    HomeRecord r = CutHomeLine(HomeBackgroundRecord("00002", name));
    EXPECT_EQ(r.FileName, name);
    EXPECT_EQ(r.Kind, "B");
    EXPECT_EQ(r.ElementId, "00002");
    // The control byte 01 stays because it stands inside the name; trimming works on the ends
    // only.
    std::string invalid = "\x80\xff\xfe\x01x";
    EXPECT_EQ(CutOrderingLine("002B00201001" "0000111122223333" + invalid).FileName, invalid);
}

// --- Numbers --------------------------------------------------------------

TEST(ToIntegerTest, PlainDecimalOnly) {
    EXPECT_EQ(ToInteger("0"), 0);
    EXPECT_EQ(ToInteger("-61"), -61);
    EXPECT_EQ(ToInteger("+7"), 7);
    EXPECT_EQ(ToInteger("9999"), 9999);
    EXPECT_EQ(ToInteger("2147483647"), 2147483647);
    // Written as a difference because 2147483648 does not fit an int, so its negation would not be
    // an int constant.
    EXPECT_EQ(ToInteger("-2147483648"), -2147483647 - 1);
    // No base prefix, fraction, exponent or inner blank is accepted, and one step beyond either
    // int limit is an error instead of a wrapped value.
    for (const char* bad : {"", "-", "+", "abc", "12a", "1 2", "$1F", "0x10", "1.5", "1e3", "2147483648",
                            "-2147483649", "99999999999999999999", "\xb1\xed"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ToInteger(bad), EConvertError);
    }
}

// Coordinates are padded with blanks on the right, ids and page numbers with zeros on the left.
// These functions do not limit the width: 12345 comes out five bytes long instead of four, so
// keeping coordinates within their columns is left to the record writers.
TEST(Formats, FixedWidths) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {FormatCoord(40), "40  "},      {FormatCoord(-61), "-61 "},   {FormatCoord(0), "0   "},
        {FormatCoord(9999), "9999"},    {FormatCoord(-999), "-999"},  {FormatCoord(12345), "12345"},
        {FormatHomeId(7), "00007"},     {FormatHomeId(20000), "20000"}, {FormatHomeId(0), "00000"},
        {FormatPageNo(1), "001"},       {FormatPageNo(12), "012"},    {FormatPageNo(1234), "1234"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// --- Writing: the fixed record shapes ---------------------------------------

TEST(RecordShapes, ByteExact) {
    // Screen bounds go in and stored text comes out, so the top loses 61: 101 is written as 40,
    // 204 as 143 and 0 as -61. Backgrounds carry the fixed digits 0000111122223333 where others
    // have coordinates. A common picture's element id follows from its file name: hsy.png gives
    // 001, ydcp.png 003 and another name 002.
    struct Case {
        const char* what;
        std::string got, want;
    } cases[] = {
        {"home background", HomeBackgroundRecord("00003", "bg.jpg"), "B0000300003000000000111122223333bg.jpg"},
        {"home element", HomeElementRecord("C", "00001", "50000", "00000", {100, 101, 160, 60}, "hsy.png"),
         "C000015000000000100 40  160 60  hsy.png"},
        {"home element at top 0", HomeElementRecord("T", "00001", "12345", "00000", {0, 0, 1, 2}, "a.png"),
         "T000011234500000" "0   " "-61 " "1   " "2   " "a.png"},
        {"ordering background", OrderingBackgroundRecord("01", 3, "bg.jpg"), "002B002010030000111122223333bg.jpg"},
        {"ordering picture", OrderingPictureRecord("V", "01", 1, {12, 95, 56, 78}, "12345.jpg", true),
         "002V0020100112  34  56  78  12345.jpgN"},
        {"ordering picture, thumbnail", OrderingPictureRecord("V", "99", 10, {1, 61, 2, 3}, "12.png", false),
         "002V002990101   0   2   3   12.png"},
        {"ordering table", OrderingTableRecord("02", 1, {5, 66, 300, 400}, "0000100002"),
         "002G002020015   5   300 400 0000100002"},
        {"common hsy", OrderingCommonRecord({220, 204, 120, 45}, "hsy.png", false),
         "002C00100000220 143 120 45  hsy.png"},
        {"common ydcp", OrderingCommonRecord({513, 204, 120, 45}, "ydcp.png", false),
         "002C00300000513 143 120 45  ydcp.png"},
        {"common other, no thumbnail", OrderingCommonRecord({1, 62, 3, 4}, "x.png", true),
         "002C002000001   1   3   4   x.pngN"},
        // Only the exact names choose 001 and 003.
        {"common HSY.PNG", OrderingCommonRecord({1, 62, 3, 4}, "HSY.PNG", false),
         "002C002000001   1   3   4   HSY.PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(RecordShapes, CoordinatesAreClampedToTheirColumns) {
    // A wider number would push the file name out of its columns.
    std::string r = HomeElementRecord("T", "00001", "12345", "00000", {12345, -5000, -1000, 100000}, "a.png");
    // Top -5000 becomes Y -5061 and is held at -999, the smallest value four bytes can show; 12345
    // and 100000 are held at 9999.
    EXPECT_EQ(r, "T000011234500000" "9999" "-999" "-999" "9999" "a.png");
    std::string o = OrderingPictureRecord("V", "01", 1, {0, 2147483647, 0, 0}, "b.png", false);
    EXPECT_EQ(o, "002V00201001" "0   " "9999" "0   " "0   " "b.png");
    EXPECT_EQ(CutOrderingLine(o).FileName, "b.png");
}

TEST(RecordShapes, WrittenRecordsReadBack) {
    // Top -938 is the lowest that fits, stored as -999. Width 0 and, in ordering records, top 61
    // do not come back unchanged, so the loop adjusts those two before comparing.
    const Bounds cases[] = {{0, 0, 0, 1}, {-999, -938, 9999, 9999}, {1023, 767, 1, 1}, {5, 61, 61, 61}};
    for (const Bounds& b : cases) {
        SCOPED_TRACE(b.Top);
        HomeRecord h = CutHomeLine(HomeElementRecord("T", "00001", "12345", "00000", b, "a.png"));
        Bounds hb = HomeBounds(h);
        if (b.Width == 0) hb.Width = 0;  // "0" reads as 61 by design
        EXPECT_EQ(hb, b);
        OrderingRecord o = CutOrderingLine(OrderingPictureRecord("V", "01", 2, b, "a.pngN", false));
        Bounds ob = OrderingBounds(o);
        if (b.Top == kTopOffset) ob.Top = kTopOffset;  // stored Y "0" reads as 61 by design
        EXPECT_EQ(ob, b);
        // The name was given as a.pngN with the flag off, but the written text is the same as
        // a.png with the flag on, so it reads back that way.
        EXPECT_EQ(SplitThumbFlag(o.FileName).FileName, "a.png");
    }
}

// A field the reader trimmed short (a blank or control byte for the kind, a
// blank inside an id's columns) is written back in its own columns, so the
// coordinates after it stay readable and the record reads back the same.
struct ShortFieldCase {
    const char* name;
    std::string line;
    std::string written;  // a trimmed control byte comes back as a blank
};
void PrintTo(const ShortFieldCase& c, std::ostream* os) { *os << c.name; }

class HomeShortFields : public ::testing::TestWithParam<ShortFieldCase> {};

TEST_P(HomeShortFields, WrittenBackInTheirColumns) {
    const HomeRecord r = CutHomeLine(GetParam().line);
    const Bounds b = HomeBounds(r);
    // The trimmed fields go straight into the writer, which has to widen each to its columns. If
    // an empty kind were written as no byte at all, everything after it would move one place left
    // and the next cut would split the ids and numbers wrongly.
    const std::string written = HomeElementRecord(r.Kind, r.ScreenId, r.ElementId, r.BackLink, b, r.FileName);
    EXPECT_EQ(written, GetParam().written);
    const HomeRecord again = CutHomeLine(written);
    EXPECT_EQ(again.Kind, r.Kind);
    EXPECT_EQ(again.ElementId, r.ElementId);
    EXPECT_EQ(again.BackLink, r.BackLink);
    EXPECT_EQ(again.FileName, r.FileName);
    EXPECT_EQ(HomeBounds(again), b);
}

// In the short id case the field " 2000" trims to 2000 and is written back as "2000 ": the text
// moves to the left of its field, but X still starts at byte 17.
INSTANTIATE_TEST_SUITE_P(
    Records, HomeShortFields,
    ::testing::Values(
        // Found by fuzzing the home builder: a control byte as the kind.
        ShortFieldCase{"control byte kind", "\x1e" "000012000000000150 139 213 307 dh_meal.png",
                       " 000012000000000150 139 213 307 dh_meal.png"},
        ShortFieldCase{"blank kind", " 000012000000000150 139 213 307 a.png",
                       " 000012000000000150 139 213 307 a.png"},
        ShortFieldCase{"short element id", "T00001 200000000150 139 213 307 a.png",
                       "T000012000 00000150 139 213 307 a.png"},
        ShortFieldCase{"empty back link", "T0000120000     150 139 213 307 a.png",
                       "T0000120000     150 139 213 307 a.png"}));

class OrderingShortFields : public ::testing::TestWithParam<ShortFieldCase> {};

TEST_P(OrderingShortFields, WrittenBackInTheirColumns) {
    const OrderingRecord r = CutOrderingLine(GetParam().line);
    // The flag is split off first because the writer adds its own N when told to; passing the raw
    // name would double it.
    const PictureName name = SplitThumbFlag(r.FileName);
    const Bounds b = OrderingBounds(r);
    // The writer takes the page as a number and pads it again: 001 is read as 1 and written as
    // 001.
    const std::string written =
        OrderingPictureRecord(r.Kind, r.CategoryCode, ToInteger(r.PageNo), b, name.FileName, name.NoThumb);
    EXPECT_EQ(written, GetParam().written);
    EXPECT_EQ(OrderingBounds(CutOrderingLine(written)), b);
}

INSTANTIATE_TEST_SUITE_P(
    Records, OrderingShortFields,
    ::testing::Values(ShortFieldCase{"blank kind", "002 0020100120  19  300 180 10001.jpgN",
                                     "002 0020100120  19  300 180 10001.jpgN"},
                      ShortFieldCase{"control byte kind", "002\x1f" "0020100120  19  300 180 a.png",
                                     "002 0020100120  19  300 180 a.png"}));

// --- Page groups and selection -----------------------------------------------

TEST(PageGroups, PrefixesMatchTheirRecords) {
    EXPECT_EQ(HomeBackgroundPrefix("00003"), "B00003");
    EXPECT_EQ(HomePicturesPrefix("00003"), "T00003");
    EXPECT_EQ(kHomeCommonPrefix, "C");
    EXPECT_EQ(OrderingBackgroundPrefix("01", 2), "002B00201002");
    EXPECT_EQ(OrderingPicturesPrefix("01", 2), "002V00201002");
    EXPECT_EQ(OrderingTablesPrefix("01", 2), "002G00201002");
    EXPECT_EQ(OrderingCommonPrefixes(), (std::vector<std::string>{"002C00100000", "002C00200000", "002C00300000"}));

    // Each writer's record starts with its group's prefix, so a save replaces it.
    Bounds b{1, 70, 3, 4};
    auto starts = [](const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; };
    EXPECT_TRUE(starts(HomeBackgroundRecord("00003", "x"), HomeBackgroundPrefix("00003")));
    EXPECT_TRUE(starts(HomeElementRecord("T", "00003", "11111", "00001", b, "x"), HomePicturesPrefix("00003")));
    EXPECT_TRUE(starts(OrderingBackgroundRecord("01", 2, "x"), OrderingBackgroundPrefix("01", 2)));
    EXPECT_TRUE(starts(OrderingPictureRecord("V", "01", 2, b, "x", true), OrderingPicturesPrefix("01", 2)));
    EXPECT_TRUE(starts(OrderingTableRecord("01", 2, b, "00001"), OrderingTablesPrefix("01", 2)));
    // The list runs in the order 001, 002, 003, so any.png, which gets 002, belongs to index 1.
    auto common = OrderingCommonPrefixes();
    EXPECT_TRUE(starts(OrderingCommonRecord(b, "hsy.png", false), common[0]));
    EXPECT_TRUE(starts(OrderingCommonRecord(b, "any.png", false), common[1]));
    EXPECT_TRUE(starts(OrderingCommonRecord(b, "ydcp.png", false), common[2]));
}

TEST(PageSelection, HomeAndOrdering) {
    struct HomeCase {
        std::string line, level;
        bool belongs;
    } home[] = {
        {"T000021234500001", "00002", true},
        {"B000020000200000", "00002", true},
        {"T000031234500001", "00002", false},
        {"C000015000000000", "00002", true},  // common records show on every level
        {"C000015000000000", "00001", true},
        {"X000021234500001", "00002", true},  // any kind on the level
    };
    for (const auto& c : home) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BelongsToHomeLevel(CutHomeLine(c.line), c.level), c.belongs);
    }
    // The screen id counts for common pictures too: a C record of screen 003 is turned away. The
    // cut-short line leaves only 10 in the three page columns, which is not page 1.
    struct OrderingCase {
        std::string line, category;
        int page;
        bool belongs;
    } ordering[] = {
        {"002V00201001", "01", 1, true},
        {"002G00201001", "01", 1, true},
        {"002B00201001", "01", 1, true},
        {"002V00201002", "01", 1, false},
        {"002V00202001", "01", 1, false},
        {"002C00300000", "05", 7, true},   // common pictures show on every page
        {"003V00201001", "01", 1, false},  // another screen
        {"003C00100000", "01", 1, false},
        {"002V0020110", "01", 1, false},   // page number cut short
    };
    for (const auto& c : ordering) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BelongsToOrderingPage(CutOrderingLine(c.line), c.category, c.page), c.belongs);
    }
}

TEST(TrimFieldTest, BlanksAndControlBytesAtBothEnds) {
    // The blank between a and b stays, as only the ends are trimmed.
    EXPECT_EQ(TrimField("  a b \t"), "a b");
    EXPECT_EQ(TrimField("\x01\x1f" "x" "\x20"), "x");
    EXPECT_EQ(TrimField("   "), "");
    // Bytes of two-byte GBK characters are never taken for blanks.
    EXPECT_EQ(TrimField(" \xb1\xa0 "), "\xb1\xa0");
}

} // namespace
} // namespace qv::records
