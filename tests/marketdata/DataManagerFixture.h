#pragma once

#include "ITradeInf.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataManagerUi.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_MarketCentre.h"
#include "KelvoTest_SignalWaiter.h"

#include <QtTest>
#include <functional>
#include <memory>

// The trading plug-in as the data manager sees it: every command recorded.
class TradeDouble : public ITradeInf
{
public:
    struct Command
    {
        int cmd;
        QVariant paras;
    };

    void sendCommand(int cmd, QVariant paras) override { commands.append({cmd, paras}); }
    QWidget* widgetFor(QWidget*, int) override { return nullptr; }
    bool isTestUser() override { return false; }

    QList<Command> commands;
};

// The windows around the data manager, recording what it asks of them. A
// login dialog runs `duringDialog` (a login, say) and returns.
class UiDouble : public KelvoAnalyst_DataManagerUi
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

    void attachLink(const QString& indicator, const QString& caption, QObject* link) override
    {
        attached.append({indicator, caption, link});
    }
    ITradeInf* tradeInterface() override { return trade; }
    void execFunc(int func, const QVariant& para) override
    {
        if (!busy)
            funcs.append({func, para});
    }
    bool isExecuting() override { return busy; }
    bool tradePanelVisible() override { return tradePanelShown; }
    void setTradePanelVisible(bool visible) override { tradePanelShown = visible; }
    tMerp* chooseMerp() override { return chosen; }
    void initAfterLogin() override { ++initialised; }
    void runLoginDialog(int autoLogin, const QString& message, LoginPage page) override
    {
        dialogs.append({autoLogin, message, page});
        dialogOpen = true;
        if (duringDialog)
            duringDialog();
        dialogOpen = false;
    }
    bool isLoginDialogOpen() override { return dialogOpen; }
    void closeUpdateDialog() override { ++updateDialogsClosed; }
    void refreshQuoteMarkets() override { ++marketRefreshes; }
    void exitApplication() override { ++exits; }

    QList<Attached> attached;
    QList<Dialog> dialogs;
    QList<Func> funcs;
    ITradeInf* trade = nullptr;
    bool busy = false;
    bool tradePanelShown = false;
    tMerp* chosen = nullptr;
    bool dialogOpen = false;
    std::function<void()> duringDialog;
    int initialised = 0;
    int updateDialogsClosed = 0;
    int marketRefreshes = 0;
    int exits = 0;
};

// A configuration without flags, a temporary data folder and a script host
// running the fixture scripts, whose data manager talks to the doubles. The
// test's main runs it with KelvoTest_Lua::execWithScriptFolder.
class DataManagerFixture
{
public:
    DataManagerFixture()
        : m_config(new KelvoAnalyst_ConfigHelper(QStringLiteral("/nonexistent/Configs.xml")))
        , m_host(new KelvoAnalystLua_ScriptHost)
    {
        ui.trade = &trade;
        dm()->setUi(&ui);
    }
    ~DataManagerFixture()
    {
        dm()->setUi(nullptr);
        m_host.reset();
        m_config.reset();
    }

    KelvoAnalyst_ConfigHelper& config() { return *m_config; }
    KelvoAnalyst_DataManager* dm() const { return KelvoAnalyst_DataManager::instance(); }
    KelvoAnalyst_DataPool* pool() const { return KelvoAnalyst_DataPool::instance(); }
    lua_State* L() const { return m_host->interpreter(); }

    // Logs in on the centre's login server as the login dialog does: a new
    // login link named to the data manager; the result, null when none came.
    QSharedPointer<KelvoAnalyst_JsonParserLogin> login(KelvoTest_MarketCentre& centre,
                                                       std::unique_ptr<KelvoAnalyst_LoginInterface>* link)
    {
        link->reset(new KelvoAnalyst_LoginInterface);
        dm()->setLoginLink(link->get());
        KelvoTest_SignalWaiter ends(link->get(), &KelvoAnalyst_LoginInterface::signal_LoginEnd);
        (*link)->setLoginRequest(QStringLiteral("user"), QStringLiteral("secret"));
        (*link)->start(QStringLiteral("127.0.0.1"), short(centre.login().port()));
        if (!ends.wait(1, 10000))
            return {};
        return ends.at(0).value(0).value<QSharedPointer<KelvoAnalyst_JsonParserLogin>>();
    }

    // Reconnects of the quote link follow at once.
    void quickReconnects()
    {
        dm()->quoteLink()->setReconnectSecs(0);
        dm()->quoteLink()->setReconnectStepMs(1);
    }

    UiDouble ui;
    TradeDouble trade;

private:
    KelvoTest_DataHome m_home;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};
