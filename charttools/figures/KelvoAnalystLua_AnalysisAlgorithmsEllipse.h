#pragma once

#include "AnalysisAlgorithmRaster.h"
#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

#include <QSize>
#include <QVector>

// An ellipse inscribed in the box the two nodes span, filled without an
// outline, inverting what lies under it; hit over its whole box.
class KelvoAnalystLua_AnalysisAlgorithmsEllipse : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsEllipse(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    static int sCounter;
    // The rows of the last filled size, kept while the size stays: a
    // chart repaints its figures far more often than they change.
    QSize m_spansSize;
    bool m_spansKnown = false;
    QVector<AnalysisAlgorithmRaster::Span> m_spans;
};
