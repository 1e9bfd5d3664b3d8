/*
 * Paints a rounded push button and limits it to its shape. Painting, the widget mask and the hit
 * test all build their outline with RoundedPath, so they agree on the corners.
 */
#include "app/shape_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace qv {

namespace {

QPainterPath RoundedPath(const QRectF& rect, int bias) {
    QPainterPath path;
    // The bias is a diameter: the default 25 gives a radius of 12.5.
    path.addRoundedRect(rect, bias / 2.0, bias / 2.0);
    return path;
}

} // namespace

ShapeButton::ShapeButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void ShapeButton::SetCornerBias(int bias) {
    mCornerBias = bias;
    UpdateMask();
    update();
}

QSize ShapeButton::sizeHint() const {
    QSize text = fontMetrics().size(0, this->text());
    // Room for the corners is added to the text: a bias of 25 makes the hint 25 pixels wider and
    // 12 taller.
    return text + QSize(mCornerBias, mCornerBias / 2);
}

void ShapeButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    UpdateMask();
}

void ShapeButton::UpdateMask() {
    // The mask is made from the current size and bias, so it has to be rebuilt whenever either
    // changes.
    setMask(QRegion(RoundedPath(QRectF(rect()), mCornerBias).toFillPolygon().toPolygon()));
}

bool ShapeButton::hitButton(const QPoint& pos) const {
    return RoundedPath(QRectF(rect()), mCornerBias).contains(QPointF(pos));
}

void ShapeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QColor face = pal.color(QPalette::Button);
    // Half a pixel in on each side, the one-pixel outline falls on whole pixels inside the widget.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path = RoundedPath(r, mCornerBias);
    p.fillPath(path, isDown() ? face.darker(112) : face);
    // Every shade is the face colour: the outline only shows the shape.
    p.setPen(QPen(face.darker(150), 1));
    p.drawPath(path);
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    QRect textRect = rect();
    // The text moves one pixel right and down while the button is held, which with the darker face
    // shows the press.
    if (isDown()) textRect.translate(1, 1);
    QString shown = text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p.drawText(textRect, Qt::AlignCenter, shown);
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawPath(RoundedPath(r.adjusted(3, 3, -3, -3), mCornerBias - 4));
    }
}

} // namespace qv
