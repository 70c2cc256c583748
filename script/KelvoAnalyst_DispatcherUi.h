#pragma once

#include <QVariant>

class ITradeInf;
class QWidget;
class tMerp;

// Function codes of the main window's dispatcher (execFunc). Buttons carry
// theirs in the dynamic property "func", their parameter in "para".
enum FuncCode {
    FUNC_MORE_MERP = 0,   // the multi-commodity charts
    FUNC_MORE_PERIOD = 1, // [market number, commodity code, ...]: the multi-period charts
    FUNC_TREND = 2,       // int page index of the quote-table page, from 0
    FUNC_KLINE = 3,       // [market number, commodity code, period]
    FUNC_FENSHI = 4,      // as FUNC_KLINE; anything else: the focused commodity's time-sharing chart
    FUNC_RETURN = 5,      // back to the previous page
    FUNC_UPDATE = 6,      // the update check
    FUNC_OPEN_URL = 7,    // URL text, opened outside the program
    FUNC_INNER_WEB = 8,   // URL text, may be empty: the information page
    FUNC_TRADE_PANEL = 9, // int: show (not 0) or hide (0) the trade panel; anything else toggles it
    FUNC_TRADE = 10,      // trade the current commodity
    FUNC_SELFCONF_0 = 11, // the build's web actions, with a text
    FUNC_SELFCONF_1 = 12,
    FUNC_MERP_CLASS = 13,  // commodity code: the commodity class page
    FUNC_FORUM_PANEL = 14, // as FUNC_TRADE_PANEL for the forum panel
    FUNC_QUICK_TRADE = 15, // quick trade of the current commodity
    FUNC_SELFCONF_2 = 16,
    FUNC_MESSAGE_BASE = 17, // + n: class n of the message page
    FUNC_MESSAGE_LAST = 117,
};

// What the script bindings and the window-wide keys ask of the main window:
// its function dispatcher, the trade panel, the commodity chooser, the page
// it shows and the trading plug-in it bound. The main window publishes
// itself with setCurrent once it is built and withdraws before it goes;
// while none is published, current() is null and callers do nothing.
// Everything runs in the GUI thread.
class KelvoAnalyst_DispatcherUi
{
public:
    static KelvoAnalyst_DispatcherUi* current();
    static void setCurrent(KelvoAnalyst_DispatcherUi* ui);
    // The published window's trading plug-in; null without either.
    static ITradeInf* currentTrade();

    // The function dispatcher (FuncCode): returns when the function is done;
    // a call made while another one runs is dropped.
    virtual void execFunc(int func, const QVariant& para) = 0;
    // True from the start to the end of an execFunc call.
    virtual bool isExecuting() = 0;
    virtual bool tradePanelVisible() = 0;
    virtual void setTradePanelVisible(bool visible) = 0;
    // Runs the commodity chooser modally; the chosen commodity, null when it
    // was cancelled or nothing was chosen.
    virtual tMerp* chooseMerp() = 0;
    // The page the window's page stack shows.
    virtual QWidget* currentPage() = 0;
    // The loaded trading plug-in's interface; null when no plug-in is bound.
    virtual ITradeInf* tradeInterface() = 0;

protected:
    ~KelvoAnalyst_DispatcherUi() = default;
};
