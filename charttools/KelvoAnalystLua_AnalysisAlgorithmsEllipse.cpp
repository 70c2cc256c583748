/*
 * Draws and hit-tests an ellipse figure on top of the line figure, which supplies its two nodes.
 * The nodes' points are opposite corners of the ellipse's box, read afresh at each draw, so moving
 * a node reshapes the figure.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsEllipse.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>
#include <QPainterPath>

int KelvoAnalystLua_AnalysisAlgorithmsEllipse::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsEllipse::KelvoAnalystLua_AnalysisAlgorithmsEllipse(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("椭圆分析");
    // The ellipse tool's place in the palette's button list, counted from 0.
    m_attributes.type = 10;
    KelvoAnalystLua_AnalysisAlgorithmsEllipse::nextSerial();
    m_attributes.brush.setColor(Qt::blue);
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsEllipse::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsEllipse(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsEllipse::nextSerial()
{
    // The counter is static to this class, so ellipses are numbered apart from the other figures.
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsEllipse::serialCount() const
{
    return sCounter;
}

bool KelvoAnalystLua_AnalysisAlgorithmsEllipse::hitTest(const QPoint& p, double* distance)
{
    return hitBox(p, distance);
}

void KelvoAnalystLua_AnalysisAlgorithmsEllipse::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    // Drawn before the composition mode changes, so the nodes are not inverted themselves, though
    // the fill may invert parts of them.
    drawNodes(painter);
    const QPoint a = node1()->attributes()->point;
    const QPoint b = node2()->attributes()->point;
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    QPainterPath path;
    // The sizes may be negative: corners (10,20) and (4,50) give width -6 and height 30, the same
    // box reached from its right side.
    path.addEllipse(QRectF(a.x(), a.y(), double(b.x()) - a.x(), double(b.y()) - a.y()));
    painter->fillPath(path, m_attributes.brush);
    painter->restore();
}
