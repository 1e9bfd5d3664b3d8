#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The one text codec of the program: GBK (code page 936) <-> UTF-8 through
// glibc iconv. Records and catalogue lines stay GBK bytes; only the user
// interface, logs and file-system names convert.

// Decodes GBK for display. Bytes that are not valid GBK (and a truncated
// final character) become U+FFFD; never throws.
std::string GbkToUtf8(std::string_view gbk);

// Strict decoding: nullopt when the input is not valid GBK.
std::optional<std::string> GbkToUtf8Strict(std::string_view gbk);

// Encodes UTF-8 as GBK. nullopt when the input is not valid UTF-8 or holds a
// character GBK cannot represent.
std::optional<std::string> Utf8ToGbkStrict(std::string_view utf8);

// As above, but characters that cannot be encoded become '?'.
std::string Utf8ToGbk(std::string_view utf8);

// GBK bytes of a UTF-8 literal known to be representable (captions, fixed
// file names); throws std::logic_error otherwise.
std::string Gbk(std::string_view utf8);

// The GBK file name part of a GBK path ("TP\a.png" -> "a.png"): after the last
// "\" or "/" that is not the second byte of a double-byte character, without
// blanks and control bytes at its ends.
std::string LastPathPartGbk(std::string_view gbkPath);

} // namespace qv
