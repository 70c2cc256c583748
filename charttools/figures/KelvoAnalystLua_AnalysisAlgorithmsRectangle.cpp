/*
 * Draws the box between the two nodes in difference mode, with a serial counter of its own. Hit
 * testing goes to the base class's hitBox, and dragging is inherited from the segment.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsRectangle.h"

#include "AnalysisAlgorithmRaster.h"
#include "KelvoAnalystLua_Node.h"

#include <QPainter>

int KelvoAnalystLua_AnalysisAlgorithmsRectangle::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsRectangle::KelvoAnalystLua_AnalysisAlgorithmsRectangle(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("商品箱");
    m_attributes.type = 9;
    // Takes a number from this class's own counter, so boxes are counted apart from the segments.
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
    // The size is a plain difference and can be negative: nodes at (10, 10) and (4, 30) give width
    // -6 and height 20.
    const QRect box(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    // The fill over a large box is the costly part: written directly where
    // the raster allows, QPainter then adds only the outline. A flat box's
    // outline comes out otherwise without the brush, so QPainter keeps it.
    const AnalysisAlgorithmRaster raster(painter);
    const bool filled = box.width() != 0 && box.height() != 0 && m_attributes.brush.style() == Qt::SolidPattern
                        && raster.differenceRect(box, m_attributes.brush.color());
    // After the raster's fill a brush would apply the difference twice: a channel at 0 under a
    // colour value of 255 becomes 255, then 0 again.
    painter->setBrush(filled ? QBrush(Qt::NoBrush) : m_attributes.brush);
    painter->drawRect(box);
    painter->restore();
}
