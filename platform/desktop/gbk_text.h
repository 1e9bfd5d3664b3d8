#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Record and catalogue text (GBK bytes) at the user-interface edge, through
// the program's one codec.

// For display: bytes that are not valid GBK show as U+FFFD.
QString FromGbk(std::string_view gbk);
// For record text: characters GBK cannot hold become '?'.
std::string ToGbk(const QString& text);
// nullopt when GBK cannot hold every character of the text.
std::optional<std::string> ToGbkStrict(const QString& text);

} // namespace qv
