#pragma once

#include "canvas/canvas_element.h"
#include "canvas/editor_values.h"
#include "canvas/picture_renderer.h"
#include "catalogue/QVMem.h"

#include <QFont>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace qv {

// A picture element: a picture drawn into itself, for a dish picture of
// ordering mode a caption line with the dish's name and price under it, and
// eight handles. Create it through the page's Pictures.New() (into the next slot).
class TA : public CanvasElement {
    Q_OBJECT
public:
    explicit TA(TMS& page);

    // The picture file as found (the record's name for it is Record().fileName).
    std::filesystem::path PicturePath;

    // The dish the picture shows (its caption's look-up): the record's file
    // name without its extension.
    std::string DishCode() const;
    // A dish picture's thumbnail: shown or not (the record's "N").
    void SetThumb(ThumbState thumb) { RecordFields().thumb = thumb; }

    PictureRenderer Imager;

    // Loads the picture into the renderer; EInvalidGraphic when it cannot be
    // decoded. `fileNameGbk` is the record's name; the second form takes the
    // name from the path.
    void SetPicture(const std::filesystem::path& path, std::string fileNameGbk);
    void SetPicture(const std::filesystem::path& path);
    // Takes a picture decoded ahead at the size of the first layout
    // (builders decode ahead).
    void SetPicture(const std::filesystem::path& path, std::string fileNameGbk, const DecodedPicture& decoded);
    // A record whose picture cannot be shown: the element keeps the record's
    // file and name and draws a placeholder until it is given a picture.
    void SetUnshownPicture(const std::filesystem::path& path, std::string fileNameGbk);
    bool ShowsPlaceholder() const { return Imager.IsEmpty(); }

    // The file name part of the record's file name (GBK), as the status
    // strip and the writers use it.
    std::string FileNamePart() const;

    // The caption list of a dish picture: one row with `placeholder` until
    // the size handler writes the dish's name and price into it.
    void CreateCaptionGroup(const QString& placeholder);
    void RemoveCaptionGroup();
    bool HasCaptionGroup() const { return mHasCaption; }
    QString CaptionText() const { return mCaptionText; }
    QFont CaptionRowFont() const { return mCaptionFont; }
    // Applies CaptionFont's face to the caption row and rebuilds the caption.
    void UpdateCaptionFont();
    // The look-up result (or its failure) for the next caption rebuild, so
    // that a build can look up ahead; used once, then dropped.
    void SetPendingItem(catalogue::CatalogueItem item);
    void SetPendingItemFailure(std::exception_ptr failure);

    // 300 x 180 for kind "V", 30 x 30 otherwise.
    QSize MinimumSize() const override;

    // Where the picture and the caption are drawn for the current size.
    QRect PictureRect() const;
    QRect CaptionRect() const;  // empty when no caption is drawn
    bool DrawsCaption() const;

protected:
    void SizeChanged() override;
    void MouseDownRules() override;
    QColor UnfocusedHandleColour() const override { return Qt::white; }
    QString AccessibleText() const override;
    void SizingStarted() override { Imager.HoldFullPicture(true); }
    void SizingEnded() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void RebuildCaption();

    std::optional<catalogue::CatalogueItem> mPendingItem;
    std::exception_ptr mPendingFailure;
    bool mHasCaption = false;
    QString mCaptionText;
    QFont mCaptionFont;
};

} // namespace qv
