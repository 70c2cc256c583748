#pragma once

#include <QSet>
#include <QString>

class ITradeInf;
class QObject;

// What the data manager asks of the windows around it: the main window's
// status bar, trading plug-in, quote page and set-up after a login, the login
// and update dialogs and the tray. The main window implements it and hands
// itself to KelvoAnalyst_DataManager::setUi; it clears that again before it
// goes. Without one, the data manager keeps the market data going and skips
// these calls. Everything runs in the GUI thread.
class KelvoAnalyst_DataManagerUi
{
public:
    enum LoginPage { SignInPage, RegisterPage };

    // Shows a link's state on the status-bar indicator of that object name
    // ("indicator_price", "indicator_graph") under the caption.
    virtual void attachLink(const QString& indicator, const QString& caption, QObject* link) = 0;
    // The loaded trading plug-in's interface; null when no plug-in is bound.
    virtual ITradeInf* tradeInterface() = 0;
    // The main window's set-up once the links of a login are started.
    virtual void initAfterLogin() = 0;
    // Creates the login dialog with autoLogin and the message, opens it on
    // the page, runs it modally and destroys it. On the sign-in page the
    // tray's relogin action is disabled while the dialog runs.
    virtual void runLoginDialog(int autoLogin, const QString& message, LoginPage page) = 0;
    virtual bool isLoginDialogOpen() = 0;
    // Closes the update dialog when one is open.
    virtual void closeUpdateDialog() = 0;
    // The quote page takes the markets of the new login.
    virtual void refreshQuoteMarkets() = 0;
    // Hides the tray icon and ends the event loop with exit code 0.
    virtual void exitApplication() = 0;
    // HK-stock subscription: the commodity numbers (merpIndex) of the chart
    // areas that are visible and show a commodity, and whether the quote
    // page is the page shown.
    virtual QSet<int> visibleChartMerps() = 0;
    virtual bool isQuotePageShown() = 0;

protected:
    ~KelvoAnalyst_DataManagerUi() = default;
};
