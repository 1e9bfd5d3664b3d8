#include "canvas/tms.h"

#include "canvas/captions.h"
#include "canvas/editor_state.h"
#include "canvas/nudge.h"
#include "canvas/selection.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"

#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace qv {

void TakeMainWindowLook(QWidget& widget) {
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, Qt::white);
    widget.setPalette(pal);
    QFont base = widget.font();
    base.setPixelSize(12);
    widget.setFont(base);
}

PageBackground::PageBackground(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void PageBackground::paintEvent(QPaintEvent*) {
    if (!HasPicture() && PlaceholderName.isEmpty()) return;
    QPainter p(this);
    if (HasPicture()) Picture.DrawStretched(p, TMS::ScreenRect());
    else DrawPicturePlaceholder(p, TMS::ScreenRect(), PlaceholderName);
}

void PageBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) mRightPressed = true;
    QWidget::mousePressEvent(event);
}

void PageBackground::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && std::exchange(mRightPressed, false))
        emit rightClicked(event->globalPosition().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void PageBackground::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMoved(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

GuideOverlay::GuideOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

QRegion GuideOverlay::LineRegion(const SnapLines& lines) const {
    // A line on the right or bottom edge of the page is drawn just inside it.
    QRegion region;
    for (int x : lines.xs) region += QRect(std::clamp(x, 0, std::max(0, width() - 1)), 0, 1, height());
    for (int y : lines.ys) region += QRect(0, std::clamp(y, 0, std::max(0, height() - 1)), width(), 1);
    return region;
}

void GuideOverlay::SetLines(const SnapLines& lines) {
    if (lines.xs == mLines.xs && lines.ys == mLines.ys) return;
    const QRegion old = LineRegion(mLines);
    mLines = lines;
    const bool any = !mLines.xs.empty() || !mLines.ys.empty();
    if (any && !isVisible()) {
        setGeometry(parentWidget()->rect());
        raise();
        show();
    } else if (!any) {
        hide();
        return;
    }
    update(old + LineRegion(mLines));
}

void GuideOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (const QRect& r : LineRegion(mLines)) p.fillRect(r, Colour());
}

TMS::TMS(CanvasContext context, QWidget* parent) : QWidget(parent), mContext(context) {
    KeepLargePixelBuffersMapped();
    setAutoFillBackground(true);
    Background = new PageBackground(this);
    Background->setGeometry(rect());
    mGuides = new GuideOverlay(this);
    connect(Background, &PageBackground::mouseMoved, this,
            [this](QPoint) { imgfMouseMove(*this, mContext.host.WindowCursor()); });
    connect(Background, &PageBackground::rightClicked, this, [this](QPoint globalPos) {
        ReportFailures(mContext.host, [&] { mContext.host.PageMenuRequested(globalPos); });
    });
}

TMS::~TMS() = default;

void TMS::resizeEvent(QResizeEvent*) {
    Background->setGeometry(rect());
    mGuides->setGeometry(rect());
}

void TMS::mousePressEvent(QMouseEvent* event) {
    // The background and the strip pictures leave their clicks to the page.
    ClearSelection(mContext.state, mContext.host);
    QWidget::mousePressEvent(event);
}

void TMS::ShowGuides(const SnapLines& lines) { mGuides->SetLines(lines); }

QColor TMS::PageColour() const { return palette().color(QPalette::Window); }

void TMS::SetBackgroundPicture(const std::filesystem::path& path, std::string fileNameGbk) {
    Background->Picture.Load(path);
    BackgroundPath = path;
    BackgroundFileName = std::move(fileNameGbk);
    Background->PlaceholderName.clear();
    Background->update();
}

void TMS::SetBackgroundPicture(const std::filesystem::path& path) {
    SetBackgroundPicture(path, Utf8ToGbk(path.filename().string()));
}

void TMS::SetBackgroundPicture(const std::filesystem::path& path, std::string fileNameGbk,
                               const DecodedPicture& decoded) {
    Background->Picture.SetDecoded(decoded.pictureSize, decoded.image, path);
    BackgroundPath = path;
    BackgroundFileName = std::move(fileNameGbk);
    Background->PlaceholderName.clear();
    Background->update();
}

void TMS::KeepMissingBackground(const std::filesystem::path& path, std::string fileNameGbk) {
    Background->Picture.Clear();
    BackgroundPath = path;
    BackgroundFileName = std::move(fileNameGbk);
    Background->PlaceholderName = FromGbk(LastPathPartGbk(BackgroundFileName));
    Background->update();
}

void TMS::RemoveBackground() {
    Background->Picture.Clear();
    BackgroundPath.clear();
    BackgroundFileName.clear();
    Background->PlaceholderName.clear();
    Background->update();
}

void TMS::TellUnshownPicture(const QString& line) {
    if (mUnshownPictures.contains(line)) return;
    mUnshownPictures << line;
    if (mUnshownPictures.size() == 1)
        QMetaObject::invokeMethod(this, [this] { ShowUnshownPictures(); }, Qt::QueuedConnection);
}

void TMS::ShowUnshownPictures() {
    const QString text = mUnshownPictures.join(QLatin1Char('\n'));
    mUnshownPictures.clear();
    if (!text.isEmpty()) mContext.prompt.ShowMessage(text);
}

} // namespace qv
