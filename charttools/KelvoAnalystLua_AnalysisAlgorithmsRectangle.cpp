#include "KelvoAnalystLua_AnalysisAlgorithmsRectangle.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <cmath>
#include <limits>

int KelvoAnalystLua_AnalysisAlgorithmsRectangle::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsRectangle::KelvoAnalystLua_AnalysisAlgorithmsRectangle(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("商品箱");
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
    tAnalysisAlgorithmAttributes* a1 = node1()->attributes();
    tAnalysisAlgorithmAttributes* a2 = node2()->attributes();
    a1->active = false;
    a2->active = false;
    double d = 0.0;
    node2()->hitTest(p, &d);
    if (d - 5.0 < 0.0001) {
        *distance = 0.0;
        a2->active = true;
        return true;
    }
    if (!KelvoAnalystLua_Node::nodesCoincide(node1(), node2())) {
        node1()->hitTest(p, &d);
        if (d - 5.0 < 0.0001) {
            *distance = d;
            a1->active = true;
            return true;
        }
    }
    const QRect box = QRect(a1->point, a2->point).normalized();
    *distance = d;
    if (p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom()) {
        *distance = 0.0;
        a1->active = true;
        a2->active = true;
    }
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsRectangle::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    drawNodes(painter);
    const QPoint a = node1()->attributes()->point;
    const QPoint b = node2()->attributes()->point;
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setBrush(m_attributes.brush);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->drawRect(QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y()));
    painter->restore();
}
