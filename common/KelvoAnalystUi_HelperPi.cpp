/*
 * Replaces a widget's painting with a turning wheel through an event filter. start() and stop()
 * set the animated flag, while the timer also follows the widget's Show and Hide events. Each tick
 * advances the angle and requests a repaint, and the Paint event that follows draws the wheel.
 */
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
    // The widget now owns the helper, so m_target stays valid for as long as the helper lives.
    setParent(m_target);
    m_target->installEventFilter(this);
}

void KelvoAnalystUi_HelperPi::start()
{
    if (!m_target)
        return;
    m_animated = true;
    // On a hidden widget only the flag is set; the Show event starts the timer later.
    if (m_target->isVisible())
        startTicking();
    repaintTarget();
}

void KelvoAnalystUi_HelperPi::stop()
{
    if (!m_target)
        return;
    m_animated = false;
    stopTicking();
    repaintTarget();
}

bool KelvoAnalystUi_HelperPi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Show && isAnimated())
        startTicking();
    else if (event->type() == QEvent::Hide)
        stopTicking();
    if (event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    if (!isAnimated())
        return false;
    QPainter painter(m_target);
    BusyWheelPainter::paint(painter, m_target->size(), m_angle, Qt::black, kRadiusFactor);
    // Returning true keeps the Paint event from the widget, which would otherwise draw over the
    // wheel.
    return true;
}

void KelvoAnalystUi_HelperPi::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return QObject::timerEvent(event);
    // Twelve steps of 30 degrees make a turn, 480 ms at 40 ms a step; 330 wraps to 0.
    m_angle = (m_angle + 30) % 360;
    repaintTarget();
}

void KelvoAnalystUi_HelperPi::repaintTarget()
{
    m_target->update();
}

void KelvoAnalystUi_HelperPi::startTicking()
{
    // start() and a Show event can both get here; a second timer would overwrite the id of the
    // first, which could then not be stopped.
    if (m_timerId == -1)
        m_timerId = startTimer(kDelayMs);
}

void KelvoAnalystUi_HelperPi::stopTicking()
{
    if (m_timerId == -1)
        return;
    killTimer(m_timerId);
    m_timerId = -1;
}
