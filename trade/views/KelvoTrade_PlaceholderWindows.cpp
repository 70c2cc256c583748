#include "KelvoTrade_PlaceholderWindows.h"

#include <QDialog>
#include <QLabel>

const char* KelvoTrade_PlaceholderWindows::viewName(AccountView view)
{
    switch (view) {
    case OrderWindow:
        return "QPeltClient_OrderWindow";
    case BankrollWindow:
        return "QPeltClient_BankrollWindow";
    case HoldWindow:
        return "QTradeHoldWindow";
    case ValueInsuredPositionWindow:
        return "QPeltClient_ValueInsuredPositionWindow";
    case MergedHoldWindow:
        return "QPeltClient_HoldWindow";
    }
    return "";
}

QWidget* KelvoTrade_PlaceholderWindows::createAccountView(AccountView view, QWidget* page)
{
    QWidget* placeholder = new QWidget(page);
    placeholder->setObjectName(QString::fromLatin1(viewName(view)));
    return placeholder;
}

QLabel* KelvoTrade_PlaceholderWindows::createRiskLabel(QWidget* parent)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("QPeltClient_RiskLabel"));
    return label;
}

QWidget* KelvoTrade_PlaceholderWindows::createMerpClassWindow()
{
    QDialog* window = new QDialog;
    window->setObjectName(QStringLiteral("QPeltClient_MerpClassShow"));
    return window;
}

void KelvoTrade_PlaceholderWindows::showMerpClass(QWidget*, const QString&) { }

void KelvoTrade_PlaceholderWindows::openSimulantApplyWindow(QKelvoTrade*) { }

void KelvoTrade_PlaceholderWindows::openChangePasswordWindow() { }

void KelvoTrade_PlaceholderWindows::runOrderDialog(const OrderDialog&) { }
