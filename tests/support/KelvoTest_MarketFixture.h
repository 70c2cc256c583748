#pragma once

#include "KelvoTest_MarketFrames.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <memory>

class KelvoAnalystLua_ScriptHost;
class KelvoAnalyst_ConfigHelper;
class KelvoAnalyst_DataPool;
class tMerp;
struct tLoginMarket;

// A configuration without flags (read from configPath, by default none) and
// a script host running the fixture
// scripts, whose data pool is filled with market 7 (unit 100, divided) and
// its commodities "AG" (merpIndex 10, diff 2) and "AU" (merpIndex 11). The
// test's main runs it with KelvoTest_Lua::execWithScriptFolder.
class KelvoTest_MarketFixture
{
public:
    static constexpr int kMarket = 7;

    explicit KelvoTest_MarketFixture(const QString& configPath = QStringLiteral("/nonexistent/Configs.xml"));
    ~KelvoTest_MarketFixture();

    KelvoAnalyst_ConfigHelper& config() { return *m_config; }
    KelvoAnalyst_DataPool* pool() const;

    // A fresh model with the market of the given type; the flags set to
    // `flags` (an HK-stock model gives its commodities HK-stock items).
    // False when a commodity could not be added.
    bool rebuild(int marketType = 0, unsigned int flags = 0);
    // A fresh model of these markets instead.
    bool rebuild(const QVector<tLoginMarket>& markets, unsigned int flags = 0);

    tMerp* ag() const;
    tMerp* au() const;

    // Seconds of the server clock (8 hours ahead of UTC) at a local time.
    static qint64 serverSecs(const QDateTime& local);
    static KelvoTest_MarketFrames::QuoteWords quote(float price, qint32 volume, const QDateTime& local,
                                                    float amount = 0.0f);

private:
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};
