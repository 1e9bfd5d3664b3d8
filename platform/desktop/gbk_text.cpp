/*
 * Converts between QString and GBK bytes, with UTF-8 in a std::string as the step between in both
 * directions.
 */
#include "platform/desktop/gbk_text.h"

#include "platform/gbk.h"

namespace qv {

QString FromGbk(std::string_view gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

std::string ToGbk(const QString& text) { return Utf8ToGbk(text.toStdString()); }

std::optional<std::string> ToGbkStrict(const QString& text) { return Utf8ToGbkStrict(text.toStdString()); }

} // namespace qv
