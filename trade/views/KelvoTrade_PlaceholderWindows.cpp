#include "KelvoTrade_PlaceholderWindows.h"

#include <QDialog>

QWidget* KelvoTrade_PlaceholderWindows::createOrderWindow(QWidget* page)
{
    QWidget* placeholder = new QWidget(page);
    placeholder->setObjectName(QStringLiteral("QPeltClient_OrderWindow"));
    return placeholder;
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
