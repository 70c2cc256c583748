/*
 * Paints difference fills and axis-parallel lines straight into a raster image's pixels, bypassing
 * QPainter for speed. The constructor checks that the painter's target, transform and clip are
 * simple enough, and records the image, the offset and the clip rectangles in device pixels. The
 * drawing methods return false, having drawn nothing, when a case is not covered, and the caller
 * then uses QPainter. ellipseSpans turns an ellipse into pixel runs that differenceSpans can paint
 * at any origin.
 */
#include "AnalysisAlgorithmRaster.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Device offsets beyond this are left to QPainter.
const double kLargestOffset = 1 << 24;
// An ellipse's spans come from a mask of its size: larger ones are left to
// QPainter.
const int kLargestEllipseSide = 4096;
// 4194304 pixels: 4096 by 1024 still passes, 4096 by 1025 does not.
const qint64 kLargestEllipseArea = qint64(1) << 22;

// x / 255 rounded as the raster engine's compositions round it.
inline int div255(int x)
{
    // For 255 * 255 = 65025 this is (65025 + 254 + 128) >> 8 = 255.
    return (x + (x >> 8) + 0x80) >> 8;
}

// With an opaque source the result is opaque, each premultiplied channel
// the source's and the pixel's sum less twice the smaller of the source
// scaled by the pixel's alpha and the pixel: over an opaque pixel simply
// the channels' distance.
inline quint32 difference(quint32 d, QRgb s)
{
    // Over an opaque pixel with channel 200 and source channel 50, the smaller product is 50 *
    // 255; doubled and divided it gives 100, and 250 - 100 = 150, the distance between the two.
    const int da = qAlpha(d);
    quint32 result = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = int((d >> shift) & 0xff);
        const int sc = int((s >> shift) & 0xff);
        // Masked as QPainter stores it, should a pixel not be validly premultiplied.
        result |= (quint32(sc + dc - div255(2 * std::min(sc * da, dc * 255))) & 0xffu) << shift;
    }
    return result;
}

// Ignores the pixel's alpha byte, which has no meaning in an RGB32 image, and writes it as 255.
inline quint32 opaqueDifference(quint32 d, QRgb s)
{
    quint32 result = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((d >> shift) & 0xff);
        const int b = int((s >> shift) & 0xff);
        result |= quint32(a > b ? a - b : b - a) << shift;
    }
    return result;
}

#if defined(__SSE2__) && defined(__GNUC__)
// Eight opaque pixels at a time where the processor has AVX2; returns how
// many of `count` it did.
__attribute__((target("avx2"))) int opaqueDifferenceWide(quint32* pixels, int count, quint32 source)
{
    const __m256i s = _mm256_set1_epi32(int(source));
    // Both alphas being 255, their distance is 0, so the alpha byte has to be put back afterwards.
    const __m256i alpha = _mm256_set1_epi32(int(0xff000000u));
    int i = 0;
    // Stops when fewer than eight pixels are left; the caller finishes those.
    for (; i + 8 <= count; i += 8) {
        __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i d = _mm256_loadu_si256(at);
        // Saturating subtraction stops at 0, so one of the two differences is 0 and the OR yields
        // the distance: 200 and 50 give 150 | 0.
        const __m256i distance = _mm256_or_si256(_mm256_subs_epu8(d, s), _mm256_subs_epu8(s, d));
        _mm256_storeu_si256(at, _mm256_or_si256(distance, alpha));
    }
    return i;
}

bool hasAvx2()
{
    // The processor is asked once, on the first call; later rows read the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

} // namespace

// The image pointer is set only at the end, after all checks have passed. The drawing methods test
// it first and decline when it is null, so each early return here means that QPainter does the
// work.
AnalysisAlgorithmRaster::AnalysisAlgorithmRaster(QPainter* painter)
    : m_painter(painter)
{
    if (!painter || !painter->isActive())
        return;
    QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return;
    // A widget's painter paints into its backing store's image.
    QPaintDevice* device = engine->paintDevice();
    // This check is what makes the cast to QImage below valid.
    if (!device || device->devType() != QInternal::Image)
        return;
    QImage* image = static_cast<QImage*>(device);
    // Both formats store a pixel in 32 bits, which the quint32 row access depends on.
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return;
    if (painter->testRenderHint(QPainter::Antialiasing) || painter->opacity() != 1.0)
        return;
    const QTransform transform = painter->deviceTransform();
    // A scale or rotation would move edges off the pixel grid; only a shift, or no transform, is
    // handled.
    if (transform.type() > QTransform::TxTranslate)
        return;
    const double dx = transform.dx();
    const double dy = transform.dy();
    if (dx != std::floor(dx) || dy != std::floor(dy) || std::fabs(dx) > kLargestOffset
        || std::fabs(dy) > kLargestOffset)
        return;
    const QPoint offset{int(dx), int(dy)};

    QRegion clip(image->rect());
    const QRegion system = engine->systemClip();
    // An empty system clip means that none is set, not that everything is clipped away. It is
    // already in device coordinates.
    if (!system.isEmpty())
        clip &= system;
    if (painter->hasClipping()) {
        // Only a clip of whole-pixel rectangles is known here pixel for
        // pixel; a path's clip is left to the engine.
        const QRegion own = painter->clipRegion();
        if (own.rectCount() > 1 || QRectF(own.boundingRect()) != painter->clipBoundingRect())
            return;
        // The painter's own clip is in logical coordinates and needs the offset to match the
        // image.
        clip &= own.translated(offset);
    }
    // A region's rectangles do not overlap. The difference fills need this, since a pixel covered
    // by two of them would be inverted twice.
    m_clip.reserve(clip.rectCount());
    for (const QRect& rect : clip)
        m_clip << rect;
    m_offset = offset;
    m_image = image;
    // Points into the image's own buffer, so this object may be used only while the image lives
    // and keeps that buffer.
    m_bits = image->bits();
    m_bytesPerLine = image->bytesPerLine();
}

// Returns true once the fill is dealt with, even if the clip left nothing to paint. The painter's
// composition mode is not looked at, so callers use this only where they would draw in difference
// mode.
bool AnalysisAlgorithmRaster::differenceRect(const QRect& rect, const QColor& color) const
{
    if (!m_image || color.alpha() != 255)
        return false;
    // A negative width or height reaches back from the rectangle's corner,
    // its corner pixel excluded, as QPainter fills it.
    const qint64 x = rect.x();
    const qint64 y = rect.y();
    // With no offset, x 10 and width -4 give left 6 and right 9, so pixel 10 is left out. The sums
    // are made in 64 bits because coordinates near the int limits would overflow.
    const qint64 left = std::min(x, x + rect.width()) + m_offset.x();
    const qint64 top = std::min(y, y + rect.height()) + m_offset.y();
    const qint64 right = left + std::abs(qint64(rect.width())) - 1;
    const qint64 bottom = top + std::abs(qint64(rect.height())) - 1;
    const QRgb source = color.rgba();
    for (const QRect& clip : m_clip) {
        const int from = int(std::max<qint64>(left, clip.left()));
        const int to = int(std::min<qint64>(right, clip.right()));
        const int last = int(std::min<qint64>(bottom, clip.bottom()));
        for (int row = int(std::max<qint64>(top, clip.top())); row <= last && from <= to; ++row)
            differenceRow(row, from, to, source);
    }
    return true;
}

// Spans are relative to `origin` and include both end pixels, so one set made by ellipseSpans
// serves an ellipse of that size wherever it stands. They must not overlap, or the shared pixels
// are inverted twice.
bool AnalysisAlgorithmRaster::differenceSpans(const QVector<Span>& spans, const QPoint& origin,
                                              const QColor& color) const
{
    if (!m_image || color.alpha() != 255)
        return false;
    const qint64 shiftX = qint64(origin.x()) + m_offset.x();
    const qint64 shiftY = qint64(origin.y()) + m_offset.y();
    const QRgb source = color.rgba();
    for (const QRect& clip : m_clip) {
        for (const Span& span : spans) {
            const qint64 y = span.y + shiftY;
            if (y < clip.top() || y > clip.bottom())
                continue;
            const qint64 left = std::max<qint64>(span.left + shiftX, clip.left());
            const qint64 right = std::min<qint64>(span.right + shiftX, clip.right());
            if (left <= right)
                differenceRow(int(y), int(left), int(right), source);
        }
    }
    return true;
}

// Both ends are included and must already lie within the image, since nothing is checked here. An
// RGB32 row goes through the widest step first: with AVX2, 15 pixels are done as 8, then 4, then 3
// singly.
void AnalysisAlgorithmRaster::differenceRow(int y, int left, int right, QRgb opaque) const
{
    quint32* pixels = row(y);
    int x = left;
    if (m_image->format() == QImage::Format_RGB32) {
#if defined(__SSE2__) && defined(__GNUC__)
        if (hasAvx2())
            x += opaqueDifferenceWide(pixels + x, right + 1 - x, opaque);
#endif
#if defined(__SSE2__)
        const __m128i source = _mm_set1_epi32(int(opaque));
        const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
        for (; x + 3 <= right; x += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(pixels + x);
            const __m128i d = _mm_loadu_si128(at);
            const __m128i distance = _mm_or_si128(_mm_subs_epu8(d, source), _mm_subs_epu8(source, d));
            _mm_storeu_si128(at, _mm_or_si128(distance, alpha));
        }
#endif
        for (; x <= right; ++x)
            pixels[x] = opaqueDifference(pixels[x], opaque);
        return;
    }
    // A premultiplied image may have translucent pixels, whose alpha enters the result, so it
    // takes the full formula pixel by pixel.
    for (; x <= right; ++x)
        pixels[x] = difference(pixels[x], opaque);
}

// The conditions under which a horizontal or vertical line is just a run of pixels overwritten
// with one colour. Any dash, wider pen, translucency or other composition mode would need real
// blending or stroking.
bool AnalysisAlgorithmRaster::drawsAxisLinesOf(const QPen& pen) const
{
    return m_image && pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern
           && (pen.widthF() == 0.0 || pen.widthF() == 1.0) && pen.capStyle() == Qt::SquareCap
           && pen.color().alpha() == 255 && m_painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

bool AnalysisAlgorithmRaster::drawAxisLine(const QLine& line, const QPen& pen) const
{
    // Both are true for a single point and both false for a slanted line, so comparing them for
    // equality rejects the two cases at once.
    const bool vertical = line.x1() == line.x2();
    const bool horizontal = line.y1() == line.y2();
    // A single point is left to QPainter as well.
    if (vertical == horizontal || !drawsAxisLinesOf(pen))
        return false;
    // Square caps: both end pixels drawn.
    const QRect device = QRect(line.p1(), line.p2()).normalized().translated(m_offset);
    const quint32 color = pen.color().rgba();
    for (const QRect& clip : m_clip) {
        // Without overlap this is an empty rectangle whose bottom lies above its top, so the loop
        // does not run. Right is the last pixel inside, hence the + 1 for the end of the fill.
        const QRect part = device & clip;
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::fill(row(y) + part.left(), row(y) + part.right() + 1, color);
    }
    return true;
}

// Draws many vertical lines of equal extent in one pass. `top` and `bottom` may come in either
// order and both rows are drawn; a repeated x merely writes the same colour again.
bool AnalysisAlgorithmRaster::drawColumns(const QVector<int>& xs, int top, int bottom, const QPen& pen) const
{
    if (!drawsAxisLinesOf(pen))
        return false;
    const qint64 first = qint64(std::min(top, bottom)) + m_offset.y();
    const qint64 last = qint64(std::max(top, bottom)) + m_offset.y();
    const quint32 color = pen.color().rgba();
    // Columns are filtered once per clip rectangle, then written row by row, which follows the
    // image's memory order instead of jumping a whole line for each pixel.
    QVector<int> inside;
    inside.reserve(xs.size());
    for (const QRect& clip : m_clip) {
        inside.clear();
        for (int x : xs) {
            const qint64 deviceX = qint64(x) + m_offset.x();
            if (deviceX >= clip.left() && deviceX <= clip.right())
                inside << int(deviceX);
        }
        const int to = int(std::min<qint64>(last, clip.bottom()));
        for (int y = int(std::max<qint64>(first, clip.top())); y <= to && !inside.isEmpty(); ++y) {
            quint32* pixels = row(y);
            for (int x : inside)
                pixels[x] = color;
        }
    }
    return true;
}

// Lets QPainter fill the ellipse into a mask and reads the runs back, so the spans match the
// pixels QPainter picks. The list is cleared first, so it is empty when the size is refused.
bool AnalysisAlgorithmRaster::ellipseSpans(int width, int height, QVector<Span>* spans)
{
    spans->clear();
    if (std::abs(width) > kLargestEllipseSide || std::abs(height) > kLargestEllipseSide
        || qint64(std::abs(width)) * std::abs(height) > kLargestEllipseArea)
        return false;
    const QRectF shape(0, 0, width, height);
    // Width -6 and height 30 normalize to x -6 to -1 and y 0 to 29; the one-pixel margin makes
    // that -7 to 0 and -1 to 30, a mask of 8 by 32.
    const QRect bounds = shape.normalized().toAlignedRect().adjusted(-1, -1, 1, 1);
    QImage mask(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(0);
    {
        // The inner scope ends the painter before the mask's lines are read.
        QPainter painter(&mask);
        // Moves the bounds' corner to the mask's pixel (0,0); in the example above, by +7 and +1.
        painter.translate(-bounds.topLeft());
        QPainterPath path;
        path.addEllipse(shape);
        painter.fillPath(path, Qt::white);
    }
    // Spans come out from top to bottom and left to right without overlapping, as differenceSpans
    // needs.
    for (int y = 0; y < mask.height(); ++y) {
        const quint32* line = reinterpret_cast<const quint32*>(mask.constScanLine(y));
        int x = 0;
        while (x < mask.width()) {
            while (x < mask.width() && line[x] == 0)
                ++x;
            const int start = x;
            while (x < mask.width() && line[x] != 0)
                ++x;
            // False only when the row ended in blank pixels. With bounds from -7, mask pixels 2 to
            // 5 stop the scan at x 6 and give the span -5 to -2.
            if (x > start)
                spans->append({y + bounds.top(), start + bounds.left(), x - 1 + bounds.left()});
        }
    }
    return true;
}
