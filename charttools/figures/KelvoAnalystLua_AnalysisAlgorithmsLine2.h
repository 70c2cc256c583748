#pragma once

#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

// The straight line: a segment drawn on to the chart area's edges at both
// ends; it is hit only between its nodes and numbered with the segments.
class KelvoAnalystLua_AnalysisAlgorithmsLine2 : public KelvoAnalystLua_AnalysisAlgorithmsLine
{
public:
    explicit KelvoAnalystLua_AnalysisAlgorithmsLine2(const QPoint& at);

    KelvoAnalystLua_AnalysisAlgorithmsInterface* clone(const QPoint& at) const override;
};
