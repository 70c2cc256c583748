#pragma once

#include "KelvoTrade_Windows.h"

// The windows of the trade widget as empty stand-ins: each view and the
// class window is a plain widget named after the class it stands for; forms
// and order dialogs do not open. The root object's windows until the account
// views and order dialogs are built.
class KelvoTrade_PlaceholderWindows final : public KelvoTrade_Windows
{
public:
    static const char* viewName(AccountView view);

    QWidget* createAccountView(AccountView view, QWidget* page) override;
    QLabel* createRiskLabel(QWidget* parent) override;
    QWidget* createMerpClassWindow() override;
    void showMerpClass(QWidget* classWindow, const QString& code) override;
    void openSimulantApplyWindow(QKelvoTrade* session) override;
    void openChangePasswordWindow() override;
    void runOrderDialog(const OrderDialog& dialog) override;
};
