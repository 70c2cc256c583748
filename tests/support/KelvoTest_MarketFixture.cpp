/*
 * Fills the shared data pool with login markets and their commodities so that tests can look the
 * items up by code. The short rebuild() describes one market and passes it to the general one,
 * which sets the flags, empties the model and then adds each market and its entries. ag() and au()
 * search market 7, so after a rebuild with a list they depend on what that list holds.
 */
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_Lua.h"

#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"

namespace {

tLoginMerp loginMerp(const QString& code, int index)
{
    tLoginMerp entry;
    entry.code = code;
    entry.name = code;
    entry.index = index;
    entry.diff = 2;
    return entry;
}

} // namespace

KelvoTest_MarketFixture::KelvoTest_MarketFixture(const QString& configPath)
    : m_config(new KelvoAnalyst_ConfigHelper(configPath))
    , m_host(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()))
{
}

KelvoTest_MarketFixture::~KelvoTest_MarketFixture()
{
    // The host takes the pool with it; the configuration goes last.
    m_host.reset();
    m_config.reset();
}

KelvoAnalyst_DataPool* KelvoTest_MarketFixture::pool() const
{
    return KelvoAnalyst_DataPool::instance();
}

bool KelvoTest_MarketFixture::rebuild(int marketType, unsigned int flags)
{
    tLoginMarket market;
    market.id = QString::number(kMarket);
    market.name = QStringLiteral("上海黄金");
    market.type = marketType;
    market.unit = 100;
    market.unitOperator = 0;
    market.merps = {loginMerp(QStringLiteral("AG"), 10), loginMerp(QStringLiteral("AU"), 11)};
    return rebuild(QVector<tLoginMarket>{market}, flags);
}

bool KelvoTest_MarketFixture::rebuild(const QVector<tLoginMarket>& markets, unsigned int flags)
{
    // Set before anything is added, because the flags decide which kind of item a commodity gets.
    m_config->flags = flags;
    pool()->rebuildLuaDataPool();
    // Stays true when there is nothing to add. Below, addMerp() stands left of the &&, so the
    // remaining commodities are still added after one has failed.
    bool added = true;
    for (const tLoginMarket& market : markets) {
        const int handle = pool()->addMarket(market);
        for (const tLoginMerp& entry : market.merps)
            added = pool()->addMerp(handle, entry) > 0 && added;
    }
    return added;
}

tMerp* KelvoTest_MarketFixture::ag() const
{
    return pool()->findMerp(kMarket, QStringLiteral("AG"));
}

tMerp* KelvoTest_MarketFixture::au() const
{
    return pool()->findMerp(kMarket, QStringLiteral("AU"));
}

qint64 KelvoTest_MarketFixture::serverSecs(const QDateTime& local)
{
    // The epoch count does not depend on the time zone of `local`: midnight UTC on 1 January 1970
    // gives 0 + 28800.
    return local.toSecsSinceEpoch() + 8 * 3600;
}

KelvoTest_MarketFrames::QuoteWords KelvoTest_MarketFixture::quote(float price, qint32 volume, const QDateTime& local,
                                                                  float amount)
{
    return KelvoTest_MarketFrames::quoteWords(price, volume, serverSecs(local), amount);
}
