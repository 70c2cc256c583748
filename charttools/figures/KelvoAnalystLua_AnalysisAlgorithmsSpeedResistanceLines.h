#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

#include <QList>

// Speed-resistance lines: the box the segment spans, divided in four
// across and down, with a ray from node1 through each division.
class KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    double partsDistance(const QPoint& p) const;
    QList<int> m_divisions;
    static int sCounter;
};
