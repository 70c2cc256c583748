#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

#include <QList>

// A golden spiral around node1: quarter arcs, each continuing the one
// before with its radius grown by the golden ratio, out past the chart
// area. node2 follows the drag that places it.
class KelvoAnalystLua_AnalysisAlgorithmsHilexs : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsHilexs(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

    struct Arc
    {
        QPoint centre;
        double radius;
        double startAngle;
    };
    const QList<Arc>& arcs() const { return m_arcs; }

private:
    double partsDistance(const QPoint& p) const;
    // The arcs of the last drawing, which hit tests read.
    QList<Arc> m_arcs;
    static int sCounter;
};
