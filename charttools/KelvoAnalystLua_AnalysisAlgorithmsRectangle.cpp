/*
 * Draws and hit-tests a box figure whose opposite corners are the two nodes inherited from the
 * line figure. Fill and outline are both painted in difference mode, so the figure stays visible
 * over the chart below.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsRectangle.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>

int KelvoAnalystLua_AnalysisAlgorithmsRectangle::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsRectangle::KelvoAnalystLua_AnalysisAlgorithmsRectangle(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("商品箱");
    // The rectangle tool's place in the palette's button list, counted from 0.
    m_attributes.type = 9;
    KelvoAnalystLua_AnalysisAlgorithmsRectangle::nextSerial();
    m_attributes.brush.setColor(Qt::blue);
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsRectangle::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsRectangle(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsRectangle::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsRectangle::serialCount() const
{
    return sCounter;
}

bool KelvoAnalystLua_AnalysisAlgorithmsRectangle::hitTest(const QPoint& p, double* distance)
{
    return hitBox(p, distance);
}

void KelvoAnalystLua_AnalysisAlgorithmsRectangle::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    drawNodes(painter);
    const QPoint a = node1()->attributes()->point;
    const QPoint b = node2()->attributes()->point;
    // save and restore keep the pen, brush and difference mode from reaching whatever is drawn
    // next.
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setBrush(m_attributes.brush);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    // Built from a width, not from two corner points: nodes at x 10 and 30 give width 20, and a
    // one-pixel outline then runs along x 10 and x 30, through both nodes.
    painter->drawRect(QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y()));
    painter->restore();
}
