#pragma once

#include <QImage>

#include <deque>
#include <filesystem>
#include <mutex>

class QPainter;

namespace qv {

// Why a picture file could not be shown.
enum class PictureFault {
    None,
    Missing,      // no such file (or not a plain file)
    Unreadable,   // there, but it cannot be opened or read
    Empty,        // 0 bytes
    Undecodable,  // not a picture the reader knows, damaged, or past the reader's allocation limit
};

// A picture file read and decoded at the size it is drawn.
struct DecodedPicture {
    QImage image;       // at the size asked for; null on a fault
    QSize pictureSize;  // the file's own size
    PictureFault fault = PictureFault::None;
    bool Ok() const { return fault == PictureFault::None; }
};

// How a decoded picture is drawn: fitted into `target` (aspect ratio kept),
// or stretched over it; an empty target means at the picture's own size.
struct DrawnAs {
    QSize target;
    bool stretched = false;
};

// Reads `path` and decodes it at the size DrawnAs gives for its own size:
// formats that can (JPEG) decode straight at that size, the others are
// decoded whole and scaled smoothly. Every decode stays within the reader's
// allocation limit, so a picture whose pixels would not fit is refused
// (Undecodable) before anything is allocated. Safe on any thread.
DecodedPicture DecodePicture(const std::filesystem::path& path, DrawnAs drawn = {});
// Decodes counted since the program started (tests check the sharing).
int PictureDecodeCount();
// The size a picture of `picture` pixels is drawn at.
QSize DrawnSize(QSize picture, DrawnAs drawn);

// The pictures of one page build: each file is decoded once for each size it
// is drawn at, however many records name it, and the records share the
// copy. Safe to ask from the build's worker threads: the first to ask
// decodes, the others wait for it.
class PictureBatch {
public:
    // The reference stays valid as long as the batch.
    const DecodedPicture& Decoded(const std::filesystem::path& path, DrawnAs drawn);

private:
    struct Entry {
        Entry(std::filesystem::path p, DrawnAs d) : path(std::move(p)), drawn(d) {}
        std::filesystem::path path;
        DrawnAs drawn;
        std::once_flag once;
        DecodedPicture result;
    };
    std::mutex mMutex;
    std::deque<Entry> mEntries;
};

// Holds one picture and draws it proportionally (aspect ratio kept, centred)
// into a rectangle. Only the copy at the size it is drawn at stays in memory,
// and it is decoded at that size from the file: a later change of size reads
// the file again (a sizing drag holds the full picture until it ends, so that
// its steps do not decode the file each time).
class PictureRenderer {
public:
    // Reads the file through; EInvalidGraphic when it cannot be shown (the
    // renderer is then empty). The picture is decoded at its size when it
    // is first drawn.
    void Load(const std::filesystem::path& path);
    // Takes a picture decoded ahead at the size it is first drawn, the
    // picture's own size and the file it came from, read again for other
    // sizes.
    void SetDecoded(QSize pictureSize, QImage drawn, std::filesystem::path source);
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

    // How many times a copy at a new size was made (tests check the caching).
    int ScaleCount() const { return mScaleCount; }

private:
    const QImage& Scaled(QSize size) const;

    QSize mSize;                          // the picture's own size
    std::filesystem::path mSource;        // read again for other sizes
    bool mHold = false;
    mutable QImage mFull;                 // the full picture, only while held
    mutable QImage mScaled;               // the copy at the size drawn
    mutable bool mScaledFromFull = false; // made from the held picture, not decoded at its size
    mutable int mScaleCount = 0;
};

// A picture that cannot be shown keeps its place: a grey box with the file
// name in it, so that the operator sees the element and can still move,
// size, delete or repicture it.
void DrawPicturePlaceholder(QPainter& painter, const QRect& box, const QString& fileName);

// Every page step decodes its pictures, keeps the copies drawn and drops
// the rest. glibc raises its mapping threshold after the first large buffer
// is freed, and from then on keeps such buffers in its heaps, where a page's
// worth stays resident for good. With the threshold fixed at 1 MiB, large
// pixel buffers are mapped and go back to the system when freed, while the
// smaller ones (file bytes, shown copies) stay in the heaps, where mapping
// them would cost the page step more than it saves. Called by every page;
// acts once.
void KeepLargePixelBuffersMapped();

} // namespace qv
