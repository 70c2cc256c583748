/*
 * Computes one upright spoke from the area's size, then draws it twelve times under a rotating
 * transform.
 */
#include "BusyWheelPainter.h"

#include <QPainter>

namespace BusyWheelPainter {

Geometry geometry(const QSize& size, double radiusFactor)
{
    const int r = qMin(size.width() / 2, size.height() / 2);
    const double outer = (r - 1) * radiusFactor;
    const double inner = outer * 0.38;
    const double length = outer - inner;
    // Small wheels get relatively wider spokes so they stay visible.
    const double width = length * (r > 32 ? 0.23 : 0.35);

    Geometry g;
    g.centre = QRect(QPoint(0, 0), size).center();
    // For 64 x 64 and a factor of 0.9, r is 32, outer 27.9 and length about 17.3; the 0.35 share
    // gives a width of about 6.05, so the spoke is QRect(-3, -27, 6, 17).
    g.spoke = QRect(int(-width / 2), int(-(inner + length)), int(width), int(length));
    g.cornerRadius = width * 0.5;
    return g;
}

void paint(QPainter& painter, const QSize& size, int angle, const QColor& color, double radiusFactor)
{
    const Geometry g = geometry(size, radiusFactor);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor spokeColor = color;
        // Replaces the alpha of the colour passed in: 1.0 for spoke 0 down to 1/12 for spoke 11.
        spokeColor.setAlphaF(1.0 - i / 12.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(spokeColor);
        // Undoes the transform after each spoke; without it the rotations would add up.
        painter.save();
        painter.translate(g.centre);
        painter.rotate(angle - 30.0 * i);
        painter.drawRoundedRect(g.spoke, g.cornerRadius, g.cornerRadius);
        painter.restore();
    }
}

} // namespace BusyWheelPainter
