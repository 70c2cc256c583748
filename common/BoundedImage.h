#pragma once

#include <QImage>
#include <QSize>

class QByteArray;

// An image from outside (a server's, or one it left in a cache), read with
// QImageReader: the size its header gives is checked against the most its
// place shows before a pixel is decoded, so a small file that unpacks to
// gigabytes is refused at its header. Decoding still takes time in
// proportion to the pixels: call it where it cannot hold the GUI thread.
namespace BoundedImage {

// The image of `bytes`, scaled to `shown` (when valid, ignoring its aspect,
// as a stretched border image shows it); null when the bytes are no PNG,
// JPEG or BMP image, give no size, or give one wider or higher than
// `most`.
QImage read(const QByteArray& bytes, const QSize& most, const QSize& shown = QSize());

} // namespace BoundedImage
