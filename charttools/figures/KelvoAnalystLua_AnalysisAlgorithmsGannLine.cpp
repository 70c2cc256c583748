#include "KelvoAnalystLua_AnalysisAlgorithmsGannLine.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>
#include <QVector>

#include <limits>

int KelvoAnalystLua_AnalysisAlgorithmsGannLine::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsGannLine::KelvoAnalystLua_AnalysisAlgorithmsGannLine(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("甘氏（江恩）线");
    m_attributes.type = 4;
    KelvoAnalystLua_AnalysisAlgorithmsGannLine::nextSerial();
    m_attributes.extendEnd = true;
    m_factors = {2, 3, 4, 8};
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsGannLine::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsGannLine(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsGannLine::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsGannLine::serialCount() const
{
    return sCounter;
}

// The fan's eight rays: node1 to the area's border through points at
// multiples of the segment's width, then of its height.
static QVector<QLine> fanRays(const KelvoAnalystLua_AnalysisAlgorithmsBase* figure, const QPoint& a, const QPoint& b,
                              const QList<int>& factors)
{
    QVector<QLine> rays;
    const qint64 dx = qint64(b.x()) - a.x();
    const qint64 dy = qint64(b.y()) - a.y();
    for (int pass = 0; pass < 2; ++pass) {
        for (int factor : factors) {
            QPoint aim = pass == 0 ? QPoint(0, b.y()) : QPoint(b.x(), 0);
            if (pass == 0)
                KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(double(a.x() + factor * dx), &aim.rx());
            else
                KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(double(a.y() + factor * dy), &aim.ry());
            QPoint outA;
            QPoint outB;
            figure->borderPoints(a, aim, &outA, &outB);
            rays << QLine(a, outB);
        }
    }
    return rays;
}

double KelvoAnalystLua_AnalysisAlgorithmsGannLine::partsDistance(const QPoint& p) const
{
    double best = std::numeric_limits<double>::infinity();
    for (const QLine& ray : fanRays(this, node1()->attributes()->point, node2()->attributes()->point, m_factors))
        best = qMin(best, distanceToSegment(ray.p1(), ray.p2(), p));
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsGannLine::hitTest(const QPoint& p, double* distance)
{
    return hitSegmentFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsGannLine::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    KelvoAnalystLua_AnalysisAlgorithmsLine::draw(painter);
    painter->save();
    painter->setPen(m_attributes.pen);
    for (const QLine& ray : fanRays(this, node1()->attributes()->point, node2()->attributes()->point, m_factors))
        painter->drawLine(ray);
    painter->restore();
}
