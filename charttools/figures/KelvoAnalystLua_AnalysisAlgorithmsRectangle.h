#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

// A box spanned by the two nodes, filled, drawn inverting what lies
// under it.
class KelvoAnalystLua_AnalysisAlgorithmsRectangle : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsRectangle(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
    bool hitTest(const QPoint& p, double* distance) override;
    void draw(QPainter* painter) override;
    int nextSerial() override;
    int serialCount() const override;

private:
    static int sCounter;
};
