/*
 * A 20 ms timer polls for a visible login dialog and hands each newly seen one to the next queued
 * act.
 */
#include "KelvoTest_LoginDriver.h"

#include "KelvoAnalystUi_Login.h"

KelvoTest_LoginDriver::KelvoTest_LoginDriver(const QList<Act>& acts)
    : m_acts(acts)
{
    startTimer(20);
}

void KelvoTest_LoginDriver::timerEvent(QTimerEvent*)
{
    KelvoAnalystUi_Login* dialog = KelvoAnalystUi_Login::instance();
    if (!dialog || !dialog->isVisible() || dialog == m_last || m_acts.isEmpty())
        return;
    // Noted before the act runs, because an act that spins an event loop lets this timer fire
    // again on the same dialog.
    m_last = dialog;
    ++m_done;
    m_acts.takeFirst()(dialog);
}
