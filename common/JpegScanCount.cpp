#include "JpegScanCount.h"

#include <QByteArray>

namespace {

const uchar kMarkerLead = 0xFF;
const uchar kStartOfScan = 0xDA;
const uchar kEndOfImage = 0xD9;

// Markers that stand alone, without a length: start of image, the
// arithmetic coder's temporary marker, and the restart markers that may
// sit in a scan's coded data.
bool standsAlone(uchar marker)
{
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

} // namespace

int jpegScanCount(const QByteArray& bytes, int most)
{
    const uchar* const data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    int scans = 0;
    qint64 at = 0;
    while (scans <= most) {
        // The next marker: a lead byte (after any number of fill bytes)
        // then anything but 0, which in coded data stands for the byte
        // 0xFF itself.
        const int lead = bytes.indexOf(char(kMarkerLead), int(at));
        if (lead < 0)
            break;
        qint64 code = lead + 1;
        while (code < size && data[code] == kMarkerLead)
            ++code;
        if (code >= size)
            break;
        const uchar marker = data[code];
        at = code + 1;
        if (marker == 0 || standsAlone(marker))
            continue;
        if (marker == kEndOfImage)
            break;
        if (at + 2 > size)
            break;
        if (marker == kStartOfScan)
            ++scans;
        // The length counts itself; a scan's coded data follows its header
        // and is walked through as above.
        const int length = (data[at] << 8) | data[at + 1];
        at += qMax(length, 2);
    }
    return scans;
}
