#pragma once

#include <QColor>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QVector>

class QImage;
class QPainter;
class QPen;

// Direct writes into the pixels a painter paints on, for the primitives the
// figures draw in bulk: solid Difference fills over large areas and solid
// lines along the axes. The raster engine composes both a pixel at a time
// through its generic path; here they are plain loops. Direct only while the
// painter paints into a 32-bit QImage (its own or a widget's backing store)
// through an integer translation, without antialiasing, at full opacity and
// with a clip of rectangles; otherwise isDirect() is false and the caller
// draws through QPainter. The pixels written are the ones QPainter writes.
class AnalysisAlgorithmRaster
{
public:
    // One row of a filled shape: pixels left to right, both included.
    struct Span
    {
        int y;
        int left;
        int right;
    };

    explicit AnalysisAlgorithmRaster(QPainter* painter);

    bool isDirect() const { return m_image != nullptr; }

    // What QPainter's fill of `rect` (as drawRect fills it) gives in
    // CompositionMode_Difference with an opaque `color`. False, with nothing
    // drawn, for a translucent colour: QPainter then fills it.
    bool differenceRect(const QRect& rect, const QColor& color) const;
    // The same over `spans`, which lie relative to `origin`.
    bool differenceSpans(const QVector<Span>& spans, const QPoint& origin, const QColor& color) const;

    // Draws `line` as QPainter draws it with `pen` when the line is vertical
    // or horizontal and the pen solid, one pixel wide, opaque and square
    // capped in source-over composition. False, with nothing drawn, for
    // anything else: QPainter then draws it.
    bool drawAxisLine(const QLine& line, const QPen& pen) const;
    // Whether drawAxisLine() and drawColumns() draw with `pen` here.
    bool drawsAxisLinesOf(const QPen& pen) const;
    // The vertical lines from (x, top) to (x, bottom) for each x in `xs`,
    // as drawAxisLine() draws each, row by row; false as there.
    bool drawColumns(const QVector<int>& xs, int top, int bottom, const QPen& pen) const;

    // The rows QPainter fills for path.addEllipse(QRectF(0, 0, width,
    // height)) without antialiasing, at an integer position. False (and no
    // spans) for an ellipse too large to lay out here.
    static bool ellipseSpans(int width, int height, QVector<Span>* spans);

private:
    void differenceRow(int y, int left, int right, QRgb opaque) const;
    quint32* row(int y) const { return reinterpret_cast<quint32*>(m_bits + y * m_bytesPerLine); }

    QPainter* m_painter = nullptr;
    QImage* m_image = nullptr;
    uchar* m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    // Device pixel of logical (0, 0).
    QPoint m_offset;
    // Where painting reaches, in device pixels.
    QVector<QRect> m_clip;
};
