#pragma once

#include "canvas/canvas_host.h"
#include "canvas/document/page.h"
#include "canvas/picture_renderer.h"
#include "canvas/slot_row.h"
#include "canvas/snapping.h"

#include <QPointer>
#include <QWidget>

class QRubberBand;

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CanvasElement;
class TA;
class TB;

// What a page takes from the main window it stands in: the page colour
// (white) and the 12-pixel text of placeholders. A page drawn on its own
// takes the same, so that it looks as the shown page does.
void TakeMainWindowLook(QWidget& widget);

// The page background: fills the page, stretches its picture, and sends
// mouse moves to the page's cursor rule.
class PageBackground : public QWidget {
    Q_OBJECT
public:
    explicit PageBackground(QWidget* parent);
    PictureRenderer Picture;
    bool HasPicture() const { return !Picture.IsEmpty(); }
    // Drawn as a placeholder while there is no picture; empty: nothing.
    QString PlaceholderName;

signals:
    void mouseMoved(QPoint pos);
    // A right click on the background (global position).
    void rightClicked(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The lines of the grid of `spacing` pixels that cross `area`.
    static void DrawGrid(QPainter& p, const QRect& area, int spacing);
    bool mRightPressed = false;
};

// Thin lines across the page, one for each alignment that holds while an
// element is dragged; above the elements, blind to the mouse.
class GuideOverlay : public QWidget {
    Q_OBJECT
public:
    explicit GuideOverlay(QWidget* parent);
    void SetLines(const SnapLines& lines);
    const SnapLines& Lines() const { return mLines; }
    static QColor Colour() { return QColor(255, 0, 255); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRegion LineRegion(const SnapLines& lines) const;
    QRegion SpacingRegion(const SnapLines& lines) const;
    QRect SpacingTextRect(const SpacingMark& mark) const;
    SnapLines mLines;
};

// One frame around all the elements of a multi-selection (each shows its
// own handles too); above the elements, blind to the mouse.
class SelectionFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 3;  // between the elements and the frame
    explicit SelectionFrame(QWidget* parent);
    // Around `around` (page coordinates); an empty one hides it.
    void Show(const QRect& around);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One page sheet of PageControl1: a background, 21 picture slots and 21
// table slots. The elements belong to the page. Only the shown page holds
// elements; the builders and writers of page_io.h fill and write it.
class TMS : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 21;
    // The band of the category strip above the device's screen.
    static constexpr int kBand = 61;
    // The rows and columns of the page that the device shows (the band
    // included); the background is stretched over them as the device
    // stretches it over its screen.
    static QRect ScreenRect() { return QRect(0, 0, 1024, 768); }

    explicit TMS(CanvasContext context, QWidget* parent = nullptr);
    ~TMS() override;

    CanvasContext& Context() { return mContext; }
    const CanvasContext& Context() const { return mContext; }

    std::string Caption;  // the tab text (GBK)
    // The page in its record file apart from its elements (where it stands,
    // its background record, the records it keeps as they are); the elements
    // carry their own records.
    PageFrame Frame;
    // How far the operator has stepped through the pages of the category:
    // the counter's second figure.
    int PageCount = 0;

    PageBackground* Background;
    // Where the background picture was found; empty: no background.
    std::filesystem::path BackgroundPath;

    SlotRow<TA> Pictures{*this};
    SlotRow<TB> Tables{*this};

    // Off for a page drawn as the device shows it (an export): the elements
    // draw no handles (nor locks), the background no grid.
    bool DrawsHandles = true;

    // Set by a complete build, cleared by ClearPage: only a built page may be
    // saved, so that a page shown without a build never drops its records.
    bool Built = false;

    // Home: the level the last build's link records name as the one the
    // upper-level step returns to (one the build stopped at included); none
    // when the level has no link.
    std::optional<std::string> LinkedParent;
    // The dish (GBK id and name) whose table row stopped the last build;
    // empty when nothing did.
    std::string UnshownDish;

    // Background picture: EInvalidGraphic when it cannot be decoded (the
    // page then keeps the background it had).
    void SetBackgroundPicture(const std::filesystem::path& path, std::string fileNameGbk);
    void SetBackgroundPicture(const std::filesystem::path& path);
    // With the picture decoded ahead at the page's size.
    void SetBackgroundPicture(const std::filesystem::path& path, std::string fileNameGbk,
                              const DecodedPicture& decoded);
    void RemoveBackground();
    // A background record whose picture cannot be shown (not in TP, empty,
    // damaged): a placeholder is drawn, and the page keeps the record's name
    // so that saving writes it again.
    void KeepMissingBackground(const std::filesystem::path& path, std::string fileNameGbk);

    // Tells the operator which pictures a build could not show, one line a
    // picture, once the event that built the page is over: a message box in
    // the middle of a build would hold the page half made, without its
    // category strip, until it is closed. Lines already waiting are not
    // repeated.
    void TellUnshownPicture(const QString& line);

    // The colour of the page (tables built from records take it).
    QColor PageColour() const;

    // The alignment guides of a drag: shown lines, none to hide them.
    void ShowGuides(const SnapLines& lines);
    const SnapLines& ShownGuides() const { return mGuides->Lines(); }

    // The frame around a multi-selection: around `bounds`, none when empty.
    void ShowSelectionFrame(const QRect& bounds);
    QRect ShownSelectionFrame() const;  // the bounds it is drawn around; empty: none
    // The pickable elements a rubber band over `band` touches.
    std::vector<CanvasElement*> ElementsTouching(const QRect& band) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A click on the page where no element stands clears the selection (not
    // with Shift or Ctrl); a drag from there draws a rubber band that selects
    // what it touches.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int kBandStartDistance = 4;
    void ShowUnshownPictures();
    void DragBand(const QRect& band);

    CanvasContext mContext;
    GuideOverlay* mGuides;
    SelectionFrame* mFrame;
    QRubberBand* mBand = nullptr;
    bool mBanding = false;
    QPoint mBandStart;
    std::vector<QPointer<CanvasElement>> mBandBaseHeld;  // selected before a Shift or Ctrl band
    QStringList mUnshownPictures;
};

} // namespace qv
