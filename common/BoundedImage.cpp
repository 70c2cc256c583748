#include "BoundedImage.h"

#include "JpegScanCount.h"
#include "PngChunkScan.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QList>

namespace BoundedImage {

QImage read(const QByteArray& bytes, const QSize& most, const QSize& shown)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    // Pictures of pixels only: drawing a vector image costs what its
    // drawing holds, whatever size it gives. No GIF either: its decoder
    // unpacks every code of the stream, on past the pixels of the frame,
    // so a file of a few kilobytes costs minutes.
    static const QList<QByteArray> kFormats = {"png", "jpeg", "bmp"};
    const QByteArray format = reader.format();
    if (!kFormats.contains(format))
        return QImage();
    // Before the size: a PNG's header read takes in every chunk ahead of
    // its pixels.
    if (format == "png" && !PngChunkScan::acceptable(bytes))
        return QImage();
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > most.width() || size.height() > most.height())
        return QImage();
    if (format == "jpeg" && jpegScanCount(bytes, kMostJpegScans) > kMostJpegScans)
        return QImage();
    // Formats that can (JPEG) decode straight to the size shown.
    if (shown.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(shown);
    QImage image = reader.read();
    if (image.isNull() || !shown.isValid() || image.size() == shown)
        return image;
    return image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace BoundedImage
