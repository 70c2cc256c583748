#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines.h"

#include "AnalysisAlgorithmRaster.h"
#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <limits>

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("黄金周期线");
    m_attributes.type = 7;
    KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::nextSerial();
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::serialCount() const
{
    return sCounter;
}

double KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::partsDistance(const QPoint& p) const
{
    const int x1 = node1()->attributes()->point.x();
    const qint64 dx = qint64(node2()->attributes()->point.x()) - x1;
    double best = std::numeric_limits<double>::infinity();
    for (int number : m_numbers) {
        int x = 0;
        toPixel(double(x1 + number * dx), &x);
        const QLine column = areaColumn(x);
        best = qMin(best, distanceToSegment(column.p1(), column.p2(), p));
    }
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::hitTest(const QPoint& p, double* distance)
{
    return hitNodesFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsFibonacciCycleLines::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    drawNodes(painter);
    const QRect area = areaRect();
    const QPoint a = node1()->attributes()->point;
    const qint64 dx = qint64(node2()->attributes()->point.x()) - a.x();
    const double width = double(area.right()) + 1 - area.left();
    // A positive space bounds the numbers by the area's steps, a space of 0
    // over a real area leaves only the area's edges; a negative or NaN
    // space, or 0 over no area, draws no further numbers.
    const double step = space();
    const bool further = step > 0.0 || (step == 0.0 && width > 0.0);
    const double limit = step > 0.0 ? width / step : std::numeric_limits<double>::infinity();
    m_numbers = {0, 1};
    painter->save();
    painter->setPen(m_attributes.pen);
    const AnalysisAlgorithmRaster raster(painter);
    const auto column = [&](qint64 x, int number) {
        const QLine line = areaColumn(int(x));
        if (!raster.drawAxisLine(line, m_attributes.pen))
            painter->drawLine(line);
        painter->save();
        painter->translate(double(x), double(a.y()));
        painter->rotate(-90.0);
        painter->drawText(QPoint(0, -2), QString("%1").arg(number));
        painter->restore();
    };
    column(a.x(), 0);
    column(node2()->attributes()->point.x(), 1);
    // 2, 3, 5, 8, ...: as long as the line stays in the area, the number
    // within the area's steps, and the number an int.
    qint64 before = 1;
    qint64 number = 2;
    while (further && number <= std::numeric_limits<int>::max()) {
        const qint64 x = a.x() + number * dx;
        if (x < area.left() || x > qint64(area.right()) + 1 || double(number) > limit)
            break;
        m_numbers.append(int(number));
        column(x, int(number));
        const qint64 next = before + number;
        before = number;
        number = next;
    }
    painter->restore();
}
