/*
 * Turns dispatched functions into a back stack. record changes func and para in place for a back
 * request and hands anything else to shouldRecord, which compares it with the newest entry and,
 * for the quote table, with what the form shows at that moment.
 */
#include "KelvoAnalystUi_MainWindow_ReturnHelpper.h"

#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoLogging.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"

#include <QDebug>
#include <QStackedWidget>

KelvoAnalystUi_MainWindow::ReturnHelpper::ReturnHelpper(KelvoAnalystUi_MainWindow* window)
    : QObject(window)
    , m_window(window)
    , m_neverRecorded{FUNC_UPDATE, FUNC_OPEN_URL, FUNC_TRADE_PANEL, FUNC_TRADE, FUNC_SELFCONF_0, FUNC_FORUM_PANEL}
{
}

bool KelvoAnalystUi_MainWindow::ReturnHelpper::record(int& func, QVariant& para)
{
    if (func == FUNC_RETURN) {
        if (m_entries.size() < 2)
            return true;
        m_entries.removeLast();
        // With A, B, C stored, back drops C and yields B, which stays as the newest entry, so the
        // next back yields A.
        func = m_entries.last().func;
        para = m_entries.last().para;
    } else {
        if (shouldRecord(func, para))
            m_entries.append({func, para});
        while (m_entries.size() > kMaxEntries)
            m_entries.removeFirst();
    }
    qCDebug(lcMainWindow).noquote() << QStringLiteral("redolist ") + QString::number(m_entries.size());
    return false;
}

bool KelvoAnalystUi_MainWindow::ReturnHelpper::shouldRecord(int func, const QVariant& para) const
{
    if (m_neverRecorded.contains(func))
        return false;
    if (m_entries.isEmpty() || m_entries.last().func != func)
        return true;
    if (func != FUNC_TREND || !para.isValid())
        return false;
    Ui_KelvoAnalystUi_MainWindow* ui = m_window->form();
    if (!ui || !ui->trend)
        return false;
    if (para.toInt() != ui->trend->currentPage())
        return true;
    // The same page number still counts as a new step when another widget is in front of the quote
    // table.
    return ui->stack->currentWidget() != ui->trend;
}
