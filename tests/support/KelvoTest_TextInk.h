#pragma once

#include <QImage>
#include <QRect>

// Reading text off a picture of a widget that writes it on a plain ground:
// the ground is the picture's most frequent colour, the ink every pixel
// whose lightness (qGray) stands apart from the ground's.
namespace KelvoTest_TextInk {

QRgb ground(const QImage& image);
// The largest lightness difference, 0 to 255, between the ground and a
// pixel inside `area`: about 100 or more reads well.
int contrast(const QImage& image, const QRect& area);
// The smallest rectangle holding every pixel whose lightness differs from
// the ground's by at least `threshold`; empty when there is none.
QRect inkBox(const QImage& image, int threshold);

} // namespace KelvoTest_TextInk
