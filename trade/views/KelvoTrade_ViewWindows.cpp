/*
 * Creates the trade windows behind the KelvoTrade_Windows interface and connects some of them to
 * the session. Account views and the risk label are returned under the parent the caller gives,
 * while the two account forms have no parent and are placed and shown here. The pending-order view
 * made here is a QPeltClient_OrderWindow.
 */
#include "KelvoTrade_ViewWindows.h"

#include "CenterOnScreen.h"
#include "QKelvoTrade.h"
#include "QPeltClient_BankrollWindow.h"
#include "QPeltClient_ChangePasswordWindow.h"
#include "QPeltClient_HoldWindow.h"
#include "QPeltClient_MerpClassShow.h"
#include "QPeltClient_OrderWindow.h"
#include "QPeltClient_RiskLabel.h"
#include "QPeltClient_SimulantApplyWindow.h"
#include "QPeltClient_ValueInsuredPositionWindow.h"
#include "QTradeHoldWindow.h"
#include "RunOrderDialog.h"

QWidget* KelvoTrade_ViewWindows::createAccountView(AccountView view, QWidget* page)
{
    switch (view) {
    case OrderWindow:
        return new QPeltClient_OrderWindow(page);
    case BankrollWindow:
        return new QPeltClient_BankrollWindow(page);
    case HoldWindow:
        return new QTradeHoldWindow(page);
    case ValueInsuredPositionWindow:
        return new QPeltClient_ValueInsuredPositionWindow(page);
    case MergedHoldWindow:
        return new QPeltClient_HoldWindow(page);
    }
    // With no default case, a compiler can warn about an enumerator left out; a value that matches
    // no case yields null.
    return nullptr;
}

QLabel* KelvoTrade_ViewWindows::createRiskLabel(QWidget* parent)
{
    // Without a session the label is still returned, only unconnected.
    QPeltClient_RiskLabel* label = new QPeltClient_RiskLabel(parent);
    // A risk rate that falls low asks once for the account again, so the
    // line is not judged on stale funds.
    if (QKelvoTrade* session = QKelvoTrade::instance())
        QObject::connect(label, &QPeltClient_RiskLabel::signal_loadUserInfo, session, &QKelvoTrade::slot_loadUserInfo);
    return label;
}

QWidget* KelvoTrade_ViewWindows::createMerpClassWindow()
{
    return new QPeltClient_MerpClassShow(*this);
}

void KelvoTrade_ViewWindows::showMerpClass(QWidget* classWindow, const QString& code)
{
    // Callers hold the class window as a plain QWidget, so the cast checks its type; null or
    // another kind of widget is ignored.
    if (QPeltClient_MerpClassShow* window = qobject_cast<QPeltClient_MerpClassShow*>(classWindow))
        window->showMerpClass(code);
}

void KelvoTrade_ViewWindows::openSimulantApplyWindow(QKelvoTrade* session)
{
    QPeltClient_SimulantApplyWindow* form = new QPeltClient_SimulantApplyWindow;
    // A null session skips this connection, yet the form still opens.
    if (session)
        QObject::connect(form, &QPeltClient_SimulantApplyWindow::signal_simulate, session, &QKelvoTrade::slot_simulate);
    openOver(form, session);
    form->show();
    form->raise();
}

void KelvoTrade_ViewWindows::openChangePasswordWindow()
{
    QPeltClient_ChangePasswordWindow* form = new QPeltClient_ChangePasswordWindow;
    openOver(form, QKelvoTrade::instance());
    form->show();
    form->raise();
}

// The leading :: picks the free function; without it the member would call itself without end.
void KelvoTrade_ViewWindows::runOrderDialog(const OrderDialog& dialog)
{
    ::runOrderDialog(dialog);
}
