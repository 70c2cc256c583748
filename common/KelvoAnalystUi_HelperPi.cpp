#include "KelvoAnalystUi_HelperPi.h"

#include "BusyWheelPainter.h"

#include <QEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QWidget>

namespace {

const double kRadiusFactor = 0.7;
const int kDelayMs = 40;

} // namespace

KelvoAnalystUi_HelperPi::KelvoAnalystUi_HelperPi(QWidget* parent, const QString& childName)
    : QObject(parent)
{
    if (!parent)
        return;
    m_target = childName.isEmpty() ? parent : parent->findChild<QWidget*>(childName);
    if (!m_target)
        return;
    setParent(m_target);
    m_target->installEventFilter(this);
}

void KelvoAnalystUi_HelperPi::start()
{
    if (!m_target)
        return;
    if (m_timerId == -1)
        m_timerId = startTimer(kDelayMs);
    repaintTarget();
}

void KelvoAnalystUi_HelperPi::stop()
{
    if (!m_target)
        return;
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    repaintTarget();
}

bool KelvoAnalystUi_HelperPi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target || event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    if (!isAnimated())
        return false;
    QPainter painter(m_target);
    BusyWheelPainter::paint(painter, m_target->size(), m_angle, Qt::black, kRadiusFactor);
    return true;
}

void KelvoAnalystUi_HelperPi::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return QObject::timerEvent(event);
    m_angle = (m_angle + 30) % 360;
    repaintTarget();
}

void KelvoAnalystUi_HelperPi::repaintTarget()
{
    m_target->update();
}
