#pragma once

#include <QRect>

// What a drawn figure needs of its chart: the chart area, the bar step, the
// price scale and the script's conversions between x and chart time. The
// pool implements it; figures never reach the pool any other way.
class KelvoAnalystLua_AnalysisAlgorithmsContext
{
public:
    virtual QRect area() const = 0;
    // Pixels per bar, as the chart script last set it.
    virtual double space() const = 0;
    virtual double priceAtY0() const = 0;
    // The price falls by this much for each pixel downwards.
    virtual double pricePerPix() const = 0;
    // False when the chart script cannot convert; `time` / `x` are then
    // left as they were.
    virtual bool timeFromX(int x, int* time) = 0;
    virtual bool xFromTime(int time, int* x) = 0;

protected:
    ~KelvoAnalystLua_AnalysisAlgorithmsContext() = default;
};
