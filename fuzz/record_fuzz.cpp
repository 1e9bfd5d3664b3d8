// libFuzzer target: the fixed-column grammar of both record files, line by
// line as the page builders read it. Every field comes from its own columns
// of its own line; a coordinate is a number or an EConvertError, never a
// silent 0; a record in the writers' own shape writes back byte for byte, and
// every record read, written and read again gives the same fields.
#include "catalogue/QVMem.h"
#include "fuzz/fuzz_support.h"
#include "platform/textfile.h"
#include "records/record_grammar.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace qv::records;
using qv::fuzz::Guarded;
using qv::fuzz::IsPartOf;
using qv::fuzz::IsZeroText;

namespace {

// The raw columns [start, start + width) of the line, as many as exist.
std::string_view Raw(std::string_view line, size_t start, size_t width = std::string_view::npos) {
    return start >= line.size() ? std::string_view() : line.substr(start, width);
}

void CheckField(const std::string& field, std::string_view line, size_t start, size_t width) {
    std::string_view raw = Raw(line, start, width);
    QV_FUZZ_CHECK(field.size() <= raw.size());
    QV_FUZZ_CHECK(IsPartOf(field, raw));
    QV_FUZZ_CHECK(field == TrimField(field));
}

// A coordinate that reads as 0 was written as 0.
void CheckNotSilentZero(int value, int offset, const std::string& field) {
    if (value - offset == 0) QV_FUZZ_CHECK(IsZeroText(field));
}

std::optional<int> Number(std::string_view field) {
    std::optional<int> n;
    Guarded([&] { n = ToInteger(field); });
    if (!n) {
        // A failure is only for text that is not a number.
        bool plain = !field.empty();
        std::string_view d = field;
        if (!d.empty() && (d.front() == '+' || d.front() == '-')) d.remove_prefix(1);
        plain = plain && !d.empty() && d.size() < 10 && d.find_first_not_of("0123456789") == std::string_view::npos;
        QV_FUZZ_CHECK(!plain);
    }
    return n;
}

bool FourColumns(std::string_view raw, int value) { return raw == FormatCoord(value); }

void Home(std::string_view line) {
    HomeRecord r = CutHomeLine(line);
    CheckField(r.Kind, line, 0, 1);
    CheckField(r.ScreenId, line, 1, 5);
    CheckField(r.ElementId, line, 6, 5);
    CheckField(r.BackLink, line, 11, 5);
    CheckField(r.X, line, 16, 4);
    CheckField(r.Y, line, 20, 4);
    CheckField(r.W, line, 24, 4);
    CheckField(r.H, line, 28, 4);
    CheckField(r.FileName, line, 32, std::string_view::npos);

    std::optional<Bounds> b;
    bool ok = Guarded([&] { b = HomeBounds(r); });
    // The bounds fail exactly when one of the four fields is not a number.
    bool numbers = Number(r.X) && Number(r.Y) && (r.W == "0" || Number(r.W)) && Number(r.H);
    QV_FUZZ_CHECK(ok == numbers);
    if (!b) return;
    CheckNotSilentZero(b->Left, 0, r.X);
    CheckNotSilentZero(b->Top, kTopOffset, r.Y);
    if (r.W != "0") CheckNotSilentZero(b->Width, 0, r.W);
    QV_FUZZ_CHECK(r.W != "0" || b->Width == 61);
    CheckNotSilentZero(b->Height, 0, r.H);

    // Written and read again: the same fields, clamped coordinates aside.
    std::string written = HomeElementRecord(r.Kind, r.ScreenId, r.ElementId, r.BackLink, *b, r.FileName);
    const bool fits = b->Left >= kMinCoord && b->Left <= kMaxCoord && b->Top - kTopOffset >= kMinCoord &&
                      b->Top - kTopOffset <= kMaxCoord && b->Width >= kMinCoord && b->Width <= kMaxCoord &&
                      b->Height >= kMinCoord && b->Height <= kMaxCoord;
    const bool fullIds = r.Kind.size() == 1 && r.ScreenId.size() == 5 && r.ElementId.size() == 5 &&
                         r.BackLink.size() == 5;
    if (fits && fullIds) {
        HomeRecord again = CutHomeLine(written);
        QV_FUZZ_CHECK(again.Kind == r.Kind && again.ScreenId == r.ScreenId && again.ElementId == r.ElementId &&
                      again.BackLink == r.BackLink && again.FileName == r.FileName);
        // A width of 0 is written "0", which reads as 61: the home file's
        // old reading of that text.
        Bounds expected = *b;
        if (expected.Width == 0) expected.Width = 61;
        QV_FUZZ_CHECK(HomeBounds(again) == expected);
        // A record in the writers' shape is written back as it was.
        bool shaped = r.W != "0" && FourColumns(Raw(line, 16, 4), b->Left) &&
                      FourColumns(Raw(line, 20, 4), b->Top - kTopOffset) && FourColumns(Raw(line, 24, 4), b->Width) &&
                      FourColumns(Raw(line, 28, 4), b->Height) && Raw(line, 32) == r.FileName;
        if (shaped) QV_FUZZ_CHECK(written == line);
    }
}

void Ordering(std::string_view line) {
    OrderingRecord r = CutOrderingLine(line);
    CheckField(r.ScreenId, line, 0, 3);
    CheckField(r.Kind, line, 3, 1);
    CheckField(r.ElementId, line, 4, 3);
    CheckField(r.CategoryCode, line, 7, 2);
    CheckField(r.PageNo, line, 9, 3);
    CheckField(r.X, line, 12, 4);
    CheckField(r.Y, line, 16, 4);
    CheckField(r.W, line, 20, 4);
    CheckField(r.H, line, 24, 4);
    CheckField(r.FileName, line, 28, std::string_view::npos);

    PictureName name = SplitThumbFlag(r.FileName);
    QV_FUZZ_CHECK(name.FileName + (name.NoThumb ? "N" : "") == r.FileName);
    if (r.Kind == "G") {
        // Dish ids: pieces of 5 bytes; a final single byte is dropped.
        auto ids = qv::catalogue::SplitDishIds(r.FileName);
        std::string joined = qv::catalogue::JoinDishIds(ids);
        QV_FUZZ_CHECK(r.FileName.compare(0, joined.size(), joined) == 0);
        QV_FUZZ_CHECK(r.FileName.size() - joined.size() <= 1);
        for (const auto& id : ids) QV_FUZZ_CHECK(!id.empty() && id.size() <= 5);
    }

    std::optional<Bounds> b;
    bool ok = Guarded([&] { b = OrderingBounds(r); });
    bool numbers = Number(r.X) && (r.Y == "0" || Number(r.Y)) && Number(r.W) && Number(r.H);
    QV_FUZZ_CHECK(ok == numbers);
    if (!b) return;
    CheckNotSilentZero(b->Left, 0, r.X);
    if (r.Y != "0") CheckNotSilentZero(b->Top, kTopOffset, r.Y);
    QV_FUZZ_CHECK(r.Y != "0" || b->Top == 61 + kTopOffset);
    CheckNotSilentZero(b->Width, 0, r.W);
    CheckNotSilentZero(b->Height, 0, r.H);

    std::optional<int> page = Number(r.PageNo);
    const bool fits = b->Left >= kMinCoord && b->Left <= kMaxCoord && b->Top - kTopOffset >= kMinCoord &&
                      b->Top - kTopOffset <= kMaxCoord && b->Width >= kMinCoord && b->Width <= kMaxCoord &&
                      b->Height >= kMinCoord && b->Height <= kMaxCoord;
    if (r.ScreenId != "002" || r.ElementId != "002" || r.CategoryCode.size() != 2 || r.Kind.size() != 1 || !page ||
        *page < 0 || *page > 999 || !fits)
        return;
    std::string written = OrderingPictureRecord(r.Kind, r.CategoryCode, *page, *b, name.FileName, name.NoThumb);
    OrderingRecord again = CutOrderingLine(written);
    QV_FUZZ_CHECK(again.ScreenId == r.ScreenId && again.Kind == r.Kind && again.ElementId == r.ElementId &&
                  again.CategoryCode == r.CategoryCode && again.FileName == r.FileName);
    QV_FUZZ_CHECK(ToInteger(again.PageNo) == *page);
    // A stored top of 0 is written "0", which reads as 61: the ordering
    // file's old reading of that text.
    Bounds expected = *b;
    if (expected.Top == kTopOffset) expected.Top = 61 + kTopOffset;
    QV_FUZZ_CHECK(OrderingBounds(again) == expected);
    bool shaped = r.Y != "0" && Raw(line, 9, 3) == FormatPageNo(*page) && FourColumns(Raw(line, 12, 4), b->Left) &&
                  FourColumns(Raw(line, 16, 4), b->Top - kTopOffset) && FourColumns(Raw(line, 20, 4), b->Width) &&
                  FourColumns(Raw(line, 24, 4), b->Height) && Raw(line, 28) == r.FileName;
    if (shaped) QV_FUZZ_CHECK(written == line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines = qv::SplitLines(text);
    // The file's lines, written back with CR LF and read again, are the same.
    QV_FUZZ_CHECK(qv::SplitLines(qv::JoinLinesCrlf(lines)) == lines);
    for (const std::string& line : lines) {
        QV_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        // Each line is its own heap block, so reading past it is caught.
        Home(line);
        Ordering(line);
    }
    return 0;
}
