#pragma once

#include <QColor>

class KelvoAnalystLua_Vector;
class QPainter;

// Whole series drawn from script vectors: K-line bars, pillars, signed
// vertical lines and curves. Prices map to rows as y(v) = (y0 - v) / ppp,
// truncated toward zero. Every painter reads only the elements that all of
// its vectors have; non-finite scales and values draw nothing.
namespace ChartPainter {

// Pen and half widths beyond this are refused: nothing is drawn.
constexpr int kMaxWidth = 16384;

// Which elements a painter draws: all but the newest, or the newest only.
struct Range
{
    int first;
    int end;
};
Range rangeOf(int count, bool lastOnly);

struct Scale
{
    double y0;
    double ppp;
};

struct KLine
{
    const KelvoAnalystLua_Vector* x;
    const KelvoAnalystLua_Vector* open;
    const KelvoAnalystLua_Vector* close;
    const KelvoAnalystLua_Vector* high;
    const KelvoAnalystLua_Vector* low;
};

// Modes below 2 draw candles (1: bars); 2 and above the close curve in white.
void drawKLine(QPainter& painter, const KLine& bars, Scale scale, int mode, QColor up, QColor down, int halfWidth,
               int penWidth, bool lastOnly);

void drawPillar(QPainter& painter, const KelvoAnalystLua_Vector& x, const KelvoAnalystLua_Vector& values,
                const KelvoAnalystLua_Vector& directions, Scale scale, int halfWidth, QColor up, QColor down,
                int baseRow, bool lastOnly);

// Values scaled so the largest lands on `top` and the smallest on `bottom`.
void drawVLine(QPainter& painter, const KelvoAnalystLua_Vector& x, const KelvoAnalystLua_Vector& values, int top,
               int bottom, QColor up, QColor down, bool lastOnly);

// The newest segment only, or every segment but the newest.
void drawCurve(QPainter& painter, const KelvoAnalystLua_Vector& x, const KelvoAnalystLua_Vector& values, Scale scale,
               bool step, bool newestOnly);

} // namespace ChartPainter
