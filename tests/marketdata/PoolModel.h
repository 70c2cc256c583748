#pragma once

#include "KelvoAnalyst_DataPool.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"

#include <QList>
#include <QVector>

// The model the data pool's and the market tables' cases share: market 7
// with three commodities, market 9 with one.
namespace PoolModel {

inline tLoginMerp merpEntry(const QString& code, const QString& name, int index, int precision = 2)
{
    tLoginMerp entry;
    entry.code = code;
    entry.name = name;
    entry.index = index;
    entry.precision = precision;
    entry.diff = 1.5;
    entry.unit = 10;
    entry.unitOperator = 1;
    return entry;
}

inline tLoginMarket marketEntry(const QString& id, const QString& name, const QVector<tLoginMerp>& merps)
{
    tLoginMarket entry;
    entry.id = id;
    entry.name = name;
    entry.type = 2;
    entry.tradeMarket = true;
    entry.index = 3;
    entry.unit = 100;
    entry.unitOperator = 0;
    entry.expireTime = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    entry.merps = merps;
    return entry;
}

inline const QVector<tLoginMarket>& login()
{
    static const QVector<tLoginMarket> markets = {
        marketEntry("7", "上海黄金",
                    {merpEntry("AG", "白银", 10), merpEntry("AU", "黄金", 11, 31), merpEntry("CU", "铜", 12)}),
        marketEntry("9", "现货", {merpEntry("OIL", "原油", 20)}),
    };
    return markets;
}

// Rebuilds the pool with login(): the commodity handles in the order they
// were added; the market handles go to `marketHandles`.
inline QList<int> build(KelvoAnalyst_DataPool* pool, QList<int>* marketHandles)
{
    pool->rebuildLuaDataPool();
    marketHandles->clear();
    QList<int> merpHandles;
    for (const tLoginMarket& market : login()) {
        const int marketHandle = pool->addMarket(market);
        *marketHandles << marketHandle;
        for (const tLoginMerp& merp : market.merps)
            merpHandles << pool->addMerp(marketHandle, merp);
    }
    return merpHandles;
}

} // namespace PoolModel
