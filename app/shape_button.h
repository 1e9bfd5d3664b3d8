#pragma once

#include <QAbstractButton>

namespace qv {

// A push button drawn as a rounded rectangle (the about button of the
// toolbar). Clicks outside the rounded shape do not reach it. `cornerBias` is
// the diameter of the corner rounding in pixels; every shade is the palette's
// button colour, the text is centred both ways and may hold line breaks.
class ShapeButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShapeButton(QWidget* parent = nullptr);

    void SetCornerBias(int bias);
    int CornerBias() const { return mCornerBias; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void UpdateMask();
    int mCornerBias = 25;
};

} // namespace qv
