/*
 * Sets up a segment whose record asks for extension past both nodes; hit testing, dragging,
 * drawing and serial numbers are all inherited from the segment class.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsLine2.h"

KelvoAnalystLua_AnalysisAlgorithmsLine2::KelvoAnalystLua_AnalysisAlgorithmsLine2(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("直线");
    m_attributes.type = 1;
    m_attributes.extendStart = true;
    m_attributes.extendEnd = true;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsLine2::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsLine2(at));
}
