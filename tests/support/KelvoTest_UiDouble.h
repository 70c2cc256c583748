#pragma once

#include "KelvoAnalyst_DataManagerUi.h"

#include <QList>
#include <QVariant>
#include <functional>

// The windows around the data manager, recording what they are asked. A
// login dialog runs `duringDialog` (a login, say) and returns. The
// dispatcher records its calls unless it is `busy` (it drops them then, as
// the main window's does); the chooser answers `chosen`.
class KelvoTest_UiDouble : public KelvoAnalyst_DataManagerUi
{
public:
    struct Attached
    {
        QString indicator;
        QString caption;
        QObject* link;
    };
    struct Func
    {
        int func;
        QVariant para;
    };
    struct Dialog
    {
        int autoLogin;
        QString message;
        LoginPage page;
    };

    void attachLink(const QString& indicator, const QString& caption, QObject* link) override;
    ITradeInf* tradeInterface() override;
    void execFunc(int func, const QVariant& para) override;
    bool isExecuting() override;
    bool tradePanelVisible() override;
    void setTradePanelVisible(bool visible) override;
    tMerp* chooseMerp() override;
    void initAfterLogin() override;
    void runLoginDialog(int autoLogin, const QString& message, LoginPage page) override;
    bool isLoginDialogOpen() override;
    void closeUpdateDialog() override;
    void refreshQuoteMarkets() override;
    void exitApplication() override;

    QList<Attached> attached;
    QList<Func> funcs;
    QList<Dialog> dialogs;
    ITradeInf* trade = nullptr;
    bool busy = false;
    bool tradePanelShown = false;
    tMerp* chosen = nullptr;
    int choosings = 0;
    bool dialogOpen = false;
    std::function<void()> duringDialog;
    int initialised = 0;
    int updateDialogsClosed = 0;
    int marketRefreshes = 0;
    int exits = 0;
};
