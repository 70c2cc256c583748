#include "KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

const double kPi = 3.141592653589793;

using Base = KelvoAnalystLua_AnalysisAlgorithmsBase;

// The line of screen slope `slope` through `through`, from the area's top
// to its bottom + 1; a level line runs from its left to its right + 1.
QLine acrossArea(const QRect& area, double slope, const QPoint& through)
{
    if (slope == 0.0)
        return QLine(area.left(), through.y(), area.right() + 1, through.y());
    const double offset = through.y() - slope * through.x();
    QLine line(0, area.top(), 0, area.bottom() + 1);
    int x = 0;
    if (Base::toPixel((area.top() - offset) / slope, &x))
        line.setP1(QPoint(x, area.top()));
    if (Base::toPixel((area.bottom() + 1 - offset) / slope, &x))
        line.setP2(QPoint(x, area.bottom() + 1));
    return line;
}

QPoint along(const QPoint& from, double length, double theta)
{
    QPoint to = from;
    Base::toPixel(from.x() + length * std::cos(theta), &to.rx());
    Base::toPixel(from.y() + length * std::sin(theta), &to.ry());
    return to;
}

} // namespace

int KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines(
    const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsBase(tAnalysisAlgorithmAttributes())
    , m_nodes{new KelvoAnalystLua_Node(at), new KelvoAnalystLua_Node(at), new KelvoAnalystLua_Node(at)}
{
    m_attributes.typeName = QStringLiteral("等距平行线");
    m_attributes.type = 11;
    KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::nextSerial();
    m_attributes.selected = true;
    m_attributes.brush.setColor(Qt::blue);
    node1()->attributes()->active = true;
    node2()->attributes()->active = false;
    node3()->attributes()->active = false;
}

KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::~KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines()
{
    for (KelvoAnalystLua_Node* node : m_nodes)
        delete node;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::clone(
    const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines(at));
}

bool KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::hitTest(const QPoint& p, double* distance)
{
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->attributes()->active = false;
    // node2, node3, node1: a node within reach moves alone.
    for (KelvoAnalystLua_Node* node : {node2(), node3(), node1()}) {
        double d = 0.0;
        node->hitTest(p, &d);
        if (d - 5.0 < 0.0001) {
            *distance = node == node2() ? 0.0 : d;
            node->attributes()->active = true;
            return true;
        }
    }
    double best = std::numeric_limits<double>::infinity();
    for (const QLine& line : m_lines)
        best = qMin(best, distanceToSegment(line.p1(), line.p2(), p));
    *distance = best;
    if (best < 5.0) {
        for (KelvoAnalystLua_Node* node : m_nodes)
            node->attributes()->active = true;
    }
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::screenToData()
{
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->screenToData();
}

void KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::dataToScreen()
{
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->dataToScreen();
}

void KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::moveBy(const QPoint& delta)
{
    if (!m_attributes.selected)
        return;
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->moveBy(delta);
}

void KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->draw(painter);
    if (KelvoAnalystLua_Node::nodesCoincide(node1(), node2()))
        return;
    const QPoint p1 = node1()->attributes()->point;
    const QPoint p2 = node2()->attributes()->point;
    const QPoint p3 = node3()->attributes()->point;
    const QRect area = areaRect();
    QPoint mainA;
    QPoint mainB;
    borderPoints(p1, p2, &mainA, &mainB);
    double angle = 0.0;
    angleOf(p1, p2, &angle);
    const double slope = -std::tan(angle * kPi / 180.0);
    // Measured exactly: whole-pixel distances over a line as long as the
    // area would put the mirror several pixels off.
    const double dx = double(mainB.x()) - mainA.x();
    const double dy = double(mainB.y()) - mainA.y();
    const double length = std::hypot(dx, dy);
    const double width =
        length > 0.0 ? std::fabs(dx * (p3.y() - mainA.y()) - dy * (p3.x() - mainA.x())) / length : 0.0;

    // Of the two directions across the main line, the one toward it.
    const double theta1 = (90.0 - angle) * kPi / 180.0;
    const double theta2 = (180.0 + 90.0 - angle) * kPi / 180.0;
    const auto offset = [&](const QPoint& k) {
        return std::trunc(k.y() - slope * k.x() - (p1.y() - slope * p1.x()));
    };
    const double o1 = offset(along(p3, width, theta1));
    const double o2 = offset(along(p3, width, theta2));
    const QPoint mirror = along(p3, 2.0 * width, std::fabs(o1) < std::fabs(o2) ? theta1 : theta2);

    m_lines[0] = acrossArea(area, slope, p3);
    m_lines[1] = acrossArea(area, slope, mirror);
    m_lines[2] = QLine(mainA, mainB);
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    for (const QLine& line : m_lines)
        painter->drawLine(line);
    painter->restore();
}

void KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::toggleSelected()
{
    if (KelvoAnalystLua_Node::nodesCoincide(node1(), node2())) {
        m_attributes.selected = true;
        return;
    }
    m_attributes.selected = !m_attributes.selected;
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->attributes()->visible = m_attributes.selected;
}

void KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::setPool(KelvoAnalystLua_AnalysisAlgorithmsContext* pool)
{
    KelvoAnalystLua_AnalysisAlgorithmsBase::setPool(pool);
    if (!pool)
        return;
    for (KelvoAnalystLua_Node* node : m_nodes)
        node->setPool(pool);
}

int KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsEquidistantChannelLines::serialCount() const
{
    return sCounter;
}
