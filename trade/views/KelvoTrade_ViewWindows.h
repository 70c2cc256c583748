#pragma once

#include "KelvoTrade_Windows.h"

// The windows the plug-in ships: the funds page, the holdings tables, the
// risk label, the commodity class window, the demo-account forms and the
// order dialogs; the pending-order view is still a stand-in
// (KelvoTrade_PlaceholderWindows).
class KelvoTrade_ViewWindows final : public KelvoTrade_Windows
{
public:
    QWidget* createAccountView(AccountView view, QWidget* page) override;
    QLabel* createRiskLabel(QWidget* parent) override;
    QWidget* createMerpClassWindow() override;
    void showMerpClass(QWidget* classWindow, const QString& code) override;
    void openSimulantApplyWindow(QKelvoTrade* session) override;
    void openChangePasswordWindow() override;
    void runOrderDialog(const OrderDialog& dialog) override;
};
