#include "canvas/picture_renderer.h"

#include "platform/errors.h"
#include "platform/textfile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <malloc.h>

#include <mutex>

namespace qv {

void KeepLargePixelBuffersMapped() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

QImage DecodePicture(const std::filesystem::path& path) {
    // Read the bytes ourselves: the name may hold bytes that are not UTF-8.
    auto bytes = TryReadFile(path);
    if (!bytes || bytes->empty()) return {};
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image.convertToFormat(QImage::Format_RGB32);
}

void PictureRenderer::Load(const std::filesystem::path& path) {
    QImage image = DecodePicture(path);
    if (image.isNull())
        throw EInvalidGraphic(
            FailureDetail{"cannot decode picture " + path.string(), FailureCause::UndecodablePicture, 0, path.string()});
    SetImage(std::move(image), {}, path);
}

void PictureRenderer::SetImage(QImage image, QImage scaled, std::filesystem::path source) {
    if (image.isNull()) throw EInvalidGraphic("empty picture");
    mSize = image.size();
    mSource = std::move(source);
    mScaled = std::move(scaled);
    // With a scaled copy at hand the full picture is not needed until the
    // size changes; without one it waits for the first paint.
    mFull = mScaled.isNull() || mHold ? std::move(image) : QImage();
}

void PictureRenderer::Clear() {
    mSize = QSize();
    mSource.clear();
    mFull = QImage();
    mScaled = QImage();
}

void PictureRenderer::HoldFullPicture(bool hold) {
    mHold = hold;
    if (!hold && !mScaled.isNull()) mFull = QImage();
}

QRect PictureRenderer::FittedRect(const QRect& target) const { return FittedRect(mSize, target); }

QRect PictureRenderer::FittedRect(QSize picture, const QRect& target) {
    if (picture.isEmpty() || target.width() <= 0 || target.height() <= 0) return {};
    QSize size = picture.scaled(target.size(), Qt::KeepAspectRatio);
    if (size.isEmpty()) return {};
    return QRect(target.left() + (target.width() - size.width()) / 2,
                 target.top() + (target.height() - size.height()) / 2, size.width(), size.height());
}

QImage ScaleForTarget(const QImage& picture, const QRect& target, bool stretched) {
    const QSize size = stretched ? target.size() : PictureRenderer::FittedRect(picture.size(), target).size();
    if (picture.isNull() || size.isEmpty()) return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

const QImage& PictureRenderer::Scaled(QSize size) const {
    if (mScaled.size() == size) return mScaled;
    if (mFull.isNull() && !mSource.empty()) {
        mFull = DecodePicture(mSource);
        // A file gone or replaced by a picture of another size since it was
        // loaded: the new size is made from the copy shown so far.
        if (mFull.size() != mSize) mFull = QImage();
    }
    const QImage& from = mFull.isNull() ? mScaled : mFull;
    if (!from.isNull()) {
        mScaled = from.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

} // namespace qv
