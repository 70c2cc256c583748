#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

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
};
