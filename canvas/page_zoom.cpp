#include "canvas/page_zoom.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

constexpr std::array kSteps{0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};
// Two scales closer than this are the same step.
constexpr double kSameStep = 0.001;

} // namespace

PageZoom::PageZoom(QWidget* host, QWidget* content, QRect shown, QRect area)
    : QObject(host),
      mHost(host),
      mContent(content),
      mContentSize(content->size()),
      mShown(shown),
      mArea(area),
      mView(new QGraphicsView(host)),
      mScene(new QGraphicsScene(this)),
      mProxy(new QGraphicsProxyWidget) {
    mView->setObjectName("PageZoomView");
    mView->setScene(mScene);
    mView->setFrameShape(QFrame::NoFrame);
    mView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mView->setFocusPolicy(Qt::NoFocus);
    mView->setBackgroundBrush(Qt::white);
    // Smooth pictures at any scale; the text is drawn as text.
    mView->setRenderHint(QPainter::SmoothPixmapTransform);
    // Dropped files go to the host, which maps the drop point itself.
    mView->setAcceptDrops(false);
    mView->viewport()->setAcceptDrops(false);
    mView->hide();
    mScene->addItem(mProxy);
    // Ctrl+wheel anywhere on the page zooms, before an element (a dish list)
    // takes the wheel for itself.
    qApp->installEventFilter(this);
    Apply();
}

bool PageZoom::Embedded() const {
    return mContent && mProxy->widget() == mContent;
}

void PageZoom::SetScale(double scale) {
    scale = std::clamp(scale, kMinScale, kMaxScale);
    if (std::abs(scale - mScale) < kSameStep / 10) return;
    mScale = scale;
    Apply();
    emit scaleChanged(mScale);
}

void PageZoom::ZoomIn() {
    auto next = std::find_if(kSteps.begin(), kSteps.end(), [&](double s) { return s > mScale + kSameStep; });
    SetScale(next != kSteps.end() ? *next : kMaxScale);
}

void PageZoom::ZoomOut() {
    auto next = std::find_if(kSteps.rbegin(), kSteps.rend(), [&](double s) { return s < mScale - kSameStep; });
    SetScale(next != kSteps.rend() ? *next : kMinScale);
}

void PageZoom::SetArea(QRect area) {
    mArea = area;
    Apply();
}

QSize PageZoom::ScaledShownSize() const {
    return {int(std::ceil(mShown.width() * mScale)), int(std::ceil(mShown.height() * mScale))};
}

double PageZoom::FitScale(QSize shown, QSize room) {
    if (shown.isEmpty() || room.isEmpty()) return kMinScale;
    const double fit = std::min({1.0, double(room.width()) / shown.width(), double(room.height()) / shown.height()});
    return std::max(kMinScale, std::floor(fit * 100 + kSameStep) / 100);
}

void PageZoom::Apply() {
    if (!mContent) return;
    const bool direct = mScale == 1.0 && mArea.width() >= mShown.width() && mArea.height() >= mShown.height();
    if (direct) {
        if (Embedded()) mProxy->setWidget(nullptr);
        if (mContent->parentWidget() != mHost || mContent->isWindow()) mContent->setParent(mHost, Qt::Widget);
        mContent->setGeometry(QRect(mArea.topLeft() - mShown.topLeft(), mContentSize));
        mContent->show();
        // Beneath the host's other children (toolbar, status strip).
        mContent->lower();
        mView->hide();
        return;
    }
    if (!Embedded()) {
        // Embedded widgets are windows of their own; the host stays the owner.
        mContent->setParent(mHost, Qt::Window);
        mContent->setGeometry(QRect(QPoint(0, 0), mContentSize));
        mProxy->setWidget(mContent);
        mProxy->setPos(0, 0);
        mContent->show();
    }
    mView->setSceneRect(mShown);
    mView->setTransform(QTransform::fromScale(mScale, mScale));
    const QSize scaled = ScaledShownSize();
    // As large as the scaled part, within the area: nothing of the content
    // beyond `shown` (the page control's tabs) comes into sight.
    mView->setGeometry(QRect(mArea.topLeft(), scaled.boundedTo(mArea.size())));
    mView->show();
    mView->lower();
}

QPoint PageZoom::MapToContent(QPoint hostPoint) const {
    if (!Embedded()) return mContent->mapFrom(mHost, hostPoint);
    const QPointF scene = mView->mapToScene(mView->viewport()->mapFrom(mHost, hostPoint));
    return mProxy->mapFromScene(scene).toPoint();
}

QPoint PageZoom::MapFromContent(QPoint contentPoint) const {
    if (!Embedded()) return mContent->mapTo(mHost, contentPoint);
    const QPoint view = mView->mapFromScene(mProxy->mapToScene(QPointF(contentPoint)));
    return mView->viewport()->mapTo(mHost, view);
}

bool PageZoom::OnPage(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && mContent &&
           (widget == mView->viewport() || widget == mContent || mContent->isAncestorOf(widget));
}

bool PageZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && OnPage(watched)) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int dy = wheel->angleDelta().y();
            if (dy > 0) ZoomIn();
            if (dy < 0) ZoomOut();
            wheel->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qv
