/*
 * Converts between record lines of fixed byte columns and their fields, in both directions,
 * without touching a file or keeping state. Reading goes in two steps: a line is cut into trimmed
 * strings, and only the bounds functions turn the coordinate strings into numbers. Writing joins
 * the lead, sixteen bytes of geometry and the name. The prefixes for deletion come from the same
 * lead helpers as the ordering records, so a change to a lead reaches both.
 */
#include "records/record_grammar.h"

#include "platform/errors.h"
#include "platform/gbk.h"
#include "records/record_values.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace qv::records {
namespace {

// A field of the line, as far as the line has it, trimmed.
std::string Field(std::string_view line, Column column) {
    // Copies the bytes, so a cut record does not depend on the line it came from.
    return std::string(TrimField(column.In(line)));
}

// The buffer suits the short integer formats used here: an int needs at most 11 characters, and
// snprintf's result is taken as the length unchecked.
std::string Printf(const char* format, int value) {
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, format, value);
    return std::string(buf, static_cast<size_t>(n));
}

std::string ClampedCoord(int value) {
    return FormatCoord(std::clamp(value, kMinCoord, kMaxCoord));
}

// Gives exactly 16 bytes, four columns of four. Left 5, Top 161, Width 80, Height 1200 become "5
// 100 80  1200".
std::string Xywh(const Bounds& b) {
    // The top is stored minus the offset; compute in a wider type so that an
    // extreme page top cannot overflow before it is clamped.
    long long y = static_cast<long long>(b.Top) - kTopOffset;
    int storedY = static_cast<int>(std::clamp<long long>(y, kMinCoord, kMaxCoord));
    return ClampedCoord(b.Left) + FormatCoord(storedY) + ClampedCoord(b.Width) + ClampedCoord(b.Height);
}

// A field in its columns: one the reader trimmed short (a blank kind, an id
// with a blank in its columns) is padded with blanks so that every later
// column of the record stays where the reader looks for it.
void AppendColumns(std::string& s, std::string_view field, size_t width) {
    s += field;
    // Only pads: a field longer than its width is written whole and shifts what follows.
    if (field.size() < width) s.append(width - field.size(), ' ');
}

// Fills the 16 bytes where other records hold X, Y, W and H, so the file name starts in its usual
// column.
constexpr std::string_view kBackgroundPlaceholder = "0000111122223333";

// The lead of an ordering page's records of one kind, through the page
// number: the screen, the kind, the screen again as the element id, the
// category and the page. Record prefixes of the page are this lead too.
std::string OrderingPageLead(std::string_view kind, std::string_view categoryCode, int pageNo) {
    // Neither the category nor the page is cut to width: the lead ends where X begins only with a
    // two-byte category and a page from 0 to 999.
    std::string s(kOrderingScreen);
    AppendColumns(s, kind, 1);
    s += kOrderingScreen;
    s += categoryCode;
    s += FormatPageNo(pageNo);
    return s;
}

// The lead of an ordering common picture's record and its prefix: no
// category ("00"), no page ("000").
std::string OrderingCommonLead(std::string_view elementId) {
    std::string s(kOrderingScreen);
    s += element_kind::Common;
    s += elementId;
    s += "00000";
    return s;
}

} // namespace

bool IsBlankLine(std::string_view line) {
    return TrimField(line).empty();
}

// A short line is no error here: the columns it doesn't reach come out empty, and a missing
// coordinate fails only when HomeBounds converts it.
HomeRecord CutHomeLine(std::string_view line) {
    using C = HomeColumns;
    HomeRecord r;
    r.Kind = Field(line, C::Kind);
    r.ScreenId = Field(line, C::ScreenId);
    r.ElementId = Field(line, C::ElementId);
    r.BackLink = Field(line, C::BackLink);
    r.X = Field(line, C::X);
    r.Y = Field(line, C::Y);
    r.W = Field(line, C::W);
    r.H = Field(line, C::H);
    r.FileName = Field(line, C::FileName);
    return r;
}

OrderingRecord CutOrderingLine(std::string_view line) {
    using C = OrderingColumns;
    OrderingRecord r;
    r.ScreenId = Field(line, C::ScreenId);
    r.Kind = Field(line, C::Kind);
    r.ElementId = Field(line, C::ElementId);
    r.CategoryCode = Field(line, C::CategoryCode);
    r.PageNo = Field(line, C::PageNo);
    r.X = Field(line, C::X);
    r.Y = Field(line, C::Y);
    r.W = Field(line, C::W);
    r.H = Field(line, C::H);
    r.FileName = Field(line, C::FileName);
    return r;
}

int ToInteger(std::string_view field) {
    std::string_view digits = field;
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading plus.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long value = 0;
    // Requiring digits alone also rejects a second sign, as in "+-5", which from_chars would
    // otherwise read as a negative number.
    bool ok = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        ok = ec == std::errc() && end == digits.data() + digits.size();
        if (negative) value = -value;
        // Checked after the sign is applied, in the wider type, so "-2147483648" passes while
        // "2147483648" is refused.
        ok = ok && value >= INT32_MIN && value <= INT32_MAX;
    }
    if (!ok) throw EConvertError("'" + GbkToUtf8(field) + "' is not a valid integer value");
    return static_cast<int>(value);
}

Bounds HomeBounds(const HomeRecord& r) {
    Bounds b;
    b.Left = ToInteger(r.X);
    b.Top = ToInteger(r.Y) + kTopOffset;
    // The comparison is with the trimmed text, not the number: "0" gives 61, but "00" gives 0.
    b.Width = r.W == "0" ? 61 : ToInteger(r.W);
    b.Height = ToInteger(r.H);
    return b;
}

Bounds OrderingBounds(const OrderingRecord& r) {
    Bounds b;
    b.Left = ToInteger(r.X);
    // The replacement comes before the offset, so a stored "0" gives Top 122 and a stored "100"
    // gives 161.
    b.Top = (r.Y == "0" ? 61 : ToInteger(r.Y)) + kTopOffset;
    b.Width = ToInteger(r.W);
    b.Height = ToInteger(r.H);
    return b;
}

bool EndsWithSingleByte(std::string_view gbk, char c) {
    if (gbk.empty() || gbk.back() != c) return false;
    // Walk the characters from the start: the last byte may be the second
    // byte of a two-byte character (trail bytes include "N").
    size_t i = 0;
    while (i + 1 < gbk.size()) {
        auto lead = static_cast<unsigned char>(gbk[i]);
        auto trail = static_cast<unsigned char>(gbk[i + 1]);
        bool pair = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
        i += pair ? 2 : 1;
    }
    // The walk stops on the last byte only if that byte is a character of its own. For "AN" it
    // stops at 1, the last index; for the bytes 0x81 'N' it jumps to 2, past the end, and the
    // answer is false.
    return i == gbk.size() - 1;
}

// Takes off one flag at most: "aNN" becomes "aN". The name must be trimmed already, since a blank
// after the "N" would hide it.
PictureName SplitThumbFlag(std::string_view trimmedFileName) {
    PictureName p;
    if (EndsWithSingleByte(trimmedFileName, 'N')) {
        p.NoThumb = true;
        trimmedFileName.remove_suffix(1);
    }
    p.FileName = std::string(trimmedFileName);
    return p;
}

// Four is a minimum width: 12345 would take five bytes, so the record writers clamp first.
std::string FormatCoord(int value) { return Printf("%-4d", value); }
std::string FormatHomeId(int value) { return Printf("%.5d", value); }
std::string FormatPageNo(int value) { return Printf("%.3d", value); }

// Both ids are joined unpadded, so screenId must already be five bytes wide for the later columns
// to line up.
std::string HomeBackgroundRecord(std::string_view screenId, std::string_view fileName) {
    std::string s(element_kind::Background);
    s += screenId;
    s += screenId;
    s += kNoBackLink;
    s += kBackgroundPlaceholder;
    s += fileName;
    return s;
}

// The widths must agree with HomeColumns: 1 + 5 + 5 + 5 bytes bring the geometry to column 16 and
// the name to 32.
std::string HomeElementRecord(std::string_view kind, std::string_view screenId, std::string_view elementId,
                              std::string_view backLink, const Bounds& b, std::string_view fileName) {
    std::string s;
    AppendColumns(s, kind, 1);
    AppendColumns(s, screenId, 5);
    AppendColumns(s, elementId, 5);
    AppendColumns(s, backLink, 5);
    s += Xywh(b);
    s += fileName;
    return s;
}

std::string OrderingBackgroundRecord(std::string_view categoryCode, int pageNo, std::string_view fileName) {
    std::string s = OrderingPageLead(element_kind::Background, categoryCode, pageNo);
    s += kBackgroundPlaceholder;
    s += fileName;
    return s;
}

std::string OrderingPictureRecord(std::string_view kind, std::string_view categoryCode, int pageNo,
                                  const Bounds& b, std::string_view fileName, bool noThumb) {
    std::string s = OrderingPageLead(kind, categoryCode, pageNo);
    s += Xywh(b);
    s += fileName;
    if (noThumb) s += "N";
    return s;
}

// The dish ids stand in the file name's column, and no flag is added after them.
std::string OrderingTableRecord(std::string_view categoryCode, int pageNo, const Bounds& b,
                                std::string_view dishIds) {
    return OrderingPictureRecord(element_kind::Table, categoryCode, pageNo, b, dishIds, false);
}

std::string OrderingCommonRecord(const Bounds& b, std::string_view fileName, bool noThumb) {
    // Any id chosen here must also be in OrderingCommonPrefixes, or deleting by those prefixes
    // would leave the record behind.
    const std::string_view elementId = fileName == "hsy.png" ? "001" : fileName == "ydcp.png" ? "003" : kOrderingScreen;
    std::string s = OrderingCommonLead(elementId);
    s += Xywh(b);
    s += fileName;
    if (noThumb) s += "N";
    return s;
}

// The level is not padded, so a shorter one also matches longer screen ids that begin with it.
std::string HomeBackgroundPrefix(std::string_view level) { return std::string(element_kind::Background).append(level); }
std::string HomePicturesPrefix(std::string_view level) { return std::string(element_kind::Link).append(level); }

std::string OrderingBackgroundPrefix(std::string_view categoryCode, int pageNo) {
    return OrderingPageLead(element_kind::Background, categoryCode, pageNo);
}
std::string OrderingPicturesPrefix(std::string_view categoryCode, int pageNo) {
    return OrderingPageLead(element_kind::Dish, categoryCode, pageNo);
}
std::string OrderingTablesPrefix(std::string_view categoryCode, int pageNo) {
    return OrderingPageLead(element_kind::Table, categoryCode, pageNo);
}

std::vector<std::string> OrderingCommonPrefixes() {
    return {OrderingCommonLead("001"), OrderingCommonLead(kOrderingScreen), OrderingCommonLead("003")};
}

bool BelongsToHomeLevel(const HomeRecord& r, std::string_view level) {
    return r.ScreenId == level || r.Kind == element_kind::Common;
}

bool BelongsToOrderingPage(const OrderingRecord& r, std::string_view categoryCode, int pageNo) {
    if (r.ScreenId != kOrderingScreen) return false;
    // Pages are compared as text: page 7 matches "007" but not "7". Common records skip this test,
    // though not the screen test above.
    return r.Kind == element_kind::Common || (r.CategoryCode == categoryCode && r.PageNo == FormatPageNo(pageNo));
}

} // namespace qv::records
