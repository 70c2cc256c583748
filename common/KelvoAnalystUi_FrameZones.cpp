/*
 * Sorts a point of a window into a border, caption or client zone by arithmetic on the rectangles
 * passed in, keeping no state. The border is tested first and wins over head and buttons, except
 * in a maximized window, which has no border.
 */
#include "KelvoAnalystUi_FrameZones.h"

#include <cstdlib>

namespace KelvoAnalystUi_FrameZones {

namespace {

const int kBorder = 4;
const int kCaptionRows = 27;

enum EdgeBit { BottomBit = 1, RightBit = 2, TopBit = 4, LeftBit = 8 };

Zone borderZone(int edges)
{
    switch (edges) {
    case BottomBit:
        return Bottom;
    case RightBit:
        return Right;
    case BottomBit | RightBit:
        return BottomRight;
    case TopBit:
        return Top;
    case TopBit | RightBit:
        return TopRight;
    case LeftBit:
        return Left;
    case BottomBit | LeftBit:
        return BottomLeft;
    case TopBit | LeftBit:
        return TopLeft;
    default:
        // Opposite edges at once only in a window narrower than two borders.
        return Client;
    }
}

} // namespace

Zone hitZone(const QPoint& point, const QSize& size, bool maximized, const QRect& head, const QVector<QRect>& buttons)
{
    const int x = point.x();
    const int y = point.y();
    const int w = size.width();
    const int h = size.height();
    if (!maximized) {
        const bool inside = x >= kBorder && x <= w - 1 - kBorder && y >= kBorder && y <= h - 1 - kBorder;
        if (!inside) {
            // Each near edge sets its own bit, so corners are sums: in an 800x600 window, (2, 598)
            // is 1 from the bottom and 2 from the left, giving 1 | 8 = 9, BottomLeft. A point 4 or
            // more outside sets no bit there.
            int edges = 0;
            if (std::abs(y - (h - 1)) < kBorder)
                edges |= BottomBit;
            if (std::abs(x - (w - 1)) < kBorder)
                edges |= RightBit;
            if (std::abs(y) < kBorder)
                edges |= TopBit;
            if (std::abs(x) < kBorder)
                edges |= LeftBit;
            return borderZone(edges);
        }
    }
    // Caption needs both band and head: rows 0 to 26 when maximized, 4 to 26 otherwise; a taller
    // head's lower rows are Client.
    const QRect band(0, 0, w, kCaptionRows);
    if (!band.contains(point) || !head.contains(point))
        return Client;
    for (const QRect& button : buttons) {
        if (button.contains(point))
            return Client;
    }
    return Caption;
}

bool isBorder(Zone zone)
{
    return zone != Client && zone != Caption;
}

QString maxButtonImage(bool hover, bool maximized)
{
    if (hover)
        return maximized ? QStringLiteral(":/res/t_normalize_h.png") : QStringLiteral(":/res/t_max_h.png");
    return maximized ? QStringLiteral(":/res/t_normalize_n.png") : QStringLiteral(":/res/t_max_n.png");
}

} // namespace KelvoAnalystUi_FrameZones
