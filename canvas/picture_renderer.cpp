#include "canvas/picture_renderer.h"

#include "platform/errors.h"
#include "platform/textfile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <malloc.h>

#include <atomic>
#include <cerrno>

namespace qv {

namespace {

// The most a single decode may allocate for its pixels. A record file can
// name any picture, so a small file that unpacks into gigabytes is refused
// instead of taking the editor's memory.
constexpr int kDecodeLimitMegabytes = 128;

// The size a loaded picture is first checked at (fitted into it).
constexpr QSize kLoadCheckSize(256, 256);

std::atomic<int> gDecodes{0};

void SetDecodeLimit() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kDecodeLimitMegabytes); });
}

// What a file is, before any decoding: missing, empty or readable bytes.
PictureFault ReadPictureBytes(const std::filesystem::path& path, std::string& bytes) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return PictureFault::Missing;
    auto read = TryReadFile(path);
    if (!read) return PictureFault::Unreadable;
    if (read->empty()) return PictureFault::Empty;
    bytes = std::move(*read);
    return PictureFault::None;
}

bool FitsDecodeLimit(QSize size) {
    return qint64(size.width()) * size.height() * 4 <= qint64(kDecodeLimitMegabytes) * 1024 * 1024;
}

} // namespace

void KeepLargePixelBuffersMapped() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

int PictureDecodeCount() { return gDecodes.load(); }

QSize DrawnSize(QSize picture, DrawnAs drawn) {
    if (drawn.target.isEmpty()) return picture;
    if (drawn.stretched) return drawn.target;
    return PictureRenderer::FittedRect(picture, QRect(QPoint(0, 0), drawn.target)).size();
}

DecodedPicture DecodePicture(const std::filesystem::path& path, DrawnAs drawn) {
    SetDecodeLimit();
    DecodedPicture out;
    // Read the bytes ourselves: the name may hold bytes that are not UTF-8.
    std::string bytes;
    out.fault = ReadPictureBytes(path, bytes);
    if (!out.Ok()) return out;
    ++gDecodes;
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize own = reader.size();
    QSize size;
    if (own.isValid()) {
        size = DrawnSize(own, drawn);
        // A size the drawing rounds to nothing still decodes (at its own
        // size), so that a damaged file is told apart from a tiny box.
        if (size.isEmpty()) size = own;
        if (size != own) {
            if (!FitsDecodeLimit(size)) size = own;  // refused below
            reader.setScaledSize(size);
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        out.fault = PictureFault::Undecodable;
        return out;
    }
    out.pictureSize = own.isValid() ? own : image.size();
    if (!own.isValid()) {
        // The header did not tell the size: decoded whole, scaled here.
        size = DrawnSize(image.size(), drawn);
        if (!size.isEmpty() && size != image.size())
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out.image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    return out;
}

const DecodedPicture& PictureBatch::Decoded(const std::filesystem::path& path, DrawnAs drawn) {
    Entry* entry = nullptr;
    {
        std::lock_guard lock(mMutex);
        for (Entry& e : mEntries)
            if (e.path == path && e.drawn.target == drawn.target && e.drawn.stretched == drawn.stretched) entry = &e;
        if (!entry) entry = &mEntries.emplace_back(path, drawn);
    }
    std::call_once(entry->once, [entry] { entry->result = DecodePicture(entry->path, entry->drawn); });
    return entry->result;
}

namespace {

// A picture that cannot be shown, with the cause the operator is told.
FailureDetail PictureFailure(const std::filesystem::path& path, PictureFault fault) {
    const std::string text = "cannot decode picture " + path.string();
    switch (fault) {
    case PictureFault::Missing: return FileFailure(path, ENOENT, text);
    case PictureFault::Unreadable: return {text, FailureCause::NoPermission, EACCES, path.string()};
    default: return {text, FailureCause::UndecodablePicture, 0, path.string()};
    }
}

} // namespace

void PictureRenderer::Load(const std::filesystem::path& path) {
    // Read through at a small size: the whole file is checked without
    // holding its full picture. The small copy stands in should the file go
    // before the first paint decodes it at the size drawn.
    DecodedPicture d = DecodePicture(path, {kLoadCheckSize, false});
    if (!d.Ok()) {
        Clear();
        throw EInvalidGraphic(PictureFailure(path, d.fault));
    }
    mSize = d.pictureSize;
    mSource = path;
    mScaled = std::move(d.image);
    mScaledFromFull = false;
    mFull = QImage();
}

void PictureRenderer::SetDecoded(QSize pictureSize, QImage drawn, std::filesystem::path source) {
    if (pictureSize.isEmpty() || drawn.isNull()) throw EInvalidGraphic("empty picture");
    mSize = pictureSize;
    mSource = std::move(source);
    mScaled = std::move(drawn);
    mScaledFromFull = false;
    mFull = QImage();
}

void PictureRenderer::Clear() {
    mSize = QSize();
    mSource.clear();
    mFull = QImage();
    mScaled = QImage();
    mScaledFromFull = false;
}

void PictureRenderer::HoldFullPicture(bool hold) {
    mHold = hold;
    if (hold) return;
    // The copies of the drag were scaled from the held picture; the one
    // left is decoded at its size as any other, unless the file is gone.
    if (mScaledFromFull && !mSource.empty()) {
        DecodedPicture d = DecodePicture(mSource, {mScaled.size(), true});
        if (d.Ok() && d.pictureSize == mSize) {
            mScaled = std::move(d.image);
            mScaledFromFull = false;
        }
    }
    if (!mScaled.isNull()) mFull = QImage();
}

QRect PictureRenderer::FittedRect(const QRect& target) const { return FittedRect(mSize, target); }

QRect PictureRenderer::FittedRect(QSize picture, const QRect& target) {
    if (picture.isEmpty() || target.width() <= 0 || target.height() <= 0) return {};
    QSize size = picture.scaled(target.size(), Qt::KeepAspectRatio);
    if (size.isEmpty()) return {};
    return QRect(target.left() + (target.width() - size.width()) / 2,
                 target.top() + (target.height() - size.height()) / 2, size.width(), size.height());
}

const QImage& PictureRenderer::Scaled(QSize size) const {
    if (mScaled.size() == size) return mScaled;
    QImage made;
    bool fromFull = false;
    if (!mHold && !mSource.empty()) {
        DecodedPicture d = DecodePicture(mSource, {size, true});
        // A file gone or replaced by a picture of another size since it was
        // loaded: the new size is made from what is held.
        if (d.Ok() && d.pictureSize == mSize) made = std::move(d.image);
    }
    if (made.isNull()) {
        if (mFull.isNull() && mHold && !mSource.empty()) {
            DecodedPicture d = DecodePicture(mSource);
            if (d.Ok() && d.pictureSize == mSize) mFull = std::move(d.image);
        }
        const QImage& from = mFull.isNull() ? mScaled : mFull;
        if (!from.isNull()) made = from.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fromFull = !mFull.isNull();
    }
    if (!made.isNull()) {
        mScaled = std::move(made);
        mScaledFromFull = fromFull;
        ++mScaleCount;
    }
    if (!mHold) mFull = QImage();
    return mScaled;
}

void PictureRenderer::Draw(QPainter& painter, const QRect& target) const {
    QRect r = FittedRect(target);
    if (r.isEmpty()) return;
    painter.drawImage(r.topLeft(), Scaled(r.size()));
}

void PictureRenderer::DrawStretched(QPainter& painter, const QRect& target) const {
    if (IsEmpty() || target.isEmpty()) return;
    painter.drawImage(target.topLeft(), Scaled(target.size()));
}

void DrawPicturePlaceholder(QPainter& painter, const QRect& box, const QString& fileName) {
    if (box.isEmpty()) return;
    painter.save();
    painter.fillRect(box, QColor(0xc0, 0xc0, 0xc0));
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(box.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere, fileName);
    painter.restore();
}

} // namespace qv
