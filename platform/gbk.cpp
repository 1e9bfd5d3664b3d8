#include "platform/gbk.h"

#include "platform/text.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace qv {
namespace {

// One conversion descriptor per direction and thread: iconv_open is costly
// and descriptors are not safe to share between threads.
class Converter {
public:
    Converter(const char* to, const char* from) : mCd(iconv_open(to, from)) {
        if (mCd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv_open failed for ") + from + " -> " + to);
    }
    ~Converter() { iconv_close(mCd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible. On an invalid or incomplete sequence,
    // calls onBad(out, in, left) which must advance `in` past the bad bytes or
    // return false to give up.
    template <typename OnBad>
    bool Run(std::string_view input, std::string& out, OnBad onBad) {
        iconv(mCd, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        out.reserve(input.size() * 2 + 4);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            size_t r = iconv(mCd, &in, &inLeft, &o, &oLeft);
            out.append(buffer, o - buffer);
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                if (!onBad(out, in, inLeft)) return false;
            }
        }
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        iconv(mCd, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, o - buffer);
        return true;
    }

private:
    iconv_t mCd;
};

Converter& FromGbk() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}
Converter& ToGbk() {
    thread_local Converter c("GBK", "UTF-8");
    return c;
}

// glibc's converter drops the Unicode tag characters (U+E0000-U+E007F,
// "\xF3\xA0\x80\x80" to "\xF3\xA0\x81\xBF") without a word, so a name would
// lose them unseen: they count as characters GBK lacks. The position of the
// next one from `from`, or npos.
size_t FindTagCharacter(std::string_view utf8, size_t from) {
    for (size_t at = utf8.find("\xF3\xA0", from); at != std::string_view::npos; at = utf8.find("\xF3\xA0", at + 1))
        if (at + 3 < utf8.size() && (utf8[at + 2] == '\x80' || utf8[at + 2] == '\x81')) return at;
    return std::string_view::npos;
}

} // namespace

std::string GbkToUtf8(std::string_view gbk) {
    std::string out;
    FromGbk().Run(gbk, out, [](std::string& o, char*& in, size_t& left) {
        o += "\xEF\xBF\xBD";
        // A lead byte followed by an invalid trail: drop only the lead byte so
        // that an ASCII trail byte is still shown.
        ++in;
        --left;
        return true;
    });
    return out;
}

std::optional<std::string> GbkToUtf8Strict(std::string_view gbk) {
    std::string out;
    if (!FromGbk().Run(gbk, out, [](std::string&, char*&, size_t&) { return false; }))
        return std::nullopt;
    return out;
}

std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8) {
    if (FindTagCharacter(utf8, 0) != std::string_view::npos) return std::nullopt;
    std::string out;
    if (!ToGbk().Run(utf8, out, [](std::string&, char*&, size_t&) { return false; }))
        return std::nullopt;
    return out;
}

std::string Utf8ToGbk(std::string_view utf8) {
    const size_t tag = FindTagCharacter(utf8, 0);
    if (tag != std::string_view::npos) return Utf8ToGbk(utf8.substr(0, tag)) + '?' + Utf8ToGbk(utf8.substr(tag + 4));
    std::string out;
    ToGbk().Run(utf8, out, [](std::string& o, char*& in, size_t& left) {
        o += '?';
        // Skip one whole UTF-8 sequence (or one stray byte).
        auto lead = static_cast<unsigned char>(*in);
        size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (n > left) n = left;
        in += n;
        left -= n;
        return true;
    });
    return out;
}

std::string Gbk(std::string_view utf8) {
    auto r = Utf8ToGbkStrict(utf8);
    if (!r) throw std::logic_error("text not representable in GBK: " + std::string(utf8));
    return *r;
}

std::string LastPathPartGbk(std::string_view path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < path.size()) {
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/') start = i + 1;
        ++i;
    }
    // Trimmed as a record's field is read, so that a written name reads back
    // as itself (a part after a separator may begin with blanks).
    return std::string(TrimBlanks(path.substr(start)));
}

} // namespace qv
