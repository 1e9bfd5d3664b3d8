#pragma once

#include "platform/gbk.h"

#include <QFont>
#include <QString>

#include <string>
#include <string_view>

namespace qv {

struct CanvasState;

// The caption font default, also the measuring label's (Label6) font:
// 16-pixel "华文细黑".
QFont DefaultCaptionFont();

// The font captions are measured and padded with: the measuring label's font,
// which is CaptionFont once the font command chose one.
QFont MeasuringFont(const CanvasState& state);

// The font of caption rows and table rows: CaptionFont, else the default.
QFont RowFont(const CanvasState& state);

// A price text converted to a number and back to its shortest decimal text
// ("12.50" -> "12.5"; blanks around it allowed). EConvertError when it is
// not a number.
std::string ShortestPriceText(std::string_view price);

// Appends the measuring label's caption (one blank) to `name` while the
// measured width of name + tail, plus `margin`, is less than `width`.
// Returns name + tail.
QString PadCaption(QString name, const QString& tail, int margin, int width, const QFont& font);


} // namespace qv
