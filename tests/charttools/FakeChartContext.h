#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsContext.h"

// A chart of 10 seconds per pixel whose price is 100 at y 0 and falls by
// 0.5 a pixel, over a 200 x 100 area; every call to the conversions is
// counted.
class FakeChartContext : public KelvoAnalystLua_AnalysisAlgorithmsContext
{
public:
    QRect area() const override { return m_area; }
    double space() const override { return m_space; }
    double priceAtY0() const override { return 100.0; }
    double pricePerPix() const override { return m_pricePerPix; }
    bool timeFromX(int x, int* time) override
    {
        ++timeCalls;
        if (!converts)
            return false;
        *time = x * 10;
        return true;
    }
    bool xFromTime(int time, int* x) override
    {
        ++xCalls;
        if (!converts)
            return false;
        *x = time / 10;
        return true;
    }

    QRect m_area = QRect(0, 0, 200, 100);
    double m_space = 8.0;
    double m_pricePerPix = 0.5;
    bool converts = true;
    int timeCalls = 0;
    int xCalls = 0;
};
