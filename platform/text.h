#pragma once

#include <string_view>

namespace qv {

// The text without the blanks and control bytes (0x00-0x20) at either end.
// Safe on GBK: neither byte of a double-byte character is that low.
inline std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace qv
