/*
 * Turns script series into pixels: each price becomes a row through a Scale and is then cut to a
 * whole pixel. Painters check the scale before dividing by it, read no further than their shortest
 * vector and skip non-finite elements one at a time. A series is painted in two parts, the older
 * elements by one call and the newest by another, so a whole picture takes both. drawKLine passes
 * its curve modes on to drawCurve, while drawVLine works out its own scale from the values.
 */
#include "ChartPainter.h"

#include "KelvoAnalystLua_Vector.h"
#include "LuaStack.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ChartPainter {

namespace {

// Changes and scales no larger than this count as zero, so rounding noise neither colours a candle
// nor serves as a divisor.
const double kEpsilon = 1e-12;

using LuaStack::truncated;

// A negative ppp passes and turns the chart upside down; only a near-zero one is refused, because
// rowOf divides by it.
bool isUsableScale(Scale scale)
{
    return std::isfinite(scale.y0) && std::isfinite(scale.ppp) && std::fabs(scale.ppp) > kEpsilon;
}

// With y0 20 and ppp 0.5, the value 15 lands on row 10. While ppp is positive, higher prices get
// smaller rows, nearer the top.
double rowOf(double value, Scale scale)
{
    return (scale.y0 - value) / scale.ppp;
}

QPen chartPen(const QColor& color, int width)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QColor colorOfChange(double change, const QColor& up, const QColor& down)
{
    if (std::fabs(change) <= kEpsilon)
        return Qt::gray;
    return change < 0 ? down : up;
}

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void line(QPainter& painter, int x1, int y1, int x2, int y2)
{
    painter.drawLine(QLine(x1, y1, x2, y2));
}

void drawCandle(QPainter& painter, int i, const KLine& bars, Scale scale, int mode, const QColor& up,
                const QColor& down, int v, int penWidth)
{
    const double X = bars.x->value(i);
    const double O = bars.open->value(i);
    const double C = bars.close->value(i);
    const double rowH = rowOf(bars.high->value(i), scale);
    const double rowL = rowOf(bars.low->value(i), scale);
    const double rowO = rowOf(O, scale);
    const double rowC = rowOf(C, scale);
    // The rows are tested along with the prices, since a division by a small ppp can overflow even
    // when the price is finite.
    if (!allFinite({X, O, C, rowH, rowL, rowO, rowC}))
        return;
    const QColor color = colorOfChange(C - O, up, down);
    painter.setPen(chartPen(color, penWidth));
    const int yH = truncated(rowH);
    const int yL = truncated(rowL);
    const int yO = truncated(rowO);
    const int yC = truncated(rowC);
    const int x = truncated(X);
    // No room for a body, so both candles and bars shrink to the high-low stroke.
    if (v <= 0) {
        line(painter, x, yH, x, yL);
        return;
    }
    const int xl = truncated(X - v);
    const int xr = truncated(X + v);
    if (mode == 1) {
        line(painter, x, yH, x, yL);
        line(painter, xl, yO, x, yO);
        line(painter, x, yC, xr, yC);
        return;
    }
    // Rows are compared, not prices: an open and close that differ by less than a pixel still make
    // a flat cross, in the colour of their change.
    if (yO == yC) {
        line(painter, xl, yO, xr, yO);
        line(painter, x, yH, x, yL);
    } else if (C - O < 0) {
        painter.fillRect(QRect(QPoint(xl, yC), QPoint(truncated(double(xl) + 2.0 * v), truncated(yO - 2.0))), color);
        line(painter, x, yH, x, yO);
        line(painter, x, yC, x, yL);
    } else {
        // drawRects outlines one pixel past a QRect's right and bottom. With x 10 and v 3 the
        // rectangle spans columns 7 to 12, so its right edge is drawn at 13, which is xr; likewise
        // the -1 on the close row puts that edge on yC.
        const QRect body(QPoint(xl, yO), QPoint(truncated(double(xl) + 2.0 * v - 1.0), truncated(yC - 1.0)));
        painter.drawRects(&body, 1);
        // The wicks stop at the body's edges, so no line crosses its inside.
        line(painter, x, yH, x, yC);
        line(painter, x, yO, x, yL);
    }
}

int shortest(std::initializer_list<const KelvoAnalystLua_Vector*> vectors)
{
    int count = INT_MAX;
    for (const KelvoAnalystLua_Vector* vector : vectors)
        count = std::min(count, vector->count());
    return count;
}

} // namespace

// Five elements give 0 to 3 without lastOnly and just 4 with it; a single element is therefore
// drawn by the lastOnly call alone.
Range rangeOf(int count, bool lastOnly)
{
    if (count <= 0)
        return {0, 0};
    return lastOnly ? Range{count - 1, count} : Range{0, count - 1};
}

void drawKLine(QPainter& painter, const KLine& bars, Scale scale, int mode, QColor up, QColor down, int halfWidth,
               int penWidth, bool lastOnly)
{
    // halfWidth has no lower limit here, because drawCandle treats zero and below as a plain
    // stroke.
    if (!isUsableScale(scale) || halfWidth > kMaxWidth || penWidth < 0 || penWidth > kMaxWidth)
        return;
    // Curve mode draws segments, so a single bar shows nothing here, whichever part is asked for.
    if (mode >= 2) {
        painter.setPen(QColor(Qt::white));
        drawCurve(painter, *bars.x, *bars.close, scale, false, lastOnly);
        return;
    }
    const Range range = rangeOf(shortest({bars.x, bars.open, bars.close, bars.high, bars.low}), lastOnly);
    for (int i = range.first; i < range.end; ++i)
        drawCandle(painter, i, bars, scale, mode, up, down, halfWidth, penWidth);
}

void drawPillar(QPainter& painter, const KelvoAnalystLua_Vector& x, const KelvoAnalystLua_Vector& values,
                const KelvoAnalystLua_Vector& directions, Scale scale, int halfWidth, QColor up, QColor down,
                int baseRow, bool lastOnly)
{
    // isUsableScale would also refuse a near-zero ppp, which has a drawing of its own below.
    if (!std::isfinite(scale.y0) || !std::isfinite(scale.ppp) || halfWidth > kMaxWidth)
        return;
    const Range range = rangeOf(shortest({&x, &values, &directions}), lastOnly);
    const int v = halfWidth;
    // A flat scale gives no heights, so each element becomes a grey dash on the base row, whatever
    // its value or direction.
    if (std::fabs(scale.ppp) <= kEpsilon) {
        painter.setPen(QColor(Qt::gray));
        for (int i = range.first; i < range.end; ++i) {
            const double X = x.value(i);
            if (!std::isfinite(X))
                continue;
            if (v <= 0)
                painter.drawPoint(truncated(X), baseRow);
            else
                line(painter, truncated(X - v), baseRow, truncated(X + v), baseRow);
        }
        return;
    }
    for (int i = range.first; i < range.end; ++i) {
        const double X = x.value(i);
        const double D = directions.value(i);
        const double row = rowOf(values.value(i), scale);
        if (!allFinite({X, D, row}))
            continue;
        // The direction sets colour and fill; the value sets only the height.
        const QColor color = colorOfChange(D, up, down);
        painter.setPen(chartPen(color, 1));
        const int f = truncated(X);
        const int g = truncated(row);
        const int left = truncated(double(f) - v);
        if (v <= 0) {
            line(painter, f, g, f, baseRow);
        } else if (D > 0) {
            painter.fillRect(QRect(QPoint(left, g), QPoint(truncated(double(f) + v), truncated(baseRow + 1.0))), color);
        } else {
            // The outline again reaches one pixel further: f 50, v 3, g 80 and baseRow 100 put its
            // edges on columns 47 and 53 and rows 80 and 100.
            const QRect body(QPoint(left, g), QPoint(truncated(double(f) + v - 1.0), truncated(baseRow - 1.0)));
            painter.drawRects(&body, 1);
        }
    }
}

void drawVLine(QPainter& painter, const KelvoAnalystLua_Vector& x, const KelvoAnalystLua_Vector& values, int top,
               int bottom, QColor up, QColor down, bool lastOnly)
{
    if (bottom == top)
        return;
    // The limits come from every value, even when only the newest is drawn, so both parts share
    // one scale. A NaN fails both comparisons and leaves them alone.
    double largest = -9999999999.0;
    double smallest = 9999999999.0;
    for (int i = 0; i < values.count(); ++i) {
        const double value = values.value(i);
        if (value >= largest)
            largest = value;
        if (value < smallest)
            smallest = value;
    }
    // Values from -1 to 4 between rows 10 and 60 give ppp 0.1 and y0 5: 4 lands on row 10, -1 on
    // row 60 and zero on row 50. Equal values give ppp 0 and draw nothing.
    const double ppp = (largest - smallest) / (double(bottom) - double(top));
    const Scale scale{largest + ppp * top, ppp};
    if (!isUsableScale(scale))
        return;
    // This is rowOf for the value 0. It falls outside top and bottom when all values have the same
    // sign.
    const int zero = truncated(scale.y0 / ppp);
    const Range range = rangeOf(shortest({&x, &values}), lastOnly);
    painter.save();
    for (int i = range.first; i < range.end; ++i) {
        if (!values.isSet(i))
            continue;
        const double X = x.value(i);
        const double V = values.value(i);
        const double row = rowOf(V, scale);
        if (!allFinite({X, row}))
            continue;
        painter.setPen(V > 0 ? up : down);
        line(painter, truncated(X), truncated(row), truncated(X), zero);
    }
    painter.restore();
}

// Strokes use the pen the painter already has, so the caller sets it first.
void drawCurve(QPainter& painter, const KelvoAnalystLua_Vector& x, const KelvoAnalystLua_Vector& values, Scale scale,
               bool step, bool newestOnly)
{
    if (!isUsableScale(scale))
        return;
    const int count = shortest({&x, &values});
    // i is a segment's right end. Of five points, the older part draws the segments ending at 1, 2
    // and 3, the newest part the one ending at 4.
    const int first = newestOnly ? count - 1 : 1;
    const int end = newestOnly ? count : count - 1;
    for (int i = std::max(first, 1); i < end; ++i) {
        // One unset point drops the segments on both its sides, leaving a gap instead of a bridge.
        if (!x.isSet(i - 1) || !x.isSet(i) || !values.isSet(i - 1) || !values.isSet(i))
            continue;
        const double xa = x.value(i - 1);
        const double xb = x.value(i);
        const double ya = rowOf(values.value(i - 1), scale);
        const double yb = rowOf(values.value(i), scale);
        if (!allFinite({xa, xb, ya, yb}))
            continue;
        // A step from column 10 to 20 runs level to 17 and then slants to the new row; points
        // three pixels apart or closer are joined directly.
        if (step && xb - xa > 3.0) {
            const int corner = truncated(xb - 3.0);
            line(painter, truncated(xa), truncated(ya), corner, truncated(ya));
            line(painter, corner, truncated(ya), truncated(xb), truncated(yb));
        } else {
            line(painter, truncated(xa), truncated(ya), truncated(xb), truncated(yb));
        }
    }
}

} // namespace ChartPainter
