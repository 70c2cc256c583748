/*
 * Finds text in a picture by lightness alone. The contrast and the ink box are both measured
 * against the most frequent colour, which is counted afresh over the whole picture on each call,
 * even for a small area.
 */
#include "KelvoTest_TextInk.h"

#include <QHash>

#include <cstdlib>

namespace KelvoTest_TextInk {

QRgb ground(const QImage& image)
{
    QHash<QRgb, int> counts;
    QRgb most = 0;
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque, so pixels that differ only in alpha count as one colour.
            const QRgb pixel = image.pixel(x, y) | 0xff000000;
            const int count = ++counts[pixel];
            // On a tie the colour that reached the count first, row by row, stays.
            if (count > best) {
                best = count;
                most = pixel;
            }
        }
    }
    return most;
}

int contrast(const QImage& image, const QRect& area)
{
    const int lightness = qGray(ground(image));
    int largest = 0;
    // Clipping keeps pixel() inside the picture; an area wholly outside gives 0.
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            largest = qMax(largest, std::abs(qGray(image.pixel(x, y)) - lightness));
    }
    return largest;
}

QRect inkBox(const QImage& image, int threshold)
{
    const int lightness = qGray(ground(image));
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A threshold of 0 takes in the ground too, so the box becomes the whole picture.
            if (std::abs(qGray(image.pixel(x, y)) - lightness) >= threshold)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace KelvoTest_TextInk
