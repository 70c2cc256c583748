#pragma once

#include <QBrush>
#include <QPaintEngine>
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

    QStringList log;

private:
    QString penText() const;
    QPoint map(const QPointF& point) const;
    QString pointText(const QPointF& point) const;

    QPen m_pen;
    QBrush m_brush;
    QTransform m_transform;
};
