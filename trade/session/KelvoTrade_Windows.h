#pragma once

#include <QString>

class QKelvoTrade;
class QLabel;
class QWidget;

// What the root object and the session controller ask of the plug-in's
// windows: the account views of the trade widget's pages and its risk label,
// the commodity class window, the demo-account forms and the order dialogs.
// They reach the windows through here alone: the root object hands its
// windows to the session it makes (tests hand in a recorder). GUI thread
// only.
class KelvoTrade_Windows
{
public:
    // The views the session places on its tab pages.
    enum AccountView {
        OrderWindow,                // QPeltClient_OrderWindow, page "挂牌信息"
        BankrollWindow,             // QPeltClient_BankrollWindow, page "资金信息"
        HoldWindow,                 // QTradeHoldWindow, page "未保价订单"
        ValueInsuredPositionWindow, // QPeltClient_ValueInsuredPositionWindow, page "保价订单"
        MergedHoldWindow,           // QPeltClient_HoldWindow, page "持仓信息"
    };

    // The order dialogs and what their openers hand them.
    enum OrderDialogKind {
        KelvoTradeWindow,
        QPeltClient_TradeWindow,
        QPeltClient_QuickTradeWindow,
        QPeltClient_PingCanWindow,
    };
    struct OrderDialog
    {
        OrderDialogKind kind = KelvoTradeWindow;
        // The window it is opened from (topMostParent of the opener; may be
        // null); the dialog opens over it, or over the window in use.
        QWidget* parent = nullptr;
        // Constructor arguments of QPeltClient_TradeWindow.
        int style = 0;
        int flag = 0;
        QString text;
        // setMerpInfo: code, name, market, and the detail text (product name).
        QString code;
        QString name;
        int market = 0;
        QString detail;
        // QPeltClient_QuickTradeWindow::setSmId; -1 without a merchandise detail.
        int smId = -1;
        // setOrderKind: 0 opens a position, 1 closes one.
        int orderKind = 0;
        int maxNumber = 0;
        int positionId = 0;
        int buyPosition = 0;
        int address = 0;
        bool t5Close = false;
    };

    // Creates a view as a child of page; the view connects itself to the
    // session's signals.
    virtual QWidget* createAccountView(AccountView view, QWidget* page) = 0;
    // The risk label of the form; the session connects its position signals
    // to its slot_ChangeRiskLabel() when it has one.
    virtual QLabel* createRiskLabel(QWidget* parent) = 0;
    // The commodity class window, made once, without a parent.
    virtual QWidget* createMerpClassWindow() = 0;
    virtual void showMerpClass(QWidget* classWindow, const QString& code) = 0;
    // The demo-account application form; a new account reaches
    // session->slot_simulate.
    virtual void openSimulantApplyWindow(QKelvoTrade* session) = 0;
    // The demo-account password form of a test user.
    virtual void openChangePasswordWindow() = 0;
    // Runs an order dialog modally; returns when it has closed.
    virtual void runOrderDialog(const OrderDialog& dialog) = 0;

protected:
    ~KelvoTrade_Windows() = default;
};
