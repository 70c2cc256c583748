#include "KelvoAnalystLua_AnalysisAlgorithmsHilexs.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

const double kPi = 3.141592653589793;
// Far more arcs than any chart area needs; a bound for the unusual.
const int kMaxArcs = 64;

} // namespace

int KelvoAnalystLua_AnalysisAlgorithmsHilexs::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsHilexs::KelvoAnalystLua_AnalysisAlgorithmsHilexs(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("黄金螺线");
    m_attributes.type = 6;
    KelvoAnalystLua_AnalysisAlgorithmsHilexs::nextSerial();
    // The centre stays where it was pressed; node2 spans the first arc.
    node1()->attributes()->active = false;
    node2()->attributes()->active = true;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsHilexs::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsHilexs(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsHilexs::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsHilexs::serialCount() const
{
    return sCounter;
}

double KelvoAnalystLua_AnalysisAlgorithmsHilexs::partsDistance(const QPoint& p) const
{
    double best = std::numeric_limits<double>::infinity();
    for (const Arc& arc : m_arcs) {
        double angle = 0.0;
        angleOf(arc.centre, p, &angle);
        if (arc.startAngle <= angle && angle < arc.startAngle + 90.0)
            best = qMin(best, std::fabs(std::trunc(arc.radius - distance(p, arc.centre))));
    }
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsHilexs::hitTest(const QPoint& p, double* distance)
{
    return hitNodesFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsHilexs::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    drawNodes(painter);
    if (KelvoAnalystLua_Node::nodesCoincide(node1(), node2()))
        return;
    const QRect area = areaRect();
    double reach = 0.0;
    for (const QPoint& corner : {QPoint(area.left(), area.top()), QPoint(area.left(), area.bottom() + 1),
                                 QPoint(area.right() + 1, area.bottom() + 1), QPoint(area.right() + 1, area.top())})
        reach = qMax(reach, distance(node1()->attributes()->point, corner));
    m_arcs.clear();
    QPoint centre = node1()->attributes()->point;
    QPoint from = node2()->attributes()->point;
    painter->save();
    painter->setPen(m_attributes.pen);
    for (int n = 0; n < kMaxArcs; ++n) {
        const double radius = distance(centre, from);
        double angle = 0.0;
        angleOf(centre, from, &angle);
        m_arcs.append({centre, radius, angle});
        const int r = int(radius);
        painter->drawArc(QRect(centre.x() - r, centre.y() - r, 2 * r, 2 * r), int(std::trunc(16.0 * angle)), 1440);
        if (radius > reach || radius < 1.0)
            break;
        const double theta = (90.0 - angle) * kPi / 180.0;
        const double grown = radius * 1.2360679774997898 * 0.5;
        QPoint next = centre;
        QPoint end = centre;
        toPixel(centre.x() - radius * std::cos(theta), &end.rx());
        toPixel(centre.y() - radius * std::sin(theta), &end.ry());
        toPixel(centre.x() + grown * std::cos(theta), &next.rx());
        toPixel(centre.y() + grown * std::sin(theta), &next.ry());
        centre = next;
        from = end;
    }
    painter->restore();
}
