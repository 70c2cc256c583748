#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Single-precision ratios, widened as they are drawn and hit.
const float kRatios[] = {0.333f, 0.382f, 0.5f, 0.618f, 0.667f};

} // namespace

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("黄金分割弧");
    m_attributes.type = 2;
    KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::nextSerial();
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::serialCount() const
{
    return sCounter;
}

double KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::partsDistance(const QPoint& p) const
{
    const double length = distance(node1()->attributes()->point, node2()->attributes()->point);
    const double d = distance(p, node1()->attributes()->point);
    double best = std::numeric_limits<double>::infinity();
    for (float ratio : kRatios)
        best = qMin(best, std::fabs(length * double(ratio) - d));
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::hitTest(const QPoint& p, double* distance)
{
    return hitSegmentFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsFibonacciArcs::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    KelvoAnalystLua_AnalysisAlgorithmsLine::draw(painter);
    const QPoint centre = node1()->attributes()->point;
    const double length = distance(centre, node2()->attributes()->point);
    painter->save();
    painter->setPen(m_attributes.pen);
    for (float ratio : kRatios) {
        int radius = 0;
        toPixel(length * double(ratio), &radius);
        painter->drawEllipse(QRect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
        painter->drawText(QPoint(centre.x(), centre.y() - radius), QString("%1").arg(double(ratio), 0, 'f', 3));
    }
    painter->restore();
}
