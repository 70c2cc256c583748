#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

// Fibonacci circles: circles around node1 at fixed ratios of the
// segment's length, each labelled with its ratio.
class KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    double partsDistance(const QPoint& p) const;
    static int sCounter;
};
