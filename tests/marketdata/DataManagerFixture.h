#pragma once

#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketCentre.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TradeDouble.h"
#include "KelvoTest_UiDouble.h"
#include "KelvoTest_WaitFor.h"

#include <QtTest>
#include <memory>

// A configuration without flags, a temporary data folder and a script host
// running the fixture scripts, whose data manager talks to the doubles. The
// test's main runs it with KelvoTest_Lua::execWithScriptFolder.
class DataManagerFixture
{
public:
    DataManagerFixture()
        : m_config(new KelvoAnalyst_ConfigHelper(QStringLiteral("/nonexistent/Configs.xml")))
        , m_host(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()))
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
        if (!ends.wait(1, kKelvoTestPatienceMs))
            return {};
        return ends.at(0).value(0).value<QSharedPointer<KelvoAnalyst_JsonParserLogin>>();
    }

    // Reconnects of the quote link follow at once.
    void quickReconnects()
    {
        dm()->quoteLink()->setReconnectSecs(0);
        dm()->quoteLink()->setReconnectStepMs(1);
    }

    KelvoTest_UiDouble ui;
    KelvoTest_TradeDouble trade;

private:
    KelvoTest_DataHome m_home;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};
