#include "canvas/captions.h"

#include "canvas/canvas_state.h"
#include "catalogue/QVMem.h"

#include <QFontMetrics>


namespace qv {

QFont DefaultCaptionFont() {
    QFont font(QStringLiteral("华文细黑"));
    font.setPixelSize(16);
    return font;
}

QFont MeasuringFont(const CanvasState& state) {
    return state.CaptionFont ? *state.CaptionFont : DefaultCaptionFont();
}

QFont RowFont(const CanvasState& state) { return MeasuringFont(state); }

std::string ShortestPriceText(std::string_view price) {
    return catalogue::FormatPrice(catalogue::ParsePrice(price));
}

QString PadCaption(QString name, const QString& tail, int margin, int width, const QFont& font) {
    const QFontMetrics fm(font);
    const QString blank = QStringLiteral(" ");
    const int blankWidth = fm.horizontalAdvance(blank);
    auto measure = [&](int blanks) {
        return fm.horizontalAdvance(name + blank.repeated(blanks) + tail) + margin;
    };
    const int unpadded = measure(0);
    if (blankWidth <= 0 || unpadded >= width) return name + tail;
    // Widths grow with every blank, so the first count that reaches the
    // width is found from an estimate and confirmed by measuring it and the
    // count before it, instead of measuring one blank at a time.
    int n = (width - unpadded + blankWidth - 1) / blankWidth;
    if (measure(n) < width) {
        do ++n; while (measure(n) < width);
    } else {
        while (n > 1 && measure(n - 1) >= width) --n;
    }
    return name + blank.repeated(n) + tail;
}

} // namespace qv
