#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

// The busy wheel: twelve rounded spokes around the centre of an area, the
// leading spoke opaque and each one behind it 1/12 fainter. The spinner
// widget and the helper that paints over another widget both draw it here,
// so they look the same.
namespace BusyWheelPainter {

// Where the spokes go in an area of `size`: every spoke is `spoke` (in
// coordinates centred on `centre`, pointing up) rotated about the centre.
struct Geometry
{
    QPoint centre;
    QRect spoke;
    double cornerRadius = 0.0;
};

// radiusFactor is the share of the half side that the ring of spokes uses.
Geometry geometry(const QSize& size, double radiusFactor);

// Draws the wheel over an area of `size` with its leading spoke at `angle`
// degrees clockwise from straight up.
void paint(QPainter& painter, const QSize& size, int angle, const QColor& color, double radiusFactor);

} // namespace BusyWheelPainter
