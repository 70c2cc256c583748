#pragma once

#include "KelvoAnalyst_DataManagerUi.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

// The windows around the data manager, recording what they are asked. A
// login dialog runs `duringDialog` (a login, say) and returns.
class KelvoTest_UiDouble : public KelvoAnalyst_DataManagerUi
{
public:
    struct Attached
    {
        QString indicator;
        QString caption;
        QObject* link;
    };
    struct Dialog
    {
        int autoLogin;
        QString message;
        LoginPage page;
    };

    void attachLink(const QString& indicator, const QString& caption, QObject* link) override;
    ITradeInf* tradeInterface() override;
    void initAfterLogin() override;
    void runLoginDialog(int autoLogin, const QString& message, LoginPage page) override;
    bool isLoginDialogOpen() override;
    void closeUpdateDialog() override;
    void refreshQuoteMarkets() override;
    void exitApplication() override;
    QSet<int> visibleChartMerps() override;
    bool isQuotePageShown() override;

    QList<Attached> attached;
    QList<Dialog> dialogs;
    ITradeInf* trade = nullptr;
    bool dialogOpen = false;
    std::function<void()> duringDialog;
    int initialised = 0;
    int updateDialogsClosed = 0;
    int marketRefreshes = 0;
    int exits = 0;
    // What the HK-stock subscription finds: with `chartsOnScreen` the
    // charts on screen in every window, as the main window finds them, else
    // `charts`; the quote page is shown when it is `quotePage`'s stack's
    // current page, else by `quotePageShown`.
    QSet<int> charts;
    bool quotePageShown = false;
    bool chartsOnScreen = false;
    QPointer<QWidget> quotePage;
};
