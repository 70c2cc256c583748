#include "KelvoTrade_PlaceholderWindows.h"

#include <QDialog>

QWidget* KelvoTrade_PlaceholderWindows::createMerpClassWindow()
{
    QDialog* window = new QDialog;
    window->setObjectName(QStringLiteral("QPeltClient_MerpClassShow"));
    return window;
}

void KelvoTrade_PlaceholderWindows::showMerpClass(QWidget*, const QString&) { }

void KelvoTrade_PlaceholderWindows::openSimulantApplyWindow(QKelvoTrade*) { }

void KelvoTrade_PlaceholderWindows::openChangePasswordWindow() { }
