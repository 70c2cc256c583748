/*
 * Turns a wheel with one QObject timer whose ticks advance an angle and ask for a repaint;
 * BusyWheelPainter does the drawing. m_animated says whether the wheel is turning, m_timerId
 * whether a timer runs (-1 for none), and the two differ while a turning wheel is hidden.
 * Starting, stopping, showing and hiding all go through startTicking() and stopTicking(), which
 * keep at most one timer alive.
 */
#include "QProgressIndicator.h"

#include "BusyWheelPainter.h"

#include <QPainter>
#include <QTimerEvent>

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void QProgressIndicator::startAnimation()
{
    if (isAnimated())
        return;
    m_animated = true;
    m_angle = 0;
    if (isVisible() || m_ticksWhileHidden)
        startTicking();
}

void QProgressIndicator::stopAnimation()
{
    if (!isAnimated())
        return;
    m_animated = false;
    stopTicking();
    // Clears the last drawn spokes, as no further tick will repaint.
    update();
}

void QProgressIndicator::setAnimationDelay(int delay)
{
    m_delay = delay;
    // Tests the timer, not m_animated: a hidden turning wheel without a timer takes the new delay
    // when shown.
    if (m_timerId == -1)
        return;
    stopTicking();
    startTicking();
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    m_displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setTicksWhileHidden(bool ticks)
{
    m_ticksWhileHidden = ticks;
    if (ticks && isAnimated())
        startTicking();
    else if (!ticks && !isVisible())
        stopTicking();
}

void QProgressIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(50, 50);
}

int QProgressIndicator::heightForWidth(int width) const
{
    return width;
}

void QProgressIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // From 330 the angle wraps to 0, so twelve ticks make a turn, about 480 ms at the default
    // delay.
    m_angle = (m_angle + 30) % 360;
    update();
}

void QProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (isAnimated())
        startTicking();
}

void QProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_ticksWhileHidden)
        stopTicking();
}

void QProgressIndicator::startTicking()
{
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay);
}

void QProgressIndicator::stopTicking()
{
    if (m_timerId == -1)
        return;
    killTimer(m_timerId);
    m_timerId = -1;
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!m_displayedWhenStopped && !isAnimated())
        return;
    QPainter painter(this);
    BusyWheelPainter::paint(painter, size(), m_angle, m_color, m_radiusFactor);
}
