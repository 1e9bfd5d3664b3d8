/*
 * Checks the way from the raw path of a request to the file name to look up, first step by step
 * and then as a whole. The steps are undoing the URL escapes, validating UTF-8, converting to GBK,
 * mapping a few request names to other files and spotting ".." segments. ResolveRequestPath is
 * then tested on their combined result, an outcome with the decoded path and the file. The text of
 * the not-found answer is tested last, including its escaping of markup. Expected Chinese names
 * are written in UTF-8 and passed through Gbk before they are compared.
 */
#include "preview/request_path.h"

#include "platform/gbk.h"

#include <gtest/gtest.h>

namespace qv::preview {
namespace {

struct UnescapeCase {
    const char* name;
    std::string raw;
    bool ok;
    // Compared only when ok is true; the output after a failed call is left unchecked.
    std::string decoded;

    friend void PrintTo(const UnescapeCase& c, std::ostream* os) { *os << c.name; }
};

class Unescape : public testing::TestWithParam<UnescapeCase> {};

TEST_P(Unescape, UndoesUrlEncoding) {
    const auto& c = GetParam();
    // Starts non-empty so that a decoder which appends, or returns early on empty input, fails:
    // the "empty" row expects "" here.
    std::string out = "left over";
    ASSERT_EQ(UnescapeUrlPath(c.raw, out), c.ok);
    if (c.ok) {
        EXPECT_EQ(out, c.decoded);
    }
}

// Decoding is a single pass from left to right. In "%%41" the first two characters give "%" and
// "41" stays as text, so the result is "%41" and not "A". In "%%%" the pair is used up and the
// third sign has no digits, which fails. The NUL row passes its length, 4, because a plain literal
// would end at "/a".
INSTANTIATE_TEST_SUITE_P(
    Cases, Unescape,
    testing::Values(
        UnescapeCase{"plain", "/TP/a.png", true, "/TP/a.png"},
        UnescapeCase{"empty", "", true, ""},
        UnescapeCase{"hex_either_case", "%41%4a%4A%e5", true, "AJJ\xE5"},
        UnescapeCase{"percent_percent", "/a%%b", true, "/a%b"},
        UnescapeCase{"percent_percent_then_digits", "%%41", true, "%41"},
        UnescapeCase{"plus_is_blank", "/a+b++", true, "/a b  "},
        UnescapeCase{"escaped_plus_stays_plus", "%2B", true, "+"},
        UnescapeCase{"nul_byte", "/a%00b", true, std::string("/a\0b", 4)},
        UnescapeCase{"escaped_dots", "%2e%2E", true, ".."},
        UnescapeCase{"lone_percent_at_end", "/a%", false, ""},
        UnescapeCase{"one_digit_at_end", "/a%4", false, ""},
        UnescapeCase{"bad_first_digit", "%G0", false, ""},
        UnescapeCase{"bad_second_digit", "%4G", false, ""},
        UnescapeCase{"blank_inside", "% 41", false, ""},
        UnescapeCase{"triple_percent", "%%%", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;

    friend void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }
};

class Utf8Validity : public testing::TestWithParam<Utf8Case> {};

// Takes raw bytes, not a path, so the rows can hold sequences that no proper encoder would
// produce.
TEST_P(Utf8Validity, MatchesTheStandard) {
    EXPECT_EQ(IsValidUtf8(GetParam().bytes), GetParam().valid);
}

// The rows sit on both sides of the limits. F4 8F BF BF is U+10FFFF, the last code point, and F4
// 90 80 80 would be U+110000. The three overlong rows all spell "/" (2F) in too many bytes;
// accepting them would let a separator go unnoticed by a check on bytes. In gbk_bytes, CC asks for
// a continuation byte in 80 to BF, but D7 follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    testing::Values(Utf8Case{"ascii", "/index.html", true},
                    Utf8Case{"two_bytes", "\xC3\xA9", true},
                    Utf8Case{"three_bytes", "\xE5\xA5\x97", true},
                    Utf8Case{"four_bytes", "\xF0\x9F\x98\x80", true},
                    Utf8Case{"highest", "\xF4\x8F\xBF\xBF", true},
                    Utf8Case{"overlong_two", "\xC0\xAF", false},
                    Utf8Case{"overlong_three", "\xE0\x80\xAF", false},
                    Utf8Case{"overlong_four", "\xF0\x80\x80\xAF", false},
                    Utf8Case{"surrogate", "\xED\xA0\x80", false},
                    Utf8Case{"above_unicode", "\xF4\x90\x80\x80", false},
                    Utf8Case{"lead_f5", "\xF5\x80\x80\x80", false},
                    Utf8Case{"lone_continuation", "a\x80", false},
                    Utf8Case{"truncated", "\xE5\xA5", false},
                    Utf8Case{"bad_continuation", "\xE5\x41\x97", false},
                    Utf8Case{"gbk_bytes", "\xCC\xD7\xB2\xCD", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8PathToGbk, ConvertsValidTextAndEmptiesTheRest) {
    std::string out;
    Utf8PathToGbk("/TXT/套餐表 .txt", out);
    EXPECT_EQ(out, Gbk("/TXT/套餐表 .txt"));
    // The same string still holds the previous result here, so this also shows that invalid input
    // clears it.
    Utf8PathToGbk("/TP/\xFF.png", out);
    EXPECT_EQ(out, "");
    Utf8PathToGbk("/TP/\xCC\xD7.png", out);  // GBK sent as is is not UTF-8
    EXPECT_EQ(out, "");
    // A character GBK lacks is kept as "?", so the path still reads sensibly.
    Utf8PathToGbk("/TP/\xF0\x9F\x98\x80.png", out);
    EXPECT_EQ(out, "/TP/?.png");
}

// A row whose request equals its expected name states that the name passes through unchanged.
struct MapCase {
    const char* name;
    std::string request;  // UTF-8, converted to GBK by the test
    std::string expected;

    friend void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }
};

class Mapping : public testing::TestWithParam<MapCase> {};

TEST_P(Mapping, ComparesWholePaths) {
    EXPECT_EQ(MapRequestName(Gbk(GetParam().request)), Gbk(GetParam().expected));
}

// An alias must match in full, including letter case and the blank before ".txt" in the set_meals
// row. The same name without that blank, with a suffix or under another folder comes back as it
// was. "/" is mapped but "//" and "" are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mapping,
    testing::Values(MapCase{"root", "/", "/index.html"},
                    MapCase{"set_meals", "/TXT/套餐表 .txt", "/TXT/菜品套餐表.txt"},
                    MapCase{"set_meal_contents", "/TXT/套餐内容表.txt", "/TXT/菜品套餐内容表.txt"},
                    MapCase{"recommended", "/TXT/推荐菜.txt", "/TXT/推荐菜品表.txt"},
                    MapCase{"recommended_contents", "/TXT/推荐菜内容表.txt", "/TXT/推荐菜品内容表.txt"},
                    MapCase{"set_meals_without_blank", "/TXT/套餐表.txt", "/TXT/套餐表.txt"},
                    MapCase{"other_case_is_not_mapped", "/txt/推荐菜.txt", "/txt/推荐菜.txt"},
                    MapCase{"prefix_only", "/TXT/推荐菜.txt.bak", "/TXT/推荐菜.txt.bak"},
                    MapCase{"deeper", "/a/TXT/推荐菜.txt", "/a/TXT/推荐菜.txt"},
                    MapCase{"double_slash", "//", "//"},
                    MapCase{"empty", "", ""},
                    MapCase{"real_file", "/TXT/菜品套餐表.txt", "/TXT/菜品套餐表.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HasDotDotSegment, FindsOnlyWholeSegments) {
    // Slash and backslash both separate segments, also when mixed in one path.
    for (const char* p : {"..", "/..", "../", "/../x", "a/../b", "a\\..\\b", "\\..", "/TP/..", "x\\../y"})
        EXPECT_TRUE(HasDotDotSegment(p)) << p;
    // Two dots count only as a complete segment, so names that merely contain them, such as
    // "/TP/x..png", stay usable.
    for (const char* p : {"", ".", "/.", "...", "/.../", "..a", "a..", "/a..b/", "/.hidden", "/TP/x..png"})
        EXPECT_FALSE(HasDotDotSegment(p)) << p;
}

struct ResolveCase {
    const char* name;
    std::string raw;
    PathOutcome outcome;
    std::string decoded;  // UTF-8 here, GBK in the result
    // Also UTF-8 here, and compared only for Lookup; the other rows leave it empty.
    std::string file;

    friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
};

class Resolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, DecodesMapsAndRefuses) {
    const auto& c = GetParam();
    RequestPath out;
    // Old text in both fields shows whether the call really sets them: the not_utf8 row expects
    // decoded to become empty.
    out.decoded = "stale";
    out.file = "stale";
    ResolveRequestPath(c.raw, out);
    EXPECT_EQ(out.outcome, c.outcome);
    // For Malformed there is no decoded path to promise, so the field is not compared.
    if (c.outcome != PathOutcome::Malformed) {
        EXPECT_EQ(out.decoded, Gbk(c.decoded));
    }
    if (c.outcome == PathOutcome::Lookup) {
        EXPECT_EQ(out.file, Gbk(c.file));
    }
}

// The UTF-8 bytes of the set_meals alias with its blank as %20; the alias_with_plus row spells the
// same blank as "+".
const std::string kSetMealAliasEscaped = "/TXT/%E5%A5%97%E9%A4%90%E8%A1%A8%20.txt";

// The ".." rows need the check to come after unescaping: "/TP%2F..%2Fx" shows its segment only
// once it has become "/TP/../x". A NUL is refused because a C file call would read "/index.html"
// and ignore the rest. Broken escapes give Malformed, while a well-formed escape that is not
// UTF-8, such as %FF, gives NotFound. The lengths 6 and 16 keep the bytes after the NUL in the
// expected strings.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resolve,
    testing::Values(
        ResolveCase{"root", "/", PathOutcome::Lookup, "/", "/index.html"},
        ResolveCase{"escaped_alias", kSetMealAliasEscaped, PathOutcome::Lookup, "/TXT/套餐表 .txt",
                    "/TXT/菜品套餐表.txt"},
        ResolveCase{"alias_with_plus", "/TXT/%E5%A5%97%E9%A4%90%E8%A1%A8+.txt", PathOutcome::Lookup,
                    "/TXT/套餐表 .txt", "/TXT/菜品套餐表.txt"},
        ResolveCase{"raw_utf8", "/TXT/菜品表.txt", PathOutcome::Lookup, "/TXT/菜品表.txt", "/TXT/菜品表.txt"},
        ResolveCase{"backslashes_kept", "/TP%5Ca.png", PathOutcome::Lookup, "/TP\\a.png", "/TP\\a.png"},
        ResolveCase{"dot_dot", "/../x", PathOutcome::NotFound, "/../x", ""},
        ResolveCase{"escaped_dot_dot", "/%2e%2E/x", PathOutcome::NotFound, "/../x", ""},
        ResolveCase{"escaped_slash_dot_dot", "/TP%2F..%2Fx", PathOutcome::NotFound, "/TP/../x", ""},
        ResolveCase{"backslash_dot_dot", "/TP%5C..%5Cx", PathOutcome::NotFound, "/TP\\..\\x", ""},
        ResolveCase{"dot_dot_at_end", "/TP/..", PathOutcome::NotFound, "/TP/..", ""},
        ResolveCase{"dot_dot_nul", "/..%00/x", PathOutcome::NotFound, std::string("/..\0/x", 6), ""},
        ResolveCase{"nul_inside_name", "/index.html%00.png", PathOutcome::NotFound,
                    std::string("/index.html\0.png", 16), ""},
        ResolveCase{"folder_syntax", "/TP/", PathOutcome::NotFound, "/TP/", ""},
        ResolveCase{"empty", "", PathOutcome::NotFound, "", ""},
        ResolveCase{"not_utf8", "/TP/%FF.png", PathOutcome::NotFound, "", ""},
        ResolveCase{"three_dots_is_a_name", "/...", PathOutcome::Lookup, "/...", "/..."},
        ResolveCase{"malformed", "/TP/%zz.png", PathOutcome::Malformed, "", ""},
        ResolveCase{"malformed_end", "/TP/a%", PathOutcome::Malformed, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotFoundText, WrapsTheDecodedPath) {
    EXPECT_EQ(NotFoundText("/TP/x.png"), "The requested URL /TP/x.png was not found on this server.");
    // The path goes into the text as GBK bytes, with no conversion back to UTF-8.
    EXPECT_EQ(NotFoundText(Gbk("/TP/缺.png")),
              "The requested URL /TP/" + Gbk("缺") + ".png was not found on this server.");
    // An empty path leaves the blanks on both sides of it, hence two in a row.
    EXPECT_EQ(NotFoundText(""), "The requested URL  was not found on this server.");
}

// An ampersand must not be escaped twice: the quote becomes "&quot;" and not "&amp;quot;". The
// last row puts "<" right after a GBK character. The second byte of such a pair is 40 or higher,
// above the codes of the five escaped characters, so escaping byte by byte cannot split it.
TEST(NotFoundText, EscapesMarkupOfThePath) {
    const std::pair<std::string, std::string> cases[] = {
        {"/x<img src=x onerror=alert(1)>", "/x&lt;img src=x onerror=alert(1)&gt;"},
        {"/a&b\"c'd", "/a&amp;b&quot;c&#39;d"},
        {Gbk("/TP/缺<.png"), Gbk("/TP/缺") + "&lt;.png"},
    };
    for (const auto& [path, shown] : cases)
        EXPECT_EQ(NotFoundText(path), "The requested URL " + shown + " was not found on this server.") << path;
}

// One RequestPath serves two calls, a long path and then "/a", so text kept from the first would
// show up in decoded or file.
TEST(ResolveRequestPath, ReusesItsResultWithoutStaleText) {
    RequestPath out;
    ResolveRequestPath("/TXT/%E6%8E%A8%E8%8D%90%E8%8F%9C%E5%86%85%E5%AE%B9%E8%A1%A8.txt", out);
    ASSERT_EQ(out.outcome, PathOutcome::Lookup);
    ResolveRequestPath("/a", out);
    EXPECT_EQ(out.outcome, PathOutcome::Lookup);
    EXPECT_EQ(out.decoded, "/a");
    EXPECT_EQ(out.file, "/a");
}

} // namespace
} // namespace qv::preview
