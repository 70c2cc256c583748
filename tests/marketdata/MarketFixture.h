#pragma once

#include "BarText.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_MarketFrames.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"

#include <QtTest>
#include <memory>

// A configuration without flags and a script host running the fixture
// scripts, whose data pool is filled with market 7 (unit 100, divided) and
// its commodities "AG" (merpIndex 10, diff 2) and "AU" (merpIndex 11). The
// test's main runs it with KelvoTest_Lua::execWithScriptFolder.
class MarketFixture
{
public:
    static constexpr int kMarket = 7;

    MarketFixture()
        : m_config(new KelvoAnalyst_ConfigHelper(QStringLiteral("/nonexistent/Configs.xml")))
        , m_host(new KelvoAnalystLua_ScriptHost)
    {
    }
    ~MarketFixture()
    {
        // The host takes the pool with it; the configuration goes last.
        m_host.reset();
        m_config.reset();
    }

    KelvoAnalyst_ConfigHelper& config() { return *m_config; }
    KelvoAnalyst_DataPool* pool() const { return KelvoAnalyst_DataPool::instance(); }

    // A fresh model with the market of the given type; flags cleared.
    void rebuild(int marketType = 0)
    {
        m_config->flags = 0;
        tLoginMarket market;
        market.id = QString::number(kMarket);
        market.name = QStringLiteral("上海黄金");
        market.type = marketType;
        market.unit = 100;
        market.unitOperator = 0;
        market.merps = {merp(QStringLiteral("AG"), 10), merp(QStringLiteral("AU"), 11)};
        pool()->rebuildLuaDataPool();
        const int handle = pool()->addMarket(market);
        for (const tLoginMerp& entry : market.merps)
            QVERIFY(pool()->addMerp(handle, entry) > 0);
    }

    tMerp* ag() const { return pool()->findMerp(kMarket, QStringLiteral("AG")); }
    tMerp* au() const { return pool()->findMerp(kMarket, QStringLiteral("AU")); }

    // Seconds of the server clock (8 hours ahead of UTC) at a local time.
    static qint64 serverSecs(const QDateTime& local) { return local.toSecsSinceEpoch() + 8 * 3600; }
    static KelvoTest_MarketFrames::QuoteWords quote(float price, qint32 volume, const QDateTime& local,
                                                    float amount = 0.0f)
    {
        return KelvoTest_MarketFrames::quoteWords(price, volume, serverSecs(local), amount);
    }

private:
    static tLoginMerp merp(const QString& code, int index)
    {
        tLoginMerp entry;
        entry.code = code;
        entry.name = code;
        entry.index = index;
        entry.diff = 2;
        return entry;
    }

    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};
