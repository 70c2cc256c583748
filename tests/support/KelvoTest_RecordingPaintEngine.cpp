/*
 * Turns the drawing calls of a QPainter into lines of text. The painter reports state changes
 * through updateState(), which keeps the pen, brush, transform and composition mode; a drawing
 * method then formats its primitive with them. Points are mapped to device coordinates and rounded
 * on the way, and add() puts the entry in the log, with the state behind it if wanted. The log
 * outlives begin() and end(), so several painters can write to it in turn.
 */
#include "KelvoTest_RecordingPaintEngine.h"

#include <QLine>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>
#include <QtMath>

#include <cmath>

// With all features claimed, QPainter does not emulate what an engine lacks, but leaves the
// transform to this class.
KelvoTest_RecordingPaintEngine::KelvoTest_RecordingPaintEngine()
    : QPaintEngine(AllFeatures)
{
}

bool KelvoTest_RecordingPaintEngine::begin(QPaintDevice*)
{
    // Each painter starts from the defaults, so nothing set by the one before shows in its
    // entries. The log is kept.
    m_pen = QPen();
    m_brush = QBrush();
    m_transform = QTransform();
    m_mode = QPainter::CompositionMode_SourceOver;
    return true;
}

bool KelvoTest_RecordingPaintEngine::end()
{
    return true;
}

void KelvoTest_RecordingPaintEngine::updateState(const QPaintEngineState& state)
{
    // Only the parts flagged as dirty are taken; the others keep the values of earlier calls.
    if (state.state() & DirtyPen)
        m_pen = state.pen();
    if (state.state() & DirtyBrush)
        m_brush = state.brush();
    if (state.state() & DirtyTransform)
        m_transform = state.transform();
    if (state.state() & DirtyCompositionMode)
        m_mode = state.compositionMode();
}

void KelvoTest_RecordingPaintEngine::drawLines(const QLine* lines, int lineCount)
{
    // One entry per line, however many the painter passes at once.
    for (int i = 0; i < lineCount; ++i)
        add(QStringLiteral("line %1 %2 %3").arg(pointText(lines[i].p1()), pointText(lines[i].p2()), penText()));
}

void KelvoTest_RecordingPaintEngine::drawLines(const QLineF* lines, int lineCount)
{
    for (int i = 0; i < lineCount; ++i)
        add(QStringLiteral("line %1 %2 %3").arg(pointText(lines[i].p1()), pointText(lines[i].p2()), penText()));
}

void KelvoTest_RecordingPaintEngine::drawRects(const QRect* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        const QRect& r = rects[i];
        // QRect's right and bottom are the last pixels inside: 30x40 at 10,20 gives "10,20 39,59"
        // when untransformed. Only these two corners are mapped, and an inverted rectangle is not
        // put in order.
        const QString corners = pointText(r.topLeft()) + QLatin1Char(' ') + pointText(r.bottomRight());
        // QPainter::fillRect draws the rectangle with no pen and the colour's brush.
        if (m_pen.style() == Qt::NoPen && m_brush.style() == Qt::SolidPattern)
            add(QStringLiteral("fill %1 %2").arg(corners, m_brush.color().name()));
        else
            add(QStringLiteral("rect %1 %2").arg(corners, penText()));
    }
}

void KelvoTest_RecordingPaintEngine::drawRects(const QRectF* rects, int rectCount)
{
    for (int i = 0; i < rectCount; ++i) {
        // Rounded before the transform: a left edge of 10.4 under a scale of 2 is logged as 20,
        // not 21.
        const QRect r = rects[i].toRect();
        drawRects(&r, 1);
    }
}

void KelvoTest_RecordingPaintEngine::drawEllipse(const QRectF& r)
{
    // Only the corner is mapped: 30x20 at 5,5 under a scale of 2 is logged as "10,10 30x20".
    add(QStringLiteral("ellipse %1 %2x%3 %4")
               .arg(pointText(r.topLeft()))
               .arg(qRound(r.width()))
               .arg(qRound(r.height()))
               .arg(penText()));
}

void KelvoTest_RecordingPaintEngine::drawPoints(const QPoint* points, int pointCount)
{
    for (int i = 0; i < pointCount; ++i)
        add(QStringLiteral("point %1 %2").arg(pointText(points[i]), penText()));
}

void KelvoTest_RecordingPaintEngine::drawPoints(const QPointF* points, int pointCount)
{
    for (int i = 0; i < pointCount; ++i)
        add(QStringLiteral("point %1 %2").arg(pointText(points[i]), penText()));
}

void KelvoTest_RecordingPaintEngine::drawTextItem(const QPointF& p, const QTextItem& textItem)
{
    // The three-argument arg() fills all places in one pass, so a "%3" within the drawn text stays
    // as it is.
    add(QStringLiteral("text %1 '%2' %3").arg(pointText(p), textItem.text(), penText()));
}

void KelvoTest_RecordingPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&)
{
    // The size logged is the whole pixmap's, even when only a part of it is drawn; the source
    // rectangle is not recorded.
    const QRect target = r.toRect();
    add(QStringLiteral("pixmap %1 %2 %3x%4")
               .arg(pointText(target.topLeft()), pointText(target.bottomRight()))
               .arg(pm.width())
               .arg(pm.height()));
}

void KelvoTest_RecordingPaintEngine::drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode)
{
    QStringList corners;
    for (int i = 0; i < pointCount; ++i)
        corners << pointText(points[i]);
    // The fill shows only with recorded state, where the brush is added to each entry.
    add(QStringLiteral("polygon %1 %2").arg(corners.join(QLatin1Char(' ')), penText()));
}

void KelvoTest_RecordingPaintEngine::drawPath(const QPainterPath& path)
{
    // Arcs and filled shapes reach the engine as paths: their bounds, first
    // and last point and fill say what was drawn.
    const QRectF bounds = m_transform.mapRect(path.boundingRect());
    const int count = path.elementCount();
    // An empty path counts as starting and ending at the origin, which is still mapped like other
    // points.
    const QPointF first = count > 0 ? QPointF(path.elementAt(0)) : QPointF();
    const QPointF last = count > 0 ? QPointF(path.elementAt(count - 1)) : QPointF();
    const QString fill = m_brush.style() == Qt::NoBrush ? QStringLiteral("nofill") : m_brush.color().name();
    // These bounds are QRectF edges, so 30x40 at 10,20 reads "10,20 40,60", one more to the right
    // and below than a "rect" entry. Under a rotation they enclose the turned bounding box and can
    // be wider than the shape itself.
    add(QStringLiteral("path %1,%2 %3,%4 %5 %6 %7 %8")
            .arg(qRound(bounds.left()))
            .arg(qRound(bounds.top()))
            .arg(qRound(bounds.right()))
            .arg(qRound(bounds.bottom()))
            .arg(pointText(first), pointText(last), fill, penText()));
}

void KelvoTest_RecordingPaintEngine::add(const QString& entry)
{
    log << (withState ? entry + stateText() : entry);
}

QString KelvoTest_RecordingPaintEngine::stateText() const
{
    QString mode;
    switch (m_mode) {
    case QPainter::CompositionMode_SourceOver:
        mode = QStringLiteral("SourceOver");
        break;
    case QPainter::CompositionMode_Difference:
        mode = QStringLiteral("Difference");
        break;
    case QPainter::CompositionMode_Xor:
        mode = QStringLiteral("Xor");
        break;
    default:
        mode = QString::number(int(m_mode));
    }
    const QString brush = m_brush.style() == Qt::NoBrush ? QStringLiteral("nobrush") : m_brush.color().name();
    // Rotation by an angle puts its cosine in m11 and its sine in m12. The result lies between
    // -180 and 180, so a turn of 270 degrees reads as -90; an even scale cancels out.
    const double degrees = qRadiansToDegrees(std::atan2(m_transform.m12(), m_transform.m11()));
    return QStringLiteral(" | brush %1 mode %2 rot %3").arg(brush, mode).arg(qRound(degrees));
}

QString KelvoTest_RecordingPaintEngine::penText() const
{
    if (m_pen.style() == Qt::NoPen)
        return QStringLiteral("nopen");
    // A default pen reads "#000000 w1 s1". The width is the pen's own, not scaled by the
    // transform, and the colour's name leaves out alpha.
    return QStringLiteral("%1 w%2 s%3").arg(m_pen.color().name()).arg(m_pen.width()).arg(int(m_pen.style()));
}

QPoint KelvoTest_RecordingPaintEngine::map(const QPointF& point) const
{
    // Rounds to the nearest pixel only after mapping, so fractions still count under a scale: 10.4
    // doubled gives 21.
    return m_transform.map(point).toPoint();
}

QString KelvoTest_RecordingPaintEngine::pointText(const QPointF& point) const
{
    const QPoint p = map(point);
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}
