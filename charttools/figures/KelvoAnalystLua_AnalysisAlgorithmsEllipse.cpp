/*
 * Fills the ellipse spanned by the two nodes in Difference mode. Where the raster can write
 * directly and the brush is solid, draw() uses cached pixel rows; otherwise it fills a path
 * through QPainter. The rows are relative to the first node, so moving the figure reuses them and
 * a change of size computes them again.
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
    m_attributes.type = 10;
    KelvoAnalystLua_AnalysisAlgorithmsEllipse::nextSerial();
    // Set after the base constructor so that it replaces the brush colour made there.
    m_attributes.brush.setColor(Qt::blue);
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsEllipse::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsEllipse(at));
}

int KelvoAnalystLua_AnalysisAlgorithmsEllipse::nextSerial()
{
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
    drawNodes(painter);
    const QPoint a = node1()->attributes()->point;
    const QPoint b = node2()->attributes()->point;
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    const AnalysisAlgorithmRaster raster(painter);
    if (raster.isDirect() && m_attributes.brush.style() == Qt::SolidPattern) {
        const QSize size(b.x() - a.x(), b.y() - a.y());
        // A failed layout leaves m_spansKnown false, so the next direct draw tries again and this
        // one falls through to the path.
        if (!m_spansKnown || size != m_spansSize) {
            m_spansSize = size;
            m_spansKnown = AnalysisAlgorithmRaster::ellipseSpans(size.width(), size.height(), &m_spans);
        }
        // A refusal has drawn nothing, so the path fill below does not apply Difference twice.
        if (m_spansKnown && raster.differenceSpans(m_spans, a, m_attributes.brush.color())) {
            painter->restore();
            return;
        }
    }
    QPainterPath path;
    path.addEllipse(QRectF(a.x(), a.y(), double(b.x()) - a.x(), double(b.y()) - a.y()));
    painter->fillPath(path, m_attributes.brush);
    painter->restore();
}
