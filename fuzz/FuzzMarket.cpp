/*
 * Sets up a small, repeatable market for fuzz inputs: rebuild empties the data pool and refills
 * it, and merp looks up one of the two commodities. The application, configuration and script host
 * are made once, inside the first rebuild, and stay for later ones.
 */
#include "FuzzMarket.h"

#include "FuzzSupport.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"

namespace FuzzMarket {

namespace {

constexpr int kMarket = 7;
const char* const kCodes[] = {"AG", "AU"};
bool sWidgets = false;

void ensureHost()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    KelvoFuzz::ensureApplication("--script=" KELVO_SCRIPT_FIXTURE, sWidgets);
    // Both live for the run.
    new KelvoAnalyst_ConfigHelper(QStringLiteral("/nonexistent/Configs.xml"));
    new KelvoAnalystLua_ScriptHost;
}

} // namespace

void requireWidgets()
{
    sWidgets = true;
}

void rebuild(int marketType)
{
    ensureHost();
    // Cleared on each rebuild, so flags set during one input do not reach the next.
    KelvoAnalyst_ConfigHelper::instance()->flags = 0;
    tLoginMarket market;
    market.id = QString::number(kMarket);
    market.name = QStringLiteral("fuzz");
    market.type = marketType;
    market.unit = 100;
    for (int i = 0; i < 2; ++i) {
        tLoginMerp entry;
        entry.code = QString::fromLatin1(kCodes[i]);
        entry.name = entry.code;
        // "AG" gets index 10 and "AU" index 11.
        entry.index = 10 + i;
        entry.diff = 2;
        market.merps.append(entry);
    }
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    pool->rebuildLuaDataPool();
    const int handle = pool->addMarket(market);
    for (const tLoginMerp& entry : market.merps)
        FUZZ_CHECK(pool->addMerp(handle, entry) > 0);
}

tMerp* merp(int which)
{
    // The mask keeps any number within the two codes: 0 and 4 give "AG", 1 and 5 give "AU".
    return KelvoAnalyst_DataPool::instance()->findMerp(kMarket, QString::fromLatin1(kCodes[which & 1]));
}

} // namespace FuzzMarket
