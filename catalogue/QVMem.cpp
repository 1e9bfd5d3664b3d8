#include "catalogue/QVMem.h"

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/textfile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace qv::catalogue {
namespace {

// Walks the lines of a file's bytes without copying them, with the same line
// rule as SplitLines: CR LF, LF and CR each end a line, and a final line break
// does not start another line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : mText(text), mNextLf(Find('\n')), mNextCr(Find('\r')) {}

    bool Next(std::string_view& line) {
        const size_t size = mText.size();
        if (mPos >= size) return false;
        // memchr for each of the two end characters, remembered between lines:
        // far faster than testing byte by byte on a big file.
        if (mNextLf != kNone && mNextLf < mPos) mNextLf = Find('\n');
        if (mNextCr != kNone && mNextCr < mPos) mNextCr = Find('\r');
        size_t end = std::min(mNextLf, mNextCr);
        if (end == kNone) {
            line = mText.substr(mPos);
            mPos = size;
            return true;
        }
        line = mText.substr(mPos, end - mPos);
        mPos = end + 1;
        if (mText[end] == '\r' && mPos < size && mText[mPos] == '\n') ++mPos;
        return true;
    }

private:
    static constexpr size_t kNone = std::string_view::npos;

    size_t Find(char c) const {
        const void* hit = std::memchr(mText.data() + mPos, c, mText.size() - mPos);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - mText.data()) : kNone;
    }

    std::string_view mText;
    size_t mPos = 0;
    size_t mNextLf, mNextCr;  // the next LF and CR at or after mPos, or kNone
};

// The bytes at 1-based columns [first, first + width) that exist in the line.
std::string_view Columns(std::string_view line, size_t first, size_t width) {
    if (line.size() < first) return {};
    return line.substr(first - 1, width);
}

constexpr size_t kToEnd = std::string_view::npos;
constexpr size_t kDishIdWidth = 5;
constexpr size_t kSetMealIdWidth = 2;
constexpr size_t kCategoryCodeWidth = 2;

bool IsSetMealId(std::string_view id) { return id.size() == kSetMealIdWidth; }

// A dish line's category code: bytes 6-7, in both layouts.
std::string_view DishCategoryCode(std::string_view line) {
    return Columns(line, kDishIdWidth + 1, kCategoryCodeWidth);
}

struct DishLayout {
    size_t nameFirst, nameWidth, priceFirst, priceWidth, unitFirst, unitWidth;
};

constexpr DishLayout kCurrentLayout{8, 18, 26, 9, 58, 2};
constexpr DishLayout kV20Layout{8, 20, 28, 9, 37, 4};

const DishLayout& LayoutFor(std::string_view appVersion) {
    return appVersion == "V2.0" ? kV20Layout : kCurrentLayout;
}

// The look-ups read their file whole; a file that cannot be read is a
// file-open failure.
std::string ReadForLookUp(const Workspace& ws, std::string_view relative) {
    auto path = ws.Find(relative);
    std::optional<std::string> bytes;
    if (path) bytes = TryReadFile(*path);
    if (!bytes) throw EFOpenError("Cannot open file \"" + (ws.Root() / std::string(relative)).string() + "\"");
    return std::move(*bytes);
}

// The listings read line by line; a missing file is an input/output failure.
std::string ReadForListing(const Workspace& ws, std::string_view relative) {
    auto path = ws.Find(relative);
    std::optional<std::string> bytes;
    if (path) bytes = TryReadFile(*path);
    if (!bytes) throw EInOutError("File not found: " + (ws.Root() / std::string(relative)).string());
    return std::move(*bytes);
}

// The first line whose first `width` bytes (fewer if the line is shorter) are
// exactly `id`.
std::optional<std::string_view> FindLine(std::string_view text, std::string_view id, size_t width) {
    if (id.size() > width) return std::nullopt;
    LineCursor lines(text);
    std::string_view line;
    while (lines.Next(line))
        if (line.substr(0, width) == id) return line;
    return std::nullopt;
}

// A field of at most 5 bytes as one number (bytes and length), so that the
// batch look-up compares integers instead of hashing strings line by line.
uint64_t FieldKey(std::string_view field) {
    uint64_t key = 0;
    for (char c : field) key = (key << 8) | static_cast<unsigned char>(c);
    return key | (uint64_t(field.size()) << 56);
}

// A set-meal line's name: bytes 3-12, untrimmed.
std::string SetMealName(std::string_view line) { return std::string(Columns(line, 3, 10)); }

// A set-meal contents line: the item's price at bytes 17-25, and at byte 30
// the flag "1" when that price counts toward the set meal's.
std::string SumSetMealPrice(std::string_view contents, std::string_view setMealId) {
    double sum = 0;
    LineCursor lines(contents);
    std::string_view line;
    while (lines.Next(line)) {
        if (line.substr(0, kSetMealIdWidth) != setMealId) continue;
        if (Columns(line, 30, 1) != "1") continue;
        sum += ParsePrice(Columns(line, 17, 9));
    }
    return FormatPrice(sum);
}

CatalogueItem DishItemFromLine(std::string_view line, const DishLayout& layout) {
    return {std::string(Columns(line, layout.nameFirst, layout.nameWidth)),
            std::string(Columns(line, layout.priceFirst, layout.priceWidth)),
            std::string(TrimBlanks(Columns(line, layout.unitFirst, layout.unitWidth)))};
}

CatalogueItem DishItem(std::string_view dishes, std::string_view id, const DishLayout& layout) {
    auto line = FindLine(dishes, id, kDishIdWidth);
    if (!line) return {std::string(id), "0", " "};
    return DishItemFromLine(*line, layout);
}

const std::string kSetMealUnit = "\xB7\xDD";              // 份
const std::string kUnknownSetMealName = "\xCC\xD7\xB2\xCD"; // 套餐

} // namespace

Catalogue::Catalogue(const Workspace& workspace, std::string appVersion)
    : mWorkspace(workspace), mAppVersion(std::move(appVersion)) {}

bool Catalogue::HasSetMeals() const {
    auto path = mWorkspace.Find(kSetMealFile);
    if (!path) return false;
    auto bytes = TryReadFile(*path);
    // One line of any content, even a blank one, counts.
    return bytes && !bytes->empty();
}

bool Catalogue::CatalogueItemExists(std::string_view id) const {
    if (IsSetMealId(id)) return FindLine(ReadForLookUp(mWorkspace, kSetMealFile), id, kSetMealIdWidth).has_value();
    return FindLine(ReadForLookUp(mWorkspace, kDishFile), id, kDishIdWidth).has_value();
}

CatalogueItem Catalogue::LookUpCatalogueItem(std::string_view id) const {
    if (IsSetMealId(id)) {
        std::string meals = ReadForLookUp(mWorkspace, kSetMealFile);
        auto line = FindLine(meals, id, kSetMealIdWidth);
        if (!line) return {kUnknownSetMealName, "0", kSetMealUnit};
        return {SetMealName(*line), SetMealPrice(id), kSetMealUnit};
    }
    return DishItem(ReadForLookUp(mWorkspace, kDishFile), id, LayoutFor(mAppVersion));
}

std::vector<CatalogueItem> Catalogue::LookUpCatalogueItems(const std::vector<std::string>& ids) const {
    // Each file is read at most once per call, and only when some id needs it,
    // so the failures are those of the single look-ups. The dish file is
    // walked once for all dish ids, each taking its first matching line.
    std::optional<std::string> dishes, meals, contents;
    std::unordered_map<uint64_t, std::optional<std::string_view>> dishLines;
    for (const std::string& id : ids)
        if (!IsSetMealId(id) && id.size() <= kDishIdWidth) dishLines.emplace(FieldKey(id), std::nullopt);
    bool anyDish = std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return !IsSetMealId(id); });
    if (anyDish) {
        dishes = ReadForLookUp(mWorkspace, kDishFile);
        size_t left = dishLines.size();
        LineCursor lines(*dishes);
        std::string_view line;
        while (left > 0 && lines.Next(line)) {
            auto it = dishLines.find(FieldKey(line.substr(0, kDishIdWidth)));
            if (it != dishLines.end() && !it->second) {
                it->second = line;
                --left;
            }
        }
    }
    const DishLayout& layout = LayoutFor(mAppVersion);
    std::vector<CatalogueItem> out;
    out.reserve(ids.size());
    for (const std::string& id : ids) {
        if (!IsSetMealId(id)) {
            auto it = id.size() <= kDishIdWidth ? dishLines.find(FieldKey(id)) : dishLines.end();
            bool found = it != dishLines.end() && it->second;
            out.push_back(found ? DishItemFromLine(*it->second, layout) : CatalogueItem{id, "0", " "});
            continue;
        }
        if (!meals) meals = ReadForLookUp(mWorkspace, kSetMealFile);
        auto line = FindLine(*meals, id, kSetMealIdWidth);
        if (!line) {
            out.push_back({kUnknownSetMealName, "0", kSetMealUnit});
            continue;
        }
        if (!contents) contents = ReadForLookUp(mWorkspace, kSetMealContentsFile);
        out.push_back({SetMealName(*line), SumSetMealPrice(*contents, id), kSetMealUnit});
    }
    return out;
}

std::string Catalogue::SetMealPrice(std::string_view setMealId) const {
    return SumSetMealPrice(ReadForLookUp(mWorkspace, kSetMealContentsFile), setMealId);
}

std::vector<std::string> Catalogue::CategoryLines() const {
    return SplitLines(ReadForListing(mWorkspace, kCategoryFile));
}

std::vector<std::string> Catalogue::OrderingCategoryLines() const {
    std::vector<std::string> lines;
    if (HasSetMeals()) lines.push_back(SetMealCategory().Label());
    for (auto& line : CategoryLines()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> Catalogue::DishLines(std::string_view code) const {
    std::string text = ReadForListing(mWorkspace, kDishFile);
    if (code == "all") return SplitLines(text);
    std::vector<std::string> out;
    LineCursor lines(text);
    std::string_view line;
    while (lines.Next(line))
        if (DishCategoryCode(line) == code) out.emplace_back(line);
    return out;
}

std::vector<std::string> Catalogue::SetMealLines() const {
    std::string text = ReadForListing(mWorkspace, kSetMealFile);
    std::vector<std::string> out;
    LineCursor lines(text);
    std::string_view line;
    while (lines.Next(line))
        if (!TrimBlanks(line).empty()) out.emplace_back(line);
    return out;
}

std::vector<CategoryEntry> Catalogue::Categories() const {
    std::vector<CategoryEntry> out;
    for (const std::string& line : CategoryLines()) out.push_back(ParseCategoryLine(line));
    return out;
}

std::vector<DishEntry> Catalogue::Dishes(std::string_view code) const {
    std::vector<DishEntry> out;
    for (const std::string& line : DishLines(code)) out.push_back(ParseDishEntry(line, mAppVersion));
    return out;
}

std::vector<SetMealEntry> Catalogue::SetMeals() const {
    std::vector<SetMealEntry> out;
    for (const std::string& line : SetMealLines()) out.push_back(ParseSetMealLine(line));
    return out;
}

std::vector<std::string> SplitDishIds(std::string_view ids) {
    // A piece starts at 0-based 0, 5, 10, ... while its 1-based start is below
    // the length, so a final single character is dropped.
    std::vector<std::string> out;
    for (size_t start = 0; start + 1 < ids.size(); start += kDishIdWidth)
        out.emplace_back(ids.substr(start, kDishIdWidth));
    return out;
}

std::string JoinDishIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) out.append(id, 0, std::min(id.size(), kDishIdWidth));
    return out;
}

DishFields ParseDishLine(std::string_view line, std::string_view appVersion) {
    DishEntry e = ParseDishEntry(line, appVersion);
    return {std::move(e.Id), std::move(e.CategoryCode), std::move(e.Name), std::move(e.Price),
            std::string(TrimBlanks(e.Unit))};
}

DishEntry ParseDishEntry(std::string_view line, std::string_view appVersion) {
    const DishLayout& layout = LayoutFor(appVersion);
    return {std::string(LeadingDishId(line)), std::string(DishCategoryCode(line)),
            std::string(Columns(line, layout.nameFirst, layout.nameWidth)),
            std::string(Columns(line, layout.priceFirst, layout.priceWidth)),
            std::string(Columns(line, layout.unitFirst, layout.unitWidth))};
}

CategoryEntry ParseCategoryLine(std::string_view line) {
    return {std::string(line.substr(0, kCategoryCodeWidth)),
            std::string(Columns(line, kCategoryCodeWidth + 1, kToEnd))};
}

CategoryEntry SetMealCategory() { return {std::string(kSetMealCategoryCode), "\xCC\xD7\xB2\xCD"}; }  // 套餐

SetMealEntry ParseSetMealLine(std::string_view line) {
    return {std::string(LeadingSetMealId(line)), std::string(Columns(line, kSetMealIdWidth + 1, kToEnd))};
}

std::string_view LeadingDishId(std::string_view text) { return text.substr(0, kDishIdWidth); }
std::string_view LeadingSetMealId(std::string_view text) { return text.substr(0, kSetMealIdWidth); }

double ParsePrice(std::string_view text) {
    auto fail = [&]() -> double {
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    };
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Check the whole shape first: from_chars alone would accept a prefix.
    size_t i = 0, digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return fail();
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return fail();
    }
    if (i != s.size()) return fail();
    // The sign is off already: from_chars would refuse a "+".
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return fail();
    return negative ? -value : value;
}

std::string FormatPrice(double value) {
    if (value == 0 || !std::isfinite(value)) {
        if (std::isnan(value)) return "NAN";
        if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
        return "0";
    }
    // to_chars, unlike printf, ignores the process's locale (Qt sets it from
    // the desktop), so the decimal point is always ".".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string s(buf, res.ptr);
    // C writes "1e+15" / "1.5e-06"; the catalogue's form is "1E15" / "1.5E-6".
    size_t e = s.find('e');
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e);
    std::string_view exp = std::string_view(s).substr(e + 1);
    bool negExp = !exp.empty() && exp.front() == '-';
    if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) exp.remove_prefix(1);
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    return mantissa + "E" + (negExp ? "-" : "") + std::string(exp);
}

} // namespace qv::catalogue
