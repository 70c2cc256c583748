// An image from outside (the input, a file's bytes) read within the pixels
// of its place: either nothing or the image at the size shown. The scans of
// a JPEG are counted in one pass that stops past its bound, and a JPEG read
// has no more scans than the bound.
#include "BoundedImage.h"
#include "FuzzSupport.h"
#include "JpegScanCount.h"

#include <QImage>
#include <QSize>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KelvoFuzz::ensureApplication();
    const QByteArray bytes = KelvoFuzz::bytesOf(data, size);

    const int all = jpegScanCount(bytes, 1 << 30);
    for (int most : {0, 1, 3, BoundedImage::kMostJpegScans})
        FUZZ_CHECK(jpegScanCount(bytes, most) == qMin(all, most + 1));

    const QSize shown(16, 12);
    const QImage image = BoundedImage::read(bytes, QSize(256, 256), shown);
    FUZZ_CHECK(image.isNull() || image.size() == shown);
    const QImage whole = BoundedImage::read(bytes, QSize(256, 256));
    FUZZ_CHECK(whole.isNull() || (whole.width() <= 256 && whole.height() <= 256));
    if (!image.isNull() && bytes.startsWith("\xff\xd8"))
        FUZZ_CHECK(all <= BoundedImage::kMostJpegScans);
    return 0;
}
