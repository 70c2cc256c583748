/*
 * Draws and hit-tests a box spanned by two nodes, with rays and division lines inside it.
 * divisionLines builds that geometry for both draw and partsDistance, so what the mouse can hit is
 * what is painted. It works from the nodes' current points on each call and caches nothing, so a
 * moved node needs no update here.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>
#include <QVector>

#include <limits>

int KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("阻速线");
    m_attributes.type = 5;
    // Named in full because a constructor runs its own class's version anyway; the number comes
    // from this class's own counter.
    KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::nextSerial();
    m_attributes.extendEnd = true;
    // The length sets how many strips there are, and the last entry is never read, since that
    // division is the far side itself.
    m_divisions = {1, 2, 3, 4};
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::serialCount() const
{
    return sCounter;
}

// The rays through the divisions of the box's far sides and the division
// lines, in drawing order: ray, then its division line.
static QVector<QLine> divisionLines(const KelvoAnalystLua_AnalysisAlgorithmsBase* figure, const QPoint& a,
                                    const QPoint& b, const QList<int>& divisions)
{
    QVector<QLine> lines;
    const int n = divisions.size();
    if (n == 0)
        return lines;
    // Subtracting in 64 bits keeps far-apart nodes from overflowing. The division drops the
    // remainder: from x 10 to 113 the step is 25, the marks fall at 35, 60 and 85, and the last
    // strip is 28 wide.
    const int stepX = int((qint64(b.x()) - a.x()) / n);
    const int stepY = int((qint64(b.y()) - a.y()) / n);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < n - 1; ++i) {
            // 64 bits again, so the product and sum below cannot overflow before toPixel takes
            // them.
            const qint64 k = divisions.at(i);
            QPoint mark = pass == 0 ? QPoint(0, b.y()) : QPoint(b.x(), 0);
            if (pass == 0)
                KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(double(a.x() + k * stepX), &mark.rx());
            else
                KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(double(a.y() + k * stepY), &mark.ry());
            QPoint outA;
            QPoint outB;
            figure->borderPoints(a, mark, &outA, &outB);
            lines << QLine(a, outB);
            // Marks of the first pass lie on node2's y and drop a vertical line back to node1's y;
            // those of the second lie on node2's x and run back horizontally.
            lines << (pass == 0 ? QLine(mark, QPoint(mark.x(), a.y())) : QLine(mark, QPoint(a.x(), mark.y())));
        }
    }
    return lines;
}

double KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::partsDistance(const QPoint& p) const
{
    // Stays infinite when there are no lines, so it never beats a real distance.
    double best = std::numeric_limits<double>::infinity();
    for (const QLine& line :
         divisionLines(this, node1()->attributes()->point, node2()->attributes()->point, m_divisions))
        best = qMin(best, distanceToSegment(line.p1(), line.p2(), p));
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::hitTest(const QPoint& p, double* distance)
{
    // Handed over as a callable, so the parts are not measured before the call.
    return hitSegmentFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsSpeedResistanceLines::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    KelvoAnalystLua_AnalysisAlgorithmsLine::draw(painter);
    const QPoint a = node1()->attributes()->point;
    const QPoint b = node2()->attributes()->point;
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->drawRect(QRect(a.x(), a.y(), b.x() - a.x(), b.y() - a.y()));
    for (const QLine& line : divisionLines(this, a, b, m_divisions))
        painter->drawLine(line);
    painter->restore();
}
