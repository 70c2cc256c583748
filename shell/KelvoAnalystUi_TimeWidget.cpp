/*
 * Redraws itself on a one-second timer and reads the clock anew in each paint, so no time is
 * stored between ticks.
 */
#include "KelvoAnalystUi_TimeWidget.h"

#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"

#include <QPainter>
#include <QTimerEvent>

namespace {

const KelvoAnalyst_ServerTimeSync* shownClock()
{
    // Chosen on every call, so a changed flag or a clock created later shows at the next repaint.
    if (KelvoAnalyst_ConfigHelper::flagSet(F_USE_HKSTOCK_INTERFACE))
        return KelvoAnalyst_ServerTimeSyncPrice::instance();
    return KelvoAnalyst_ServerTimeSyncLogin::instance();
}

} // namespace

KelvoAnalystUi_TimeWidget::KelvoAnalystUi_TimeWidget(QWidget* parent)
    : QWidget(parent)
    , m_timerId(startTimer(1000))
{
}

QString KelvoAnalystUi_TimeWidget::timeText() const
{
    const KelvoAnalyst_ServerTimeSync* clock = shownClock();
    return clock ? clock->currentTime().toString(QStringLiteral("hh:mm:ss")) : QString();
}

void KelvoAnalystUi_TimeWidget::timerEvent(QTimerEvent* event)
{
    // Timers started by other code on this widget belong to the base class.
    if (event->timerId() != m_timerId)
        return QWidget::timerEvent(event);
    update();
}

void KelvoAnalystUi_TimeWidget::paintEvent(QPaintEvent*)
{
    const QString text = timeText();
    // An empty text means there is no clock to read, and the widget stays blank.
    if (text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(Qt::yellow);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text);
}
