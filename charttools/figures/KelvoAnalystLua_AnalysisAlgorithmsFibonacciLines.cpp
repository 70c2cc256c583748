#include "KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines.h"

#include "AnalysisAlgorithmRaster.h"
#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Single-precision levels, widened as they are drawn and hit.
const float kLevels[] = {0.0f, 0.236f, 0.382f, 0.5f, 0.618f, 1.0f};

} // namespace

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("黄金分割线");
    m_attributes.type = 3;
    KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::nextSerial();
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::serialCount() const
{
    return sCounter;
}

double KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::partsDistance(const QPoint& p) const
{
    const int y1 = node1()->attributes()->point.y();
    const int y2 = node2()->attributes()->point.y();
    double best = std::numeric_limits<double>::infinity();
    for (float level : kLevels)
        best = qMin(best, std::fabs(double(level) * (y1 - y2) + y2 - p.y()));
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::hitTest(const QPoint& p, double* distance)
{
    return hitSegmentFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsFibonacciLines::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    KelvoAnalystLua_AnalysisAlgorithmsLine::draw(painter);
    const int y1 = node1()->attributes()->point.y();
    const int y2 = node2()->attributes()->point.y();
    const QRect area = areaRect();
    painter->save();
    painter->setPen(m_attributes.pen);
    const AnalysisAlgorithmRaster raster(painter);
    for (float level : kLevels) {
        int y = 0;
        toPixel(double(level) * (y1 - y2) + y2, &y);
        const QLine line(area.left(), y, area.right() + 1, y);
        if (!raster.drawAxisLine(line, m_attributes.pen))
            painter->drawLine(line);
        painter->drawText(QPoint(area.left() + 20, y), QString("%1").arg(double(level), 0, 'f', 3));
    }
    painter->restore();
}
