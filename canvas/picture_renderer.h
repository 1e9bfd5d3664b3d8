#pragma once

#include <QImage>

#include <filesystem>

class QPainter;

namespace qv {

// Holds one picture and draws it proportionally (aspect ratio kept, centred)
// into a rectangle. Only the copy at the size it is drawn at stays in memory:
// the full decoded picture is dropped once that copy is made, and a later
// change of size reads the file again (a sizing drag holds the full picture
// until it ends, so that its steps do not decode the file each time).
class PictureRenderer {
public:
    // Decodes the file; EInvalidGraphic when it cannot be read as a picture
    // (the renderer is then empty).
    void Load(const std::filesystem::path& path);
    // Takes an already decoded picture (a null image counts as a failure),
    // optionally its copy already scaled for the first target, and the file
    // it came from, read again for other sizes.
    void SetImage(QImage image, QImage scaled = {}, std::filesystem::path source = {});
    void Clear();

    bool IsEmpty() const { return mSize.isEmpty(); }
    QSize PictureSize() const { return mSize; }

    // While held, the full picture is kept after scaling (sizing drags).
    void HoldFullPicture(bool hold);
    // Bytes of pixels the renderer keeps now.
    qsizetype KeptBytes() const { return mFull.sizeInBytes() + mScaled.sizeInBytes(); }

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

    QSize mSize;                          // the picture's own size
    std::filesystem::path mSource;        // read again when the full picture is gone
    bool mHold = false;
    mutable QImage mFull;                 // the full picture, only until scaled (or while held)
    mutable QImage mScaled;               // an image, so that builders can scale ahead on other threads
    mutable int mScaleCount = 0;
};

// Every page step decodes its pictures in full, scales them and drops the
// full pictures again. glibc raises its mapping threshold after the first
// such buffer is freed, and from then on keeps them in its heaps, where a
// page's worth stays resident for good (about 60 MB for 21 pictures of
// 1024 x 768). With the threshold fixed at 1 MiB, buffers of a full picture
// are mapped and go back to the system when freed, while the smaller ones
// (file bytes, shown copies) stay in the heaps, where mapping them would
// cost the page step more than it saves. Called by every page; acts once.
void KeepLargePixelBuffersMapped();

// Decodes a picture file; a null image when it cannot be read.
QImage DecodePicture(const std::filesystem::path& path);

// The picture scaled as Draw (stretched: DrawStretched) would draw it into
// `target`; safe on any thread.
QImage ScaleForTarget(const QImage& picture, const QRect& target, bool stretched);

} // namespace qv
