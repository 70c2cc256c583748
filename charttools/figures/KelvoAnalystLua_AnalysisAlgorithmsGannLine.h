#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

#include <QList>

// A Gann fan: the ray from node1 through node2 and eight rays from node1
// at multiples of the segment's width and height.
class KelvoAnalystLua_AnalysisAlgorithmsGannLine : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsGannLine(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    double partsDistance(const QPoint& p) const;
    QList<int> m_factors;
    static int sCounter;
};
