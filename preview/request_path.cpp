#include "preview/request_path.h"

#include "platform/gbk.h"

#include <array>
#include <utility>

namespace qv::preview {
namespace {

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

struct NameMapping {
    std::string request;
    std::string file;
};

// GBK forms of the names the device's pages request and the files they mean.
const std::array<NameMapping, 5>& NameMappings() {
    static const std::array<NameMapping, 5> mappings = {{
        {"/", "/index.html"},
        {Gbk("/TXT/套餐表 .txt"), Gbk("/TXT/菜品套餐表.txt")},
        {Gbk("/TXT/套餐内容表.txt"), Gbk("/TXT/菜品套餐内容表.txt")},
        {Gbk("/TXT/推荐菜.txt"), Gbk("/TXT/推荐菜品表.txt")},
        {Gbk("/TXT/推荐菜内容表.txt"), Gbk("/TXT/推荐菜品内容表.txt")},
    }};
    return mappings;
}

} // namespace

bool UnescapeUrlPath(std::string_view raw, std::string& out) {
    out.clear();
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < raw.size() && raw[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            if (i + 2 >= raw.size()) return false;
            int hi = HexValue(static_cast<unsigned char>(raw[i + 1]));
            int lo = HexValue(static_cast<unsigned char>(raw[i + 2]));
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t n;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;        // overlong
            else if (c == 0xED) hi = 0x9F;   // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;        // overlong
            else if (c == 0xF4) hi = 0x8F;   // above U+10FFFF
        } else {
            return false;
        }
        if (static_cast<size_t>(end - p) <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (size_t k = 2; k <= n; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += n + 1;
    }
    return true;
}

void Utf8PathToGbk(std::string_view utf8, std::string& out) {
    if (IsAscii(utf8)) {
        out.assign(utf8);
        return;
    }
    if (!IsValidUtf8(utf8)) {
        out.clear();
        return;
    }
    if (auto strict = Utf8ToGbkStrict(utf8)) out = std::move(*strict);
    else out = Utf8ToGbk(utf8);
}

std::string_view MapRequestName(std::string_view decoded) {
    for (const auto& m : NameMappings())
        if (decoded == m.request) return m.file;
    return decoded;
}

bool HasDotDotSegment(std::string_view path) {
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (i - start == 2 && path[start] == '.' && path[start + 1] == '.') return true;
            start = i + 1;
        }
    }
    return false;
}

void ResolveRequestPath(std::string_view rawUrl, RequestPath& out) {
    // The unescaped bytes go to `file` first, which is then reused for the
    // mapped name: no allocation once the strings have grown.
    if (!UnescapeUrlPath(rawUrl, out.file)) {
        out.outcome = PathOutcome::Malformed;
        out.decoded.clear();
        out.file.clear();
        return;
    }
    Utf8PathToGbk(out.file, out.decoded);
    std::string_view mapped = MapRequestName(out.decoded);
    out.file.assign(mapped);

    const std::string& f = out.file;
    if (f.empty() || HasDotDotSegment(f) || f.find('\0') != std::string::npos ||
        f.back() == '/' || f.back() == '\\') {
        // Nothing above the root is served; no file name holds a NUL byte; a
        // name ending in a separator can only be a folder.
        out.outcome = PathOutcome::NotFound;
        return;
    }
    out.outcome = PathOutcome::Lookup;
}

std::string NotFoundText(std::string_view decodedGbk) {
    std::string text;
    text.reserve(decodedGbk.size() + 64);
    text += "The requested URL ";
    // The page is labelled HTML: markup characters of the path are escaped
    // so that a crafted link cannot run script on the server's origin. GBK's
    // trail bytes are all 0x40 or above, so none of these is half a character.
    for (char c : decodedGbk) {
        switch (c) {
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '&': text += "&amp;"; break;
        case '"': text += "&quot;"; break;
        case '\'': text += "&#39;"; break;
        default: text += c;
        }
    }
    text += " was not found on this server.";
    return text;
}

} // namespace qv::preview
