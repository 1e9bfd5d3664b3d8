#pragma once

#include <QImage>

#include <filesystem>

class QPainter;

namespace qv {

// Holds one decoded picture and draws it proportionally (aspect ratio kept,
// centred) into a rectangle. The picture is decoded once; the scaled copy is
// kept and made again only when the target size changes, so repaints while
// dragging cost one blit.
class PictureRenderer {
public:
    // Decodes the file; EInvalidGraphic when it cannot be read as a picture
    // (the renderer is then empty).
    void Load(const std::filesystem::path& path);
    // Takes an already decoded picture (a null image counts as a failure),
    // and optionally its copy already scaled for the first target.
    void SetImage(QImage image, QImage scaled = {});
    void Clear();

    bool IsEmpty() const { return mImage.isNull(); }
    QSize PictureSize() const { return mImage.size(); }

    // The part of `target` the picture covers when drawn proportionally.
    QRect FittedRect(const QRect& target) const;
    static QRect FittedRect(QSize picture, const QRect& target);
    void Draw(QPainter& painter, const QRect& target) const;
    // Draws the picture stretched over all of `target` (backgrounds).
    void DrawStretched(QPainter& painter, const QRect& target) const;

    // How many times a scaled copy was made (tests check the caching).
    int ScaleCount() const { return mScaleCount; }

private:
    const QImage& Scaled(QSize size) const;

    QImage mImage;
    mutable QImage mScaled;  // an image, so that builders can scale ahead on other threads
    mutable int mScaleCount = 0;
};

// Decodes a picture file; a null image when it cannot be read.
QImage DecodePicture(const std::filesystem::path& path);

// The picture scaled as Draw (stretched: DrawStretched) would draw it into
// `target`; safe on any thread.
QImage ScaleForTarget(const QImage& picture, const QRect& target, bool stretched);

} // namespace qv
