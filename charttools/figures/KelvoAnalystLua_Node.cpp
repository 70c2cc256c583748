/*
 * Holds one point both as a pixel position and as chart time and price, and converts between the
 * two through the pool's scale. A move changes the pixels and then refreshes the data;
 * dataToScreen goes the other way, from data to pixels. Without a pool neither conversion changes
 * anything.
 */
#include "KelvoAnalystLua_Node.h"

#include "KelvoAnalystLua_AnalysisAlgorithmsContext.h"

#include <QPainter>

#include <cmath>

int KelvoAnalystLua_Node::sCounter = 0;

KelvoAnalystLua_Node::KelvoAnalystLua_Node(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsBase(tAnalysisAlgorithmAttributes())
{
    m_attributes.typeName = QStringLiteral("Node");
    m_attributes.type = 12;
    nextSerial();
    m_attributes.point = at;
    m_attributes.anchor = true;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_Node::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_Node(at));
}

bool KelvoAnalystLua_Node::hitTest(const QPoint& p, double* distance)
{
    *distance = KelvoAnalystLua_AnalysisAlgorithmsBase::distance(m_attributes.point, p);
    // Every point counts as a hit, so the caller has to judge by the distance.
    return true;
}

void KelvoAnalystLua_Node::screenToData()
{
    KelvoAnalystLua_AnalysisAlgorithmsContext* context = pool();
    if (!context)
        return;
    // Price falls as y grows: with 100 at y 0 and 0.5 per pixel, y 40 gives 80. A result that is
    // not finite leaves the old price in place.
    const double price = context->priceAtY0() - m_attributes.point.y() * context->pricePerPix();
    if (std::isfinite(price))
        m_attributes.price = price;
    int time = 0;
    if (context->timeFromX(m_attributes.point.x(), &time))
        m_attributes.time = time;
}

void KelvoAnalystLua_Node::dataToScreen()
{
    KelvoAnalystLua_AnalysisAlgorithmsContext* context = pool();
    if (!context)
        return;
    int x = 0;
    if (context->xFromTime(m_attributes.time, &x))
        m_attributes.point.setX(x);
    // A zero scale would divide by zero, so y then stays where it was.
    const double perPix = context->pricePerPix();
    // The inverse of screenToData, rounded down to a whole pixel: on the same scale 80 gives y 40,
    // and 80.2 gives 39.6, hence 39.
    if (perPix != 0.0)
        toPixel(std::floor((context->priceAtY0() - m_attributes.price) / perPix), &m_attributes.point.ry());
}

void KelvoAnalystLua_Node::moveBy(const QPoint& delta)
{
    if (!m_attributes.active)
        return;
    // Held to the pixel range, so no drag overflows a coordinate.
    toPixel(double(m_attributes.point.x()) + delta.x(), &m_attributes.point.rx());
    toPixel(double(m_attributes.point.y()) + delta.y(), &m_attributes.point.ry());
    // Without this the next dataToScreen would put the node back at its old place.
    screenToData();
}

void KelvoAnalystLua_Node::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    const QPoint& p = m_attributes.point;
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->setBrush(m_attributes.brush);
    painter->drawRect(QRect(QPoint(p.x() - 2, p.y() - 2), QPoint(p.x() + 2, p.y() + 2)));
    painter->restore();
}

int KelvoAnalystLua_Node::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_Node::serialCount() const
{
    return sCounter;
}

bool KelvoAnalystLua_Node::nodesCoincide(KelvoAnalystLua_Node* a, KelvoAnalystLua_Node* b)
{
    double d = 0.0;
    a->hitTest(b->attributes()->point, &d);
    // The small tolerance lets a distance of exactly 5 count as coinciding.
    return d - 5.0 < 0.0001;
}
