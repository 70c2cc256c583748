#pragma once

#include <QPaintDevice>
#include <QScopedPointer>
#include <QStringList>

class KelvoTest_RecordingPaintEngine;

// A paint device that paints nothing and logs what a QPainter draws on it,
// one line per primitive, in device coordinates with exact integer geometry:
//   "line x1,y1 x2,y2 <pen>"          drawLine and friends
//   "rect l,t r,b <pen>"              drawRect/drawRects (left, top, right,
//                                     bottom as given, inverted ones too)
//   "fill l,t r,b #rrggbb"            fillRect with a colour
//   "point x,y <pen>"                 drawPoint
//   "text x,y 'text' <pen>"           drawText (the baseline position)
//   "pixmap l,t r,b wxh"              drawPixmap (target and pixmap size)
//   "ellipse l,t wxh <pen>"           drawEllipse (its rectangle, unmapped size)
//   "path l,t r,b x,y x,y <fill> <pen>"
//                                     a path: its bounds, its first and last
//                                     point, and the brush colour or "nofill";
//                                     arcs and filled paths arrive as paths
// where <pen> is "#rrggbb w<width> s<style>", or "nopen". With recordState(),
// every entry ends in " | brush <#rrggbb|nobrush> mode <composition> rot <deg>"
// (the mode's name for SourceOver, Difference and Xor, else its number; the
// painter's rotation in whole degrees).
class KelvoTest_RecordingPaintDevice : public QPaintDevice
{
public:
    explicit KelvoTest_RecordingPaintDevice(int width = 1600, int height = 900);
    ~KelvoTest_RecordingPaintDevice() override;

    QPaintEngine* paintEngine() const override;

    QStringList log() const;
    // The log entries that start with `kind` ("line", "rect", ...).
    QStringList entries(const QString& kind) const;
    void clear();
    void recordState(bool on);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int m_width;
    int m_height;
    QScopedPointer<KelvoTest_RecordingPaintEngine> m_engine;
};
