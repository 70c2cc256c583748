#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

// Equal-interval cycles: vertical lines across the chart area every
// segment width, in phase with node1.
class KelvoAnalystLua_AnalysisAlgorithmsCycleLines : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsCycleLines(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    double partsDistance(const QPoint& p) const;
    static int sCounter;
};
