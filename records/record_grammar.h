#pragma once

#include "platform/text.h"
#include "records/record_values.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The fixed-column grammar of the two record files. All text is GBK bytes;
// every column counts bytes.
namespace qv::records {

// A fixed field of a record line: where it starts (bytes from 0) and how wide
// it is (npos: to the end of the line).
struct Column {
    size_t start;
    size_t width;
    // The field's bytes as far as the line has them, untrimmed.
    constexpr std::string_view In(std::string_view line) const {
        return start >= line.size() ? std::string_view() : line.substr(start, width);
    }
    // Where a field of fixed width ends: a line's bytes up to there are the
    // record's lead through this field.
    constexpr size_t End() const { return start + width; }
};

// The columns of a home record (process.txt).
struct HomeColumns {
    static constexpr Column Kind{0, 1};
    static constexpr Column ScreenId{1, 5};
    static constexpr Column ElementId{6, 5};
    static constexpr Column BackLink{11, 5};
    static constexpr Column X{16, 4};
    static constexpr Column Y{20, 4};
    static constexpr Column W{24, 4};
    static constexpr Column H{28, 4};
    static constexpr Column FileName{32, std::string_view::npos};
};

// The columns of an ordering record (layout.txt).
struct OrderingColumns {
    static constexpr Column ScreenId{0, 3};
    static constexpr Column Kind{3, 1};
    static constexpr Column ElementId{4, 3};
    static constexpr Column CategoryCode{7, 2};
    static constexpr Column PageNo{9, 3};
    static constexpr Column X{12, 4};
    static constexpr Column Y{16, 4};
    static constexpr Column W{20, 4};
    static constexpr Column H{24, 4};
    static constexpr Column FileName{28, std::string_view::npos};
};

// A home record (process.txt) cut into its trimmed fields.
struct HomeRecord {
    std::string Kind, ScreenId, ElementId, BackLink, X, Y, W, H, FileName;
};

// An ordering record (layout.txt) cut into its trimmed fields. FileName is as
// read: the no-thumbnail flag is still on it (see SplitThumbFlag).
struct OrderingRecord {
    std::string ScreenId, Kind, ElementId, CategoryCode, PageNo, X, Y, W, H, FileName;
};

// Records store an element's page top minus this offset.
inline constexpr int kTopOffset = 61;

// Coordinates that fit the 4 columns of "%-4d". The record writers clamp to
// this range: a wider number would shift every later column of the record.
inline constexpr int kMinCoord = -999;
inline constexpr int kMaxCoord = 9999;

// A field as the reader keeps it: the program's one trim (blanks and control
// bytes at both ends).
inline std::string_view TrimField(std::string_view field) { return TrimBlanks(field); }

// A line of nothing but blanks (also an empty one) holds no record: every
// scan passes over it and no rewrite keeps it.
bool IsBlankLine(std::string_view line);

// An element's place on the editor's page: Top is the page top, i.e. the
// record's Y plus 61.
struct Bounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

HomeRecord CutHomeLine(std::string_view line);
OrderingRecord CutOrderingLine(std::string_view line);

// The geometry with the special readings applied (home W "0" is 61, ordering
// Y "0" is 61) and Top = Y + 61. EConvertError when a field is not an integer.
Bounds HomeBounds(const HomeRecord& r);
Bounds OrderingBounds(const OrderingRecord& r);

// Plain decimal conversion of a trimmed field; EConvertError otherwise.
int ToInteger(std::string_view field);

// A picture name with the no-thumbnail flag: a final "N" is removed and sets
// NoThumb (ShowState 11). An "N" that is the second byte of a two-byte GBK
// character belongs to the name and is kept.
struct PictureName {
    std::string FileName;
    bool NoThumb = false;
};
PictureName SplitThumbFlag(std::string_view trimmedFileName);
// Whether the text's last character is the single byte `c` (not the second
// byte of a two-byte GBK character).
bool EndsWithSingleByte(std::string_view gbk, char c);

std::string FormatCoord(int value);    // "%-4d"
std::string FormatHomeId(int value);   // "%.5d"
std::string FormatPageNo(int value);   // "%.3d"

// The fixed record shapes. Bounds carry page tops; the writers store Top - 61.
// Each coordinate is clamped to kMinCoord..kMaxCoord so that it fits its field.
std::string HomeBackgroundRecord(std::string_view screenId, std::string_view fileName);
std::string HomeElementRecord(std::string_view kind, std::string_view screenId, std::string_view elementId,
                              std::string_view backLink, const Bounds& b, std::string_view fileName);
std::string OrderingBackgroundRecord(std::string_view categoryCode, int pageNo, std::string_view fileName);
std::string OrderingPictureRecord(std::string_view kind, std::string_view categoryCode, int pageNo,
                                  const Bounds& b, std::string_view fileName, bool noThumb);
std::string OrderingTableRecord(std::string_view categoryCode, int pageNo, const Bounds& b,
                                std::string_view dishIds);
// Element id "001" for "hsy.png", "003" for "ydcp.png", "002" otherwise.
std::string OrderingCommonRecord(const Bounds& b, std::string_view fileName, bool noThumb);

// Page-group prefixes replaced by a page save.
std::string HomeBackgroundPrefix(std::string_view level);   // "B" + L
std::string HomePicturesPrefix(std::string_view level);     // "T" + L
inline constexpr std::string_view kHomeCommonPrefix = element_kind::Common;
std::string OrderingBackgroundPrefix(std::string_view categoryCode, int pageNo);
std::string OrderingPicturesPrefix(std::string_view categoryCode, int pageNo);
std::string OrderingTablesPrefix(std::string_view categoryCode, int pageNo);
std::vector<std::string> OrderingCommonPrefixes();          // the three common prefixes, in save order

// Page selection as the builders apply it.
bool BelongsToHomeLevel(const HomeRecord& r, std::string_view level);
bool BelongsToOrderingPage(const OrderingRecord& r, std::string_view categoryCode, int pageNo);

} // namespace qv::records
