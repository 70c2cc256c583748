/*
 * Gives a test a readable record of what a piece of code paints: QPainter calls the draw overrides
 * and the entries collect as strings in log. QPainter announces changes of pen, brush, transform
 * and composition mode through updateState rather than with each primitive, so the engine has
 * members to hold them between calls.
 */
#pragma once

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTransform>

// The engine behind KelvoTest_RecordingPaintDevice: it claims every feature,
// so QPainter hands it the primitives as drawn, and logs each one.
class KelvoTest_RecordingPaintEngine : public QPaintEngine
{
public:
    KelvoTest_RecordingPaintEngine();

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    Type type() const override { return User; }

    // Integer and floating-point forms are both overridden; the base class would otherwise convert
    // the integer ones and pass them to the floating-point overload.
    void drawLines(const QLine* lines, int lineCount) override;
    void drawLines(const QLineF* lines, int lineCount) override;
    void drawRects(const QRect* rects, int rectCount) override;
    void drawRects(const QRectF* rects, int rectCount) override;
    void drawPoints(const QPoint* points, int pointCount) override;
    void drawPoints(const QPointF* points, int pointCount) override;
    void drawTextItem(const QPointF& p, const QTextItem& textItem) override;
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override;
    void drawPolygon(const QPointF* points, int pointCount, PolygonDrawMode mode) override;
    void drawEllipse(const QRectF& r) override;
    void drawPath(const QPainterPath& path) override;

    QStringList log;
    // Appends the brush, composition mode and rotation to every entry.
    bool withState = false;

private:
    void add(const QString& entry);
    QString penText() const;
    QString stateText() const;
    QPoint map(const QPointF& point) const;
    QString pointText(const QPointF& point) const;

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
    // QPainter starts in this mode too, so the value holds before a change is reported.
    QPainter::CompositionMode m_mode = QPainter::CompositionMode_SourceOver;
};
