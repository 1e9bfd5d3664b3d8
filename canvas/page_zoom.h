#pragma once

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QSize>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QWidget;

namespace qv {

// Shows a widget (the page area) at a view scale. At 100 % in an area large
// enough, the widget is an ordinary child of its host, placed as always;
// otherwise it is embedded in a graphics view over the area, which paints it
// scaled and hands the mouse to its widgets in their own pixels (scroll bars
// when it does not fit). Only the view scales: the widget, its children and
// every coordinate they report stay in unscaled pixels.
class PageZoom : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.25;
    static constexpr double kMaxScale = 2.0;

    // `content` keeps its size; `shown` is the part of it that the area shows
    // (its own coordinates); `area` is where, in `host`.
    PageZoom(QWidget* host, QWidget* content, QRect shown, QRect area);

    double Scale() const { return mScale; }
    // Clamped to kMinScale..kMaxScale.
    void SetScale(double scale);
    // The next larger or smaller of the usual steps (25 % … 200 %).
    void ZoomIn();
    void ZoomOut();
    void SetArea(QRect area);
    QRect Area() const { return mArea; }
    QSize ScaledShownSize() const;

    // True while the content is shown through the view.
    bool Embedded() const;
    QGraphicsView* View() const { return mView; }

    // A point of the host in the content's own pixels.
    QPoint MapToContent(QPoint hostPoint) const;
    // The other way round.
    QPoint MapFromContent(QPoint contentPoint) const;

    // The largest scale (whole percent, at most 100 %) at which `shown` fits
    // into `room`.
    static double FitScale(QSize shown, QSize room);

signals:
    void scaleChanged(double scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    // The page's widgets and the view's viewport.
    bool OnPage(QObject* object) const;

    QWidget* mHost;
    QPointer<QWidget> mContent;  // gone first when the host closes
    QSize mContentSize;
    QRect mShown;
    QRect mArea;
    double mScale = 1.0;
    QGraphicsView* mView;
    QGraphicsScene* mScene;
    QGraphicsProxyWidget* mProxy;
};

} // namespace qv
