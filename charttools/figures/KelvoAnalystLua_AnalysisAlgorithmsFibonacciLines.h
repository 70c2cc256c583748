#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

// Fibonacci retracement levels: horizontal lines across the chart area
// between node2's height (0) and node1's (1), each labelled.
class KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    double partsDistance(const QPoint& p) const;
    static int sCounter;
};
