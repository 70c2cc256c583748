#pragma once

#include <QRect>
#include <QString>
#include <QVector>

// What a point of the frameless main window stands for: the window's own
// content, its caption (dragging moves the window) or one of the eight
// resize borders, 4 pixels wide. Pure functions of the window's geometry.
namespace KelvoAnalystUi_FrameZones {

enum Zone { Client, Caption, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// point and every rectangle in window coordinates; head is the head bar's
// geometry, buttons the geometries of the head's visible push buttons. A
// maximized window has no borders. The caption is the head within the top
// 27 rows, except over a button.
Zone hitZone(const QPoint& point, const QSize& size, bool maximized, const QRect& head, const QVector<QRect>& buttons);

// Whether the zone resizes the window.
bool isBorder(Zone zone);

// The image of the maximize button.
QString maxButtonImage(bool hover, bool maximized);

} // namespace KelvoAnalystUi_FrameZones
