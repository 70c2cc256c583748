#include "KelvoTest_RecordingPaintEngine.h"

#include <QLine>
#include <QPixmap>
#include <QRect>

KelvoTest_RecordingPaintEngine::KelvoTest_RecordingPaintEngine()
    : QPaintEngine(AllFeatures)
{
}

bool KelvoTest_RecordingPaintEngine::begin(QPaintDevice*)
{
    m_pen = QPen();
    m_brush = QBrush();
    m_transform = QTransform();
    return true;
}

bool KelvoTest_RecordingPaintEngine::end()
{
    return true;
}

void KelvoTest_RecordingPaintEngine::updateState(const QPaintEngineState& state)
{
    if (state.state() & DirtyPen)
        m_pen = state.pen();
    if (state.state() & DirtyBrush)
        m_brush = state.brush();
    if (state.state() & DirtyTransform)
        m_transform = state.transform();
}

void KelvoTest_RecordingPaintEngine::drawLines(const QLine* lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i)
        log << QStringLiteral("line %1 %2 %3").arg(pointText(lines[i].p1()), pointText(lines[i].p2()), penText());
}

void KelvoTest_RecordingPaintEngine::drawLines(const QLineF* lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i)
        log << QStringLiteral("line %1 %2 %3").arg(pointText(lines[i].p1()), pointText(lines[i].p2()), penText());
}

void KelvoTest_RecordingPaintEngine::drawRects(const QRect* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        const QRect& r = rects[i];
        const QString corners = pointText(r.topLeft()) + QLatin1Char(' ') + pointText(r.bottomRight());
        // QPainter::fillRect draws the rectangle with no pen and the colour's brush.
        if (m_pen.style() == Qt::NoPen && m_brush.style() == Qt::SolidPattern)
            log << QStringLiteral("fill %1 %2").arg(corners, m_brush.color().name());
        else
            log << QStringLiteral("rect %1 %2").arg(corners, penText());
    }
}

void KelvoTest_RecordingPaintEngine::drawRects(const QRectF* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        const QRect r = rects[i].toRect();
        drawRects(&r, 1);
    }
}

void KelvoTest_RecordingPaintEngine::drawEllipse(const QRectF& r)
{
    log << QStringLiteral("ellipse %1 %2x%3 %4")
               .arg(pointText(r.topLeft()))
               .arg(qRound(r.width()))
               .arg(qRound(r.height()))
               .arg(penText());
}

void KelvoTest_RecordingPaintEngine::drawPoints(const QPoint* points, int pointCount)
{
    for (int i = 0; i < pointCount; ++i)
        log << QStringLiteral("point %1 %2").arg(pointText(points[i]), penText());
}

void KelvoTest_RecordingPaintEngine::drawPoints(const QPointF* points, int pointCount)
{
    for (int i = 0; i < pointCount; ++i)
        log << QStringLiteral("point %1 %2").arg(pointText(points[i]), penText());
}

void KelvoTest_RecordingPaintEngine::drawTextItem(const QPointF& p, const QTextItem& textItem)
{
    log << QStringLiteral("text %1 '%2' %3").arg(pointText(p), textItem.text(), penText());
}

void KelvoTest_RecordingPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&)
{
    const QRect target = r.toRect();
    log << QStringLiteral("pixmap %1 %2 %3x%4")
               .arg(pointText(target.topLeft()), pointText(target.bottomRight()))
               .arg(pm.width())
               .arg(pm.height());
}

void KelvoTest_RecordingPaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode)
{
    QStringList corners;
    for (int i = 0; i < pointCount; ++i)
        corners << pointText(points[i]);
    log << QStringLiteral("polygon %1 %2").arg(corners.join(QLatin1Char(' ')), penText());
}

QString KelvoTest_RecordingPaintEngine::penText() const
{
    if (m_pen.style() == Qt::NoPen)
        return QStringLiteral("nopen");
    return QStringLiteral("%1 w%2 s%3").arg(m_pen.color().name()).arg(m_pen.width()).arg(int(m_pen.style()));
}

QPoint KelvoTest_RecordingPaintEngine::map(const QPointF& point) const
{
    return m_transform.map(point).toPoint();
}

QString KelvoTest_RecordingPaintEngine::pointText(const QPointF& point) const
{
    const QPoint p = map(point);
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}
