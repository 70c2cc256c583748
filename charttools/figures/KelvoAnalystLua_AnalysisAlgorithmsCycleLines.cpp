/*
 * Draws vertical lines across the chart area at a spacing equal to the horizontal distance between
 * the two nodes. draw() finds the first line at or right of the left edge, limits the number of
 * lines by the bar step, and then paints either in batches through the raster or singly through
 * QPainter. Hit testing looks at the nodes first and then at the columns through them.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsCycleLines.h"

#include "AnalysisAlgorithmRaster.h"
#include "KelvoAnalystLua_Node.h"

#include <QPainter>

#include <cmath>
#include <limits>

int KelvoAnalystLua_AnalysisAlgorithmsCycleLines::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsCycleLines::KelvoAnalystLua_AnalysisAlgorithmsCycleLines(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsLine(at)
{
    m_attributes.typeName = QStringLiteral("等距周期");
    m_attributes.type = 8;
    // Runs after the base constructor, so the serial that stays in the record comes from this
    // class's counter.
    KelvoAnalystLua_AnalysisAlgorithmsCycleLines::nextSerial();
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsCycleLines::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsCycleLines(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsCycleLines::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsCycleLines::serialCount() const
{
    return sCounter;
}

// Measures to the two columns through the nodes, not to the repeated lines that draw() adds.
double KelvoAnalystLua_AnalysisAlgorithmsCycleLines::partsDistance(const QPoint& p) const
{
    double best = std::numeric_limits<double>::infinity();
    for (KelvoAnalystLua_Node* node : {node1(), node2()}) {
        const QLine column = areaColumn(node->attributes()->point.x());
        best = qMin(best, distanceToSegment(column.p1(), column.p2(), p));
    }
    return best;
}

bool KelvoAnalystLua_AnalysisAlgorithmsCycleLines::hitTest(const QPoint& p, double* distance)
{
    return hitNodesFirst(p, distance, [&] { return partsDistance(p); });
}

void KelvoAnalystLua_AnalysisAlgorithmsCycleLines::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    drawNodes(painter);
    const QRect area = areaRect();
    const qint64 x1 = node1()->attributes()->point.x();
    // Taken in 64 bits so the difference cannot overflow, and without sign, so either node may be
    // the left one.
    const qint64 period = qAbs(qint64(node2()->attributes()->point.x()) - x1);
    // Nodes in one column give no spacing, and the remainder below would divide by zero.
    if (period == 0)
        return;
    const qint64 left = area.left();
    const qint64 right = qint64(area.right()) + 1;
    // In phase with node1, at or right of the area's left edge, also when
    // node1 lies left of the area.
    qint64 x = (x1 - left) % period + left;
    // The remainder keeps the sign of its dividend. With node1 at 30, left 100 and period 50, -70
    // % 50 is -20 and x is 80; one more period makes it 130, which is node1 plus two periods.
    if (x < left)
        x += period;
    if (x > right)
        return;
    // A bar step of 0 gives infinity or NaN here, and nothing more is drawn.
    const double count = double(right - left) / space();
    if (!std::isfinite(count) || count < 0.0)
        return;
    // One line more than the bar steps that fit: 600 pixels at a step of 6 allow 101 lines,
    // however short the period. The cap at the int maximum keeps the conversion in range.
    const qint64 most = qint64(qMin(count, double(std::numeric_limits<int>::max()))) + 1;
    painter->save();
    painter->setPen(m_attributes.pen);
    // Short periods give hundreds of area-high lines, which QPainter draws
    // a pixel at a time: written directly where the raster allows, a batch
    // of columns row by row.
    const AnalysisAlgorithmRaster raster(painter);
    const bool direct = raster.drawsAxisLinesOf(m_attributes.pen);
    const int batch = 1024;
    QVector<int> columns;
    for (qint64 n = 0; n < most && x <= right; ++n, x += period) {
        if (!direct) {
            painter->drawLine(areaColumn(int(x)));
            continue;
        }
        columns << int(x);
        // A full batch is drawn and emptied, which bounds the list; the rest is drawn after the
        // loop.
        if (columns.size() == batch) {
            raster.drawColumns(columns, area.top(), area.bottom() + 1, m_attributes.pen);
            columns.clear();
        }
    }
    if (!columns.isEmpty())
        raster.drawColumns(columns, area.top(), area.bottom() + 1, m_attributes.pen);
    painter->restore();
}
