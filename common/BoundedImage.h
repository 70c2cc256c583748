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

// The most scans a JPEG may have. A progressive JPEG is decoded scan by
// scan, each over the whole image: the few scans an encoder writes (ten or
// so) cost little, yet a file of a few megabytes can hold hundreds of
// thousands of them, minutes of decoding at the pixels allowed.
constexpr int kMostJpegScans = 100;

// The image of `bytes`, scaled to `shown` (when valid, ignoring its aspect,
// as a stretched border image shows it); null when the bytes are no PNG,
// JPEG or BMP image, give no size, give one wider or higher than `most`, or
// are a JPEG of more than kMostJpegScans scans or a PNG whose chunks
// PngChunkScan refuses.
QImage read(const QByteArray& bytes, const QSize& most, const QSize& shown = QSize());

} // namespace BoundedImage
