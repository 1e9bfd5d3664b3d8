/*
 * Draws the editor page around its elements and handles the mouse where no element takes it. The
 * background child lies at the bottom; presses, moves and releases it gets run through QWidget's
 * handlers, which ignore them, so Qt passes them up to the page, where a left drag becomes a
 * rubber band. Two overlays, for drag guides and for the frame of a multi-selection, size and
 * raise themselves when they are given something to show. The background setters keep the drawn
 * picture, its path, the record name in Frame and the placeholder name in step.
 */
#include "canvas/tms.h"

#include "canvas/canvas_element.h"
#include "canvas/captions.h"
#include "canvas/canvas_state.h"
#include "canvas/nudge.h"
#include "canvas/selection.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <utility>

namespace qv {

void TakeMainWindowLook(QWidget& widget) {
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    // Window is the role that auto-fill paints with, and TMS::PageColour reads the same role back.
    // The palette and font are changed on copies, so their other settings stay.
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

// A picture wins over a placeholder, and both cover ScreenRect, not the widget's own size. The
// grid comes last so that the picture does not cover it. Under a parent that is not a TMS the cast
// gives null and no grid is drawn.
void PageBackground::paintEvent(QPaintEvent* event) {
    const auto* page = qobject_cast<const TMS*>(parentWidget());
    // The grid is the editor's own mark, as the handles are: not on a page
    // drawn as the device shows it.
    const GridSetting* grid =
        page && page->DrawsHandles && page->Context().state.Grid.shown ? &page->Context().state.Grid : nullptr;
    if (!HasPicture() && PlaceholderName.isEmpty() && !grid) return;
    QPainter p(this);
    if (HasPicture()) Picture.DrawStretched(p, TMS::ScreenRect());
    else if (!PlaceholderName.isEmpty()) DrawPicturePlaceholder(p, TMS::ScreenRect(), PlaceholderName);
    if (grid) DrawGrid(p, event->rect(), grid->spacing);
}

void PageBackground::DrawGrid(QPainter& p, const QRect& area, int spacing) {
    // Beneath the elements, faint enough not to hide the background.
    const QColor colour(128, 128, 128, 90);
    // Starts at the multiple of the spacing at or before the area, so lines keep their place
    // whichever part is repainted: with left 25 and spacing 10 the first line is at 20, then 30.
    // The spacing is a divisor and the step, so it must be above zero.
    for (int x = area.left() - area.left() % spacing; x <= area.right(); x += spacing)
        p.fillRect(QRect(x, area.top(), 1, area.height()), colour);
    for (int y = area.top() - area.top() % spacing; y <= area.bottom(); y += spacing)
        p.fillRect(QRect(area.left(), y, area.width(), 1), colour);
}

void PageBackground::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) mRightPressed = true;
    QWidget::mousePressEvent(event);
}

void PageBackground::mouseReleaseEvent(QMouseEvent* event) {
    // The exchange clears the flag as it tests it, so one press gives at most one signal, and a
    // release whose press did not land here gives none.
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

// Used both for painting and for working out what to repaint, so the two agree. On a page 1024
// wide, a line at x 1024 is drawn at 1023. The inner max keeps the clamp's upper bound from
// falling below 0 while the widget has no size.
QRegion GuideOverlay::LineRegion(const SnapLines& lines) const {
    // A line on the right or bottom edge of the page is drawn just inside it.
    QRegion region;
    for (int x : lines.xs) region += QRect(std::clamp(x, 0, std::max(0, width() - 1)), 0, 1, height());
    for (int y : lines.ys) region += QRect(0, std::clamp(y, 0, std::max(0, height() - 1)), width(), 1);
    return region;
}

QRegion GuideOverlay::SpacingRegion(const SnapLines& lines) const {
    QRegion region;
    for (const SpacingMark& m : lines.spacings) {
        // The ends of a gap may come in either order, hence normalized. The 3 pixels are the reach
        // of the ticks drawn in paintEvent; a longer tick there needs a wider margin here, or
        // traces of it stay behind.
        const QRect line = QRect(m.gap.p1(), m.gap.p2()).normalized().adjusted(-3, -3, 4, 4);  // with its ticks
        region += SpacingTextRect(m).united(line);
    }
    return region;
}

// Places the label by the middle of the gap, 3 pixels away from it. For a gap from (100,50) to
// (140,50) and a 16 by 14 box, the centre is (120,50) and the box starts at (112,33).
QRect GuideOverlay::SpacingTextRect(const SpacingMark& m) const {
    const QString text = QString::number(m.spacing);
    const QRect box = fontMetrics().boundingRect(text).adjusted(-2, -1, 2, 1);
    const QPoint centre = (m.gap.p1() + m.gap.p2()) / 2;
    // Beside the gap: above a horizontal one, left of a vertical one.
    const bool horizontal = m.gap.y1() == m.gap.y2();
    return horizontal ? QRect(centre.x() - box.width() / 2, centre.y() - box.height() - 3, box.width(), box.height())
                      : QRect(centre.x() - box.width() - 3, centre.y() - box.height() / 2, box.width(), box.height());
}

void GuideOverlay::SetLines(const SnapLines& lines) {
    // Boxes take no part in the comparison and are dropped from the stored copy, since nothing
    // here draws them: a change in them alone repaints nothing.
    if (lines.xs == mLines.xs && lines.ys == mLines.ys && lines.spacings == mLines.spacings) return;
    // Must be taken before mLines is replaced, or the pixels of the old lines would not be
    // repainted.
    const QRegion old = LineRegion(mLines) + SpacingRegion(mLines);
    mLines = lines;
    mLines.boxes.clear();
    const bool any = !mLines.xs.empty() || !mLines.ys.empty() || !mLines.spacings.empty();
    if (any && !isVisible()) {
        // Sized before the update below, because LineRegion clamps to the overlay's current width
        // and height. Raising it puts it above elements added since it was last shown.
        setGeometry(parentWidget()->rect());
        raise();
        show();
    } else if (!any) {
        hide();
        return;
    }
    update(old + LineRegion(mLines) + SpacingRegion(mLines));
}

void GuideOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (const QRect& r : LineRegion(mLines)) p.fillRect(r, Colour());
    p.setPen(Colour());
    for (const SpacingMark& m : mLines.spacings) {
        p.drawLine(m.gap);
        // Small ticks at both ends, across the gap.
        const bool horizontal = m.gap.y1() == m.gap.y2();
        const QPoint tick = horizontal ? QPoint(0, 3) : QPoint(3, 0);
        p.drawLine(m.gap.p1() - tick, m.gap.p1() + tick);
        p.drawLine(m.gap.p2() - tick, m.gap.p2() + tick);
        const QRect box = SpacingTextRect(m);
        p.fillRect(box, Colour());
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, QString::number(m.spacing));
        // The label text needed white; the next mark's line and ticks need the guide colour again.
        p.setPen(Colour());
    }
}

SelectionFrame::SelectionFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void SelectionFrame::Show(const QRect& around) {
    if (around.isEmpty()) {
        hide();
        return;
    }
    const QRect outer = around.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    // Same place and already shown: returns without raising the frame again or repainting it.
    if (outer == geometry() && isVisible()) return;
    setGeometry(outer);
    // Only the border is the frame's: the elements inside keep their mouse
    // and their paint.
    setMask(QRegion(rect()) - QRegion(rect().adjusted(1, 1, -1, -1)));
    raise();
    show();
    update();
}

void SelectionFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(QColor(0, 120, 215));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's right and
    // bottom, so it is drawn one smaller to fall on the border that the mask leaves.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TMS::TMS(CanvasContext context, QWidget* parent) : QWidget(parent), mContext(context) {
    KeepLargePixelBuffersMapped();
    setAutoFillBackground(true);
    // Tab reaches the page; on it, the arrow keys and Tab act on its elements.
    setFocusPolicy(Qt::StrongFocus);
    // Created first so that it lies beneath the children created later: Qt stacks a new child on
    // top of its siblings.
    Background = new PageBackground(this);
    Background->setGeometry(rect());
    mGuides = new GuideOverlay(this);
    mFrame = new SelectionFrame(this);
    // The position in the signal is not used; the cursor rule takes the window cursor from the
    // host.
    connect(Background, &PageBackground::mouseMoved, this,
            [this](QPoint) { imgfMouseMove(*this, mContext.host.WindowCursor()); });
    connect(Background, &PageBackground::rightClicked, this, [this](QPoint globalPos) {
        ReportFailures(mContext.host, [&] { mContext.host.PageMenuRequested(globalPos); });
    });
}

TMS::~TMS() = default;

// The selection frame is left out because its geometry follows the selected elements, not the
// page.
void TMS::resizeEvent(QResizeEvent*) {
    Background->setGeometry(rect());
    mGuides->setGeometry(rect());
}

void TMS::mousePressEvent(QMouseEvent* event) {
    // The background and the strip pictures leave their clicks to the page.
    // A click with Shift or Ctrl keeps the selection for the band to add to.
    const bool adding = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Comes before the button test, so a right click without Shift or Ctrl clears the selection
    // too.
    if (!adding) ClearSelection(mContext.state, mContext.host);
    if (event->button() == Qt::LeftButton) {
        mBandStart = event->position().toPoint();
        mBanding = true;
        // Emptied at each left press, so a plain band starts from nothing. The list holds
        // QPointers, which turn null if an element is deleted during the drag.
        mBandBaseHeld.clear();
        if (adding)
            for (CanvasElement* e : SelectedElements(mContext.state)) mBandBaseHeld.emplace_back(e);
    }
    QWidget::mousePressEvent(event);
}

void TMS::mouseMoveEvent(QMouseEvent* event) {
    // The button is tested as well as mBanding, so a flag left over from a release that did not
    // arrive here draws no band.
    if (mBanding && (event->buttons() & Qt::LeftButton)) {
        const QRect band = QRect(mBandStart, event->position().toPoint()).normalized();
        // A few pixels of jitter in a click draw no band.
        if (band.width() + band.height() >= kBandStartDistance || (mBand && mBand->isVisible()))
            ReportFailures(mContext.host, [&] { DragBand(band); });
    }
    QWidget::mouseMoveEvent(event);
}

// Selects nothing itself: the last DragBand has already set the selection. The band widget is only
// hidden, to be used again by the next drag.
void TMS::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && mBanding) {
        mBanding = false;
        if (mBand) mBand->hide();
    }
    QWidget::mouseReleaseEvent(event);
}

// Builds the selection anew on each move from the held base plus what the band touches now, so
// elements drop out again as it shrinks. With A held, a band over B gives A and B; drawn back off
// B, it gives A. An element that is both held and touched is listed once.
void TMS::DragBand(const QRect& band) {
    if (!mBand) mBand = new QRubberBand(QRubberBand::Rectangle, this);
    mBand->setGeometry(band);
    mBand->raise();
    mBand->show();
    std::vector<CanvasElement*> picked;
    // What was selected before a Shift or Ctrl band stays; an element that
    // went away since is left out.
    for (const QPointer<CanvasElement>& e : mBandBaseHeld)
        if (e && Pickable(*e)) picked.push_back(e);
    for (CanvasElement* e : ElementsTouching(band))
        if (std::find(picked.begin(), picked.end(), e) == picked.end()) picked.push_back(e);
    // Most moves change nothing in the selection; this spares the host a new selection for each of
    // them.
    if (picked == SelectedElements(mContext.state)) return;
    SelectElements(mContext.state, mContext.host, picked);
}

std::vector<CanvasElement*> TMS::ElementsTouching(const QRect& band) const {
    std::vector<CanvasElement*> out;
    for (CanvasElement* e : PickableElements(*this))
        if (e->Bounds().intersects(band)) out.push_back(e);
    return out;
}

void TMS::ShowGuides(const SnapLines& lines) { mGuides->SetLines(lines); }

void TMS::ShowSelectionFrame(const QRect& around) { mFrame->Show(around); }

QRect TMS::ShownSelectionFrame() const {
    // Takes off the margin that Show added, giving back the bounds it was called with. Visibility
    // is asked relative to the page, so the answer holds even while the page itself is hidden.
    return mFrame->isVisibleTo(this) ? mFrame->geometry().adjusted(SelectionFrame::kMargin, SelectionFrame::kMargin,
                                                                   -SelectionFrame::kMargin, -SelectionFrame::kMargin)
                                     : QRect();
}

QColor TMS::PageColour() const { return palette().color(QPalette::Window); }

void TMS::SetBackgroundPicture(const std::filesystem::path& path, std::string fileNameGbk) {
    // Loading comes first: if it throws, the path, the record name and the placeholder have not
    // been touched yet.
    Background->Picture.Load(path);
    BackgroundPath = path;
    Frame.background = std::move(fileNameGbk);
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
    Frame.background = std::move(fileNameGbk);
    Background->PlaceholderName.clear();
    Background->update();
}

void TMS::KeepMissingBackground(const std::filesystem::path& path, std::string fileNameGbk) {
    Background->Picture.Clear();
    BackgroundPath = path;
    Frame.background = std::move(fileNameGbk);
    // Reads the name back from Frame because the argument has just been moved from.
    Background->PlaceholderName = FromGbk(LastPathPartGbk(*Frame.background));
    Background->update();
}

void TMS::RemoveBackground() {
    Background->Picture.Clear();
    BackgroundPath.clear();
    // Reset, not set to an empty name: the page then has no background record, unlike
    // KeepMissingBackground, which keeps one.
    Frame.background.reset();
    Background->PlaceholderName.clear();
    Background->update();
}

void TMS::TellUnshownPicture(const QString& line) {
    if (mUnshownPictures.contains(line)) return;
    mUnshownPictures << line;
    // Only the first waiting line queues the call; later ones join the same message. As the call
    // is bound to this page, Qt drops it if the page is destroyed first.
    if (mUnshownPictures.size() == 1)
        QMetaObject::invokeMethod(this, [this] { ShowUnshownPictures(); }, Qt::QueuedConnection);
}

void TMS::ShowUnshownPictures() {
    const QString text = mUnshownPictures.join(QLatin1Char('\n'));
    // Cleared before the message is shown, so a line that arrives while it stands counts as a
    // first one and queues a message of its own.
    mUnshownPictures.clear();
    if (!text.isEmpty()) mContext.prompt.ShowMessage(text);
}

} // namespace qv
