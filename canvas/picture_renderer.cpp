#include "canvas/picture_renderer.h"

#include "platform/errors.h"
#include "platform/textfile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

namespace qv {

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
    if (image.isNull()) throw EInvalidGraphic("cannot decode picture " + path.string());
    SetImage(std::move(image));
}

void PictureRenderer::SetImage(QImage image, QImage scaled) {
    if (image.isNull()) throw EInvalidGraphic("empty picture");
    mImage = std::move(image);
    mScaled = std::move(scaled);
}

void PictureRenderer::Clear() {
    mImage = QImage();
    mScaled = QImage();
}

QRect PictureRenderer::FittedRect(const QRect& target) const { return FittedRect(mImage.size(), target); }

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
    if (mScaled.size() != size) {
        mScaled = mImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ++mScaleCount;
    }
    return mScaled;
}

void PictureRenderer::Draw(QPainter& painter, const QRect& target) const {
    QRect r = FittedRect(target);
    if (r.isEmpty()) return;
    painter.drawImage(r.topLeft(), Scaled(r.size()));
}

void PictureRenderer::DrawStretched(QPainter& painter, const QRect& target) const {
    if (mImage.isNull() || target.isEmpty()) return;
    painter.drawImage(target.topLeft(), Scaled(target.size()));
}

} // namespace qv
