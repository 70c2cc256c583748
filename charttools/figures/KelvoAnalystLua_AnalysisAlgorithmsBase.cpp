/*
 * Supplies neutral defaults for the figure operations and the pixel geometry that figures share.
 * State lives in the attribute record, and chart data comes through a context pointer that may
 * still be null, in which case the area is empty and the bar step is 0. Distances are cut to whole
 * pixels before further use, so results built on them are approximate. Computed coordinates go
 * through toPixel(), which keeps them in integer range.
 */
#include "KelvoAnalystLua_AnalysisAlgorithmsBase.h"

#include "KelvoAnalystLua_AnalysisAlgorithmsContext.h"

#include <QtMath>

#include <cmath>

namespace {

// Far beyond any screen, yet squared differences still fit in 64 bits.
const double kPixelLimit = 16777216.0;

} // namespace

KelvoAnalystLua_AnalysisAlgorithmsBase::KelvoAnalystLua_AnalysisAlgorithmsBase(const tAnalysisAlgorithmAttributes& attributes)
    : m_attributes(attributes)
{
}

int KelvoAnalystLua_AnalysisAlgorithmsBase::type() const
{
    return m_attributes.type;
}

QString KelvoAnalystLua_AnalysisAlgorithmsBase::typeName() const
{
    return m_attributes.typeName;
}

// Null means that this figure cannot be cloned; a class that can overrides this and passes its new
// object through placed().
KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsBase::clone(const QPoint&) const
{
    return nullptr;
}

// Reports a hit without writing `distance`, so the caller's value stays as it was.
bool KelvoAnalystLua_AnalysisAlgorithmsBase::hitTest(const QPoint&, double*)
{
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsBase::screenToData()
{
}

void KelvoAnalystLua_AnalysisAlgorithmsBase::dataToScreen()
{
}

void KelvoAnalystLua_AnalysisAlgorithmsBase::moveBy(const QPoint&)
{
}

void KelvoAnalystLua_AnalysisAlgorithmsBase::draw(QPainter*)
{
}

tAnalysisAlgorithmAttributes* KelvoAnalystLua_AnalysisAlgorithmsBase::attributes()
{
    return &m_attributes;
}

bool KelvoAnalystLua_AnalysisAlgorithmsBase::isSelected() const
{
    return m_attributes.selected;
}

bool KelvoAnalystLua_AnalysisAlgorithmsBase::isNode() const
{
    return m_attributes.anchor;
}

void KelvoAnalystLua_AnalysisAlgorithmsBase::toggleSelected()
{
    m_attributes.selected = !m_attributes.selected;
}

QString KelvoAnalystLua_AnalysisAlgorithmsBase::displayName()
{
    return m_attributes.displayName();
}

// A null pool is ignored, so a context once set can be replaced but not removed. The pointer is
// not owned and has to outlive its use here.
void KelvoAnalystLua_AnalysisAlgorithmsBase::setPool(KelvoAnalystLua_AnalysisAlgorithmsContext* pool)
{
    if (pool)
        m_pool = pool;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsBase::placed(KelvoAnalystLua_AnalysisAlgorithmsBase* figure) const
{
    figure->setPool(pool());
    return figure;
}

// The record gets the value before the increment: with the counter at 3 the serial is 3 and 4 is
// returned.
int KelvoAnalystLua_AnalysisAlgorithmsBase::takeSerial(int* counter)
{
    m_attributes.serial = *counter;
    return ++*counter;
}

QRect KelvoAnalystLua_AnalysisAlgorithmsBase::areaRect() const
{
    return m_pool ? m_pool->area() : QRect();
}

double KelvoAnalystLua_AnalysisAlgorithmsBase::space() const
{
    return m_pool ? m_pool->space() : 0.0;
}

double KelvoAnalystLua_AnalysisAlgorithmsBase::distance(const QPoint& a, const QPoint& b)
{
    const qint64 dx = qint64(b.x()) - a.x();
    const qint64 dy = qint64(b.y()) - a.y();
    return std::trunc(std::sqrt(double(dx * dx + dy * dy)));
}

double KelvoAnalystLua_AnalysisAlgorithmsBase::distanceToSegment(const QPoint& a, const QPoint& b, const QPoint& p)
{
    const double da = distance(a, p);
    const double db = distance(b, p);
    const double d = distance(a, b);
    // Distances are whole numbers here, so these tolerances amount to a test for zero: p lies on
    // an end point.
    if (da < 0.0001 || db < 0.00001)
        return 0.0;
    if (d < 0.00001)
        return da;
    // The angle at b is obtuse, so b is the nearest point. For a (0,0), b (10,0), p (13,4) the
    // sides are 13, 5 and 10; 169 - 25 - 100 is positive and the result is 5.
    if (da * da - db * db - d * d > 0.0001)
        return db;
    if (db * db - da * da - d * d > 0.0001)
        return da;
    // Heron's formula gives the area, and twice the area over the base is the height. For a (0,0),
    // b (10,0), p (3,4) the sides are 5, 8 and 10, s is 11.5 and the result about 3.96; the exact
    // height is 4.
    const double s = (da + db + d) * 0.5;
    // Whole-pixel sides of a point on the line can break the triangle
    // inequality; the point is then on the line, not at no distance at all.
    const double product = s * (s - da) * (s - db) * (s - d);
    if (product < 0.0)
        return 0.0;
    return 2.0 * std::sqrt(product) / d;
}

bool KelvoAnalystLua_AnalysisAlgorithmsBase::borderPoints(const QPoint& a, const QPoint& b, QPoint* outA, QPoint* outB) const
{
    const QRect r = areaRect();
    // Vertical and horizontal lines are taken first because the slope below divides by the x
    // difference, and the crossings divide by the slope.
    if (a.x() == b.x()) {
        *outA = QPoint(a.x(), r.top());
        *outB = QPoint(a.x(), r.bottom() + 1);
        return true;
    }
    if (a.y() == b.y()) {
        *outA = QPoint(r.left(), a.y());
        *outB = QPoint(r.right() + 1, a.y());
        return true;
    }
    const double k = double(a.y() - b.y()) / double(a.x() - b.x());
    const double c = a.y() - k * a.x();
    QPoint top(0, r.top());
    // QRect::bottom() is the last row inside, so the edge itself is one further.
    QPoint bottom(0, r.bottom() + 1);
    // Crossings with the top and bottom edges; their x may lie outside the area. With a (0,10), b
    // (10,30) and edges at 0 and 100, k is 2, c is 10 and the crossings are at x -5 and 45.
    toPixel((r.top() - c) / k, &top.rx());
    toPixel((r.bottom() + 1 - c) / k, &bottom.rx());
    if (b.y() > a.y()) {
        *outA = top;
        *outB = bottom;
    } else {
        *outA = bottom;
        *outB = top;
    }
    return true;
}

void KelvoAnalystLua_AnalysisAlgorithmsBase::angleOf(const QPoint& a, const QPoint& b, double* degrees)
{
    if (a.x() == b.x()) {
        *degrees = b.y() <= a.y() ? 90.0 : 270.0;
        return;
    }
    const double dx = double(b.x()) - a.x();
    const double dy = double(b.y()) - a.y();
    // Negated because screen y grows downwards.
    double angle = std::atan(-(dy / dx)) * 180.0 / M_PI;
    // atan() covers just the right half plane. From (0,0) to (-10,-10) it gives -45, and adding
    // 180 makes it 135, up and to the left.
    if (dx < 0)
        angle += 180.0;
    *degrees = angle;
}

bool KelvoAnalystLua_AnalysisAlgorithmsBase::toPixel(double value, int* out)
{
    // Clamping comes before the cast, since converting an out-of-range double to int is undefined.
    if (!std::isfinite(value))
        return false;
    *out = int(std::trunc(qBound(-kPixelLimit, value, kPixelLimit)));
    return true;
}
