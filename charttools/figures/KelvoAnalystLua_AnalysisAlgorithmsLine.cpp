#include "KelvoAnalystLua_AnalysisAlgorithmsLine.h"

#include "KelvoAnalystLua_Node.h"

#include <QPainter>

int KelvoAnalystLua_AnalysisAlgorithmsLine::sCounter = 0;

KelvoAnalystLua_AnalysisAlgorithmsLine::KelvoAnalystLua_AnalysisAlgorithmsLine(const QPoint& at)
    : KelvoAnalystLua_AnalysisAlgorithmsBase(tAnalysisAlgorithmAttributes())
    , m_node1(new KelvoAnalystLua_Node(at))
    , m_node2(new KelvoAnalystLua_Node(at))
{
    m_attributes.typeName = QStringLiteral("线段");
    m_attributes.type = 0;
    KelvoAnalystLua_AnalysisAlgorithmsLine::nextSerial();
    m_attributes.selected = true;
    m_node1->attributes()->active = true;
    m_node2->attributes()->active = false;
}

KelvoAnalystLua_AnalysisAlgorithmsLine::~KelvoAnalystLua_AnalysisAlgorithmsLine()
{
    delete m_node1;
    delete m_node2;
}

KelvoAnalystLua_AnalysisAlgorithmsInterface* KelvoAnalystLua_AnalysisAlgorithmsLine::clone(const QPoint& at) const
{
    return placed(new KelvoAnalystLua_AnalysisAlgorithmsLine(at));
}

KelvoAnalystLua_AnalysisAlgorithmsLine::EndHit KelvoAnalystLua_AnalysisAlgorithmsLine::hitEnds(const QPoint& p, double* d)
{
    m_node1->attributes()->active = false;
    m_node2->attributes()->active = false;
    m_node2->hitTest(p, d);
    if (*d - 5.0 < 0.0001) {
        m_node2->attributes()->active = true;
        return EndHit::Node2;
    }
    if (!KelvoAnalystLua_Node::nodesCoincide(m_node1, m_node2)) {
        m_node1->hitTest(p, d);
        if (*d - 5.0 < 0.0001) {
            m_node1->attributes()->active = true;
            return EndHit::Node1;
        }
    }
    return EndHit::None;
}

bool KelvoAnalystLua_AnalysisAlgorithmsLine::hitTest(const QPoint& p, double* distance)
{
    double d = 0.0;
    if (hitEnds(p, &d) != EndHit::None) {
        *distance = 0.0;
        return true;
    }
    tAnalysisAlgorithmAttributes* a1 = m_node1->attributes();
    tAnalysisAlgorithmAttributes* a2 = m_node2->attributes();
    *distance = distanceToSegment(a1->point, a2->point, p);
    if (*distance < 5.0) {
        a1->active = true;
        a2->active = true;
    }
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsLine::hitSegmentFirst(const QPoint& p, double* distance,
                                                             const std::function<double()>& elements)
{
    double d = 0.0;
    KelvoAnalystLua_AnalysisAlgorithmsLine::hitTest(p, &d);
    if (d < double(0.0001f)) {
        *distance = d;
        return true;
    }
    *distance = qMin(d, elements());
    if (*distance < 5.0) {
        m_node1->attributes()->active = true;
        m_node2->attributes()->active = true;
    }
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsLine::hitNodesFirst(const QPoint& p, double* distance,
                                                           const std::function<double()>& elements)
{
    double d = 0.0;
    const EndHit end = hitEnds(p, &d);
    if (end == EndHit::Node2) {
        *distance = 0.0;
        return true;
    }
    if (end == EndHit::Node1) {
        // node1 moves the whole figure.
        *distance = d;
        m_node2->attributes()->active = true;
        return true;
    }
    *distance = qMin(d, elements());
    if (*distance <= 5.0) {
        m_node1->attributes()->active = true;
        m_node2->attributes()->active = true;
    }
    return true;
}

bool KelvoAnalystLua_AnalysisAlgorithmsLine::hitBox(const QPoint& p, double* distance)
{
    double d = 0.0;
    const EndHit end = hitEnds(p, &d);
    if (end != EndHit::None) {
        *distance = end == EndHit::Node2 ? 0.0 : d;
        return true;
    }
    tAnalysisAlgorithmAttributes* a1 = m_node1->attributes();
    tAnalysisAlgorithmAttributes* a2 = m_node2->attributes();
    const QRect box = QRect(a1->point, a2->point).normalized();
    *distance = d;
    if (p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom()) {
        *distance = 0.0;
        a1->active = true;
        a2->active = true;
    }
    return true;
}

QLine KelvoAnalystLua_AnalysisAlgorithmsLine::areaColumn(int x) const
{
    const QRect area = areaRect();
    return QLine(x, area.top(), x, area.bottom() + 1);
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::drawNodes(QPainter* painter)
{
    m_node1->draw(painter);
    m_node2->draw(painter);
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::screenToData()
{
    m_node1->screenToData();
    m_node2->screenToData();
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::dataToScreen()
{
    m_node1->dataToScreen();
    m_node2->dataToScreen();
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::moveBy(const QPoint& delta)
{
    QPoint d = delta;
    if (!m_attributes.moveX)
        d.setX(0);
    if (!m_attributes.moveY)
        d.setY(0);
    if (!m_attributes.selected)
        return;
    m_node1->moveBy(d);
    m_node2->moveBy(d);
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::draw(QPainter* painter)
{
    if (!m_attributes.visible)
        return;
    drawNodes(painter);
    const QPoint a = m_node1->attributes()->point;
    const QPoint b = m_node2->attributes()->point;
    if (a == b)
        return;
    painter->save();
    painter->setPen(m_attributes.pen);
    painter->drawLine(a, b);
    QPoint outA;
    QPoint outB;
    borderPoints(a, b, &outA, &outB);
    if (m_attributes.extendStart)
        painter->drawLine(a, outA);
    if (m_attributes.extendEnd)
        painter->drawLine(b, outB);
    painter->restore();
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::toggleSelected()
{
    // A segment placed by a click has its ends on one point and could not be
    // found again once its end squares were hidden.
    if (KelvoAnalystLua_Node::nodesCoincide(m_node1, m_node2)) {
        m_attributes.selected = true;
        return;
    }
    m_attributes.selected = !m_attributes.selected;
    m_node1->attributes()->visible = m_attributes.selected;
    m_node2->attributes()->visible = m_attributes.selected;
}

void KelvoAnalystLua_AnalysisAlgorithmsLine::setPool(KelvoAnalystLua_AnalysisAlgorithmsContext* pool)
{
    KelvoAnalystLua_AnalysisAlgorithmsBase::setPool(pool);
    if (!pool)
        return;
    m_node1->setPool(pool);
    m_node2->setPool(pool);
}

int KelvoAnalystLua_AnalysisAlgorithmsLine::nextSerial()
{
    return takeSerial(&sCounter);
}

int KelvoAnalystLua_AnalysisAlgorithmsLine::serialCount() const
{
    return sCounter;
}
