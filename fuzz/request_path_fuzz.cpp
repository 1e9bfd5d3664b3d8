// libFuzzer target: the decoding and mapping of request paths must accept
// any bytes without crashing, and what it lets through to a file lookup can
// never leave the document root.
#include "platform/gbk.h"
#include "preview/request_path.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace qv::preview;

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string EscapeEveryByte(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    // The request line gives the handler a C string.
    raw = raw.substr(0, raw.find('\0'));

    RequestPath path;
    ResolveRequestPath(raw, path);
    if (path.outcome == PathOutcome::Lookup) {
        Check(!path.file.empty());
        Check(!HasDotDotSegment(path.file));
        Check(path.file.find('\0') == std::string::npos);
        Check(path.file.back() != '/' && path.file.back() != '\\');
        // The name is GBK, as the workspace lookup expects.
        Check(qv::GbkToUtf8Strict(path.file).has_value());
    }
    if (path.outcome != PathOutcome::Malformed) {
        Check(path.decoded.empty() || qv::GbkToUtf8Strict(path.decoded).has_value());
        // The 404 text echoes the path with its markup characters escaped:
        // byte for byte when it holds none.
        std::string text = NotFoundText(path.decoded);
        Check(text.find_first_of("<>\"'") == std::string::npos);
        if (path.decoded.find_first_of("<>&\"'") == std::string::npos)
            Check(text.size() == path.decoded.size() + 48);
    }

    // Escaping every byte and undoing it gives the bytes back.
    std::string unescaped;
    Check(UnescapeUrlPath(EscapeEveryByte(raw), unescaped));
    Check(unescaped == raw);

    // Validity agrees with the codec: valid UTF-8 always converts.
    std::string gbk;
    Utf8PathToGbk(raw, gbk);
    if (!raw.empty() && IsValidUtf8(raw)) Check(!gbk.empty());
    return 0;
}
