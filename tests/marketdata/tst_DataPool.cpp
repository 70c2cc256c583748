#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_StderrCapture.h"
#include "LuaMarketTables.h"
#include "LuaStack.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"
#include "tMerpIterator.h"

#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

tLoginMerp merpEntry(const QString& code, const QString& name, int index, int precision = 2)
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

tLoginMarket marketEntry(const QString& id, const QString& name, const QVector<tLoginMerp>& merps)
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

// The model the cases share: market 7 with three commodities, market 9 with one.
const QVector<tLoginMarket>& login()
{
    static const QVector<tLoginMarket> markets = {
        marketEntry("7", "上海黄金",
                    {merpEntry("AG", "白银", 10), merpEntry("AU", "黄金", 11, 31), merpEntry("CU", "铜", 12)}),
        marketEntry("9", "现货", {merpEntry("OIL", "原油", 20)}),
    };
    return markets;
}

void setFloatWord(tMerpQuote& quote, int word, float value)
{
    std::memcpy(&quote.words[word], &value, sizeof value);
}

struct VisitLog
{
    int stopAt = 0;
    QList<tMerp*> seen;
};

void visit(tMerp* merp, void* context, bool* goOn)
{
    auto* log = static_cast<VisitLog*>(context);
    log->seen << merp;
    if (log->seen.size() == log->stopAt)
        *goOn = false;
}

} // namespace

// The data pool of a script host running the demonstration script folder.
class tst_DataPool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void createdByTheHostWithItsClocks();
    void mirrorSeenFromLua();
    void recordsTakeTheLoginEntries();
    void lookups();
    void lookupsByHandleFromScriptTables();
    void unknownMarketAddsNothing();
    void sameMarketNumberTwice();
    void rebuildLeavesOldTablesResolvingToNothing();
    void forEachMerpStopsWhenAsked();
    void tradeInfo();
    void resetPendingRequests();
    void pushDetailHasTwentyTwoEntries();
    void pushersPushNothingForWhatIsGone();
    void historyToLua_data();
    void historyToLua();
    void iteratorValidity();
    void refreshTimerAsksForRepaint();
    void scriptSideThatIsNoTable_data();
    void scriptSideThatIsNoTable();

private:
    // Rebuilds the pool with login(); returns the commodity handles in the
    // order they were added.
    QList<int> build();
    // What `return <expression>` gives, as text.
    QByteArray text(const QString& expression);
    void run(const QString& chunk);
    lua_State* L() const { return m_host->interpreter(); }
    KelvoAnalyst_DataPool* pool() const { return KelvoAnalyst_DataPool::instance(); }

    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
    QList<int> m_marketHandles;
};

void tst_DataPool::initTestCase()
{
    KelvoTest_StderrCapture capture;
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    QCOMPARE(capture.text(), QByteArray());
    run("savedDataPoolNew = DataPoolMeta.new");
}

void tst_DataPool::cleanupTestCase()
{
    m_host.reset();
    QVERIFY(!KelvoAnalyst_DataPool::instance());
    QVERIFY(!KelvoAnalyst_ServerTimeSyncLogin::instance());
    QVERIFY(!KelvoAnalyst_ServerTimeSyncPrice::instance());
}

void tst_DataPool::init()
{
    lua_settop(L(), 0);
    run("DataPoolMeta.new = savedDataPoolNew");
}

QList<int> tst_DataPool::build()
{
    pool()->rebuildLuaDataPool();
    m_marketHandles.clear();
    QList<int> merpHandles;
    for (const tLoginMarket& market : login()) {
        const int marketHandle = pool()->addMarket(market);
        m_marketHandles << marketHandle;
        for (const tLoginMerp& merp : market.merps)
            merpHandles << pool()->addMerp(marketHandle, merp);
    }
    return merpHandles;
}

QByteArray tst_DataPool::text(const QString& expression)
{
    return KelvoTest_Lua::valueText(L(), expression);
}

void tst_DataPool::run(const QString& chunk)
{
    const int top = lua_gettop(L());
    const bool ok = m_host->runString(chunk);
    const QByteArray error = ok ? QByteArray() : QByteArray(lua_tostring(L(), -1));
    lua_settop(L(), top);
    QVERIFY2(ok, error.constData());
}

void tst_DataPool::createdByTheHostWithItsClocks()
{
    QVERIFY(pool());
    QVERIFY(pool()->inherits("KelvoAnalyst_DataPool"));
    QCOMPARE(pool()->qt_metacast("Singleton<KelvoAnalyst_DataPool>"),
             static_cast<void*>(static_cast<Singleton<KelvoAnalyst_DataPool>*>(pool())));
    QCOMPARE(pool()->loginClock(), KelvoAnalyst_ServerTimeSyncLogin::instance());
    QCOMPARE(pool()->priceClock(), KelvoAnalyst_ServerTimeSyncPrice::instance());
    QVERIFY(pool()->loginClock());
    QCOMPARE(pool()->loginClock()->parent(), pool());
    QCOMPARE(pool()->priceClock()->parent(), pool());
    QVERIFY(!pool()->firstMerp());
}

void tst_DataPool::mirrorSeenFromLua()
{
    const QList<int> handles = build();
    QCOMPARE(text("getmetatable(datapool) == DataPoolMeta"), QByteArray("true"));
    QCOMPARE(text("#datapool[7].merps"), QByteArray("3"));
    QCOMPARE(text("#datapool[9].merps"), QByteArray("1"));
    QCOMPARE(text("datapool[7].__uuid"), QByteArray::number(m_marketHandles[0]));
    QCOMPARE(text("datapool[9].__uuid"), QByteArray::number(m_marketHandles[1]));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(text(QString("datapool[7].merps[%1].__uuid").arg(i + 1)), QByteArray::number(handles[i]));
    QCOMPARE(text("datapool:merpsOf(9)[1].__uuid"), QByteArray::number(handles[3]));
    QCOMPARE(text("getmetatable(datapool[7]) == debug.getregistry()['market.meta']"), QByteArray("true"));
    QCOMPARE(text("getmetatable(datapool[7].merps[2]) == debug.getregistry()['merp.meta']"), QByteArray("true"));
    QCOMPARE(text("tostring(datapool[9].merps[1])"), QByteArray("ZozivUrar userdata"));
    // The tables are the registered ones, not copies.
    QCOMPARE(text(QString("debug.getregistry()[%1] == datapool[7].merps[3]").arg(handles[2])), QByteArray("true"));
}

void tst_DataPool::recordsTakeTheLoginEntries()
{
    build();
    const tMarket* market = pool()->markets().value(m_marketHandles[0]).data();
    QVERIFY(market);
    QCOMPARE(market->name, QStringLiteral("上海黄金"));
    QCOMPARE(int(market->id), 7);
    QCOMPARE(int(market->type), 2);
    QCOMPARE(int(market->tradable), 1);
    QCOMPARE(market->index, 3);
    QCOMPARE(int(market->unit), 100);
    QCOMPARE(int(market->unitMultiplies), 0);
    QCOMPARE(market->expireTime, QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    QCOMPARE(market->merps.size(), 3);
    QCOMPARE(market->merpHandles.keys(), (QList<QString>{"AG", "AU", "CU"}));

    const tMerp* au = pool()->findMerp(7, "AU");
    QVERIFY(au);
    QCOMPARE(au->name, QStringLiteral("黄金"));
    QCOMPARE(au->diff, 1.5);
    QCOMPARE(au->merpIndex, 11);
    QCOMPARE(int(au->unit), 10);
    QCOMPARE(int(au->unitMultiplies), 1);
    // The low five bits, signed.
    QCOMPARE(int(au->precision), -1);
    QCOMPARE(int(pool()->findMerp(7, "AG")->precision), 2);
    QCOMPARE(au->marketId, 7);
    QCOMPARE(au->pool, pool());

    // A market number that is no number reads as 0.
    tLoginMarket odd = marketEntry("x7", "odd", {});
    odd.type = 13;
    odd.unit = 0x7ffffff;
    odd.unitOperator = 3;
    const int oddHandle = pool()->addMarket(odd);
    const tMarket* oddMarket = pool()->markets().value(oddHandle).data();
    QCOMPARE(int(oddMarket->id), 0);
    QCOMPARE(int(oddMarket->type), 5);
    QCOMPARE(int(oddMarket->unit), 0x3ffffff);
    QCOMPARE(int(oddMarket->unitMultiplies), 1);
    QCOMPARE(text("datapool[0].__uuid"), QByteArray::number(oddHandle));
}

void tst_DataPool::lookups()
{
    const QList<int> handles = build();
    const tMarket* gold = pool()->markets().value(m_marketHandles[0]).data();
    const tMarket* spot = pool()->markets().value(m_marketHandles[1]).data();
    tMerp* au = pool()->findMerp(7, "AU");
    tMerp* oil = pool()->findMerp(9, "OIL");
    QVERIFY(au && oil);
    QCOMPARE(au->handle, handles[1]);
    QVERIFY(!pool()->findMerp(7, "OIL"));
    QVERIFY(!pool()->findMerp(8, "AU"));

    QCOMPARE(pool()->merpById(20), oil);
    QCOMPARE(pool()->merpById(11), au);
    QVERIFY(!pool()->merpById(99));

    QCOMPARE(pool()->marketOf(au), gold);
    QCOMPARE(pool()->marketOf(oil), spot);
    QVERIFY(!pool()->marketOf(nullptr));

    QCOMPARE(pool()->merpFromHandle(handles[3]), oil);
    QCOMPARE(pool()->marketOfHandle(handles[3]), spot);
    QCOMPARE(pool()->marketOfHandle(handles[0]), gold);
    // A market's own handle names no commodity.
    QVERIFY(!pool()->marketOfHandle(m_marketHandles[0]));
    QVERIFY(!pool()->merpFromHandle(m_marketHandles[0]));
    QCOMPARE(pool()->nameOfHandle(m_marketHandles[0]), QStringLiteral("上海黄金"));
    QCOMPARE(pool()->nameOfHandle(handles[2]), QStringLiteral("铜"));
    for (int nothing : {0, -4, 1 << 30}) {
        QVERIFY(!pool()->merpFromHandle(nothing));
        QVERIFY(!pool()->marketOfHandle(nothing));
        QCOMPARE(pool()->nameOfHandle(nothing), QString());
    }

    // The smallest market handle, then its smallest commodity handle.
    const int firstMarket = *std::min_element(m_marketHandles.begin(), m_marketHandles.end());
    const QList<int> firstMarketMerps = firstMarket == m_marketHandles[0] ? handles.mid(0, 3) : handles.mid(3);
    QCOMPARE(pool()->firstMerp()->handle, *std::min_element(firstMarketMerps.begin(), firstMarketMerps.end()));
}

void tst_DataPool::lookupsByHandleFromScriptTables()
{
    build();
    run("chosen = datapool[7].merps[2]");
    lua_getglobal(L(), "chosen");
    const int handle = LuaStack::handleOf(L(), -1);
    lua_pop(L(), 1);
    QCOMPARE(pool()->merpFromHandle(handle), pool()->findMerp(7, "AU"));
    QCOMPARE(pool()->nameOfHandle(handle), QStringLiteral("黄金"));
    QCOMPARE(pool()->marketOfHandle(handle), pool()->marketOf(pool()->findMerp(7, "AU")));

    QVERIFY(LuaMarketTables::pushInfoByHandle(L(), *pool(), handle));
    QCOMPARE(lua_gettop(L()), 1);
    QStringList info;
    LuaStack::readArrayValues(L(), nullptr, nullptr, &info);
    QCOMPARE(info, (QStringList{"上海黄金", "黄金", "AU"}));
    lua_settop(L(), 0);
}

void tst_DataPool::unknownMarketAddsNothing()
{
    build();
    const int unknown = 1 << 30;
    QCOMPARE(pool()->addMerp(unknown, merpEntry("NEW", "新", 77)), -1);
    QCOMPARE(pool()->addMerp(m_marketHandles[0] + m_marketHandles[1] + 1000, merpEntry("NEW", "新", 77)), -1);
    QVERIFY(!pool()->merpById(77));
    QCOMPARE(text("#datapool[7].merps + #datapool[9].merps"), QByteArray("4"));
    int merps = 0;
    for (const auto& market : pool()->markets())
        merps += market->merps.size();
    QCOMPARE(merps, 4);
}

void tst_DataPool::sameMarketNumberTwice()
{
    build();
    const int again = pool()->addMarket(marketEntry("7", "又一个", {}));
    QCOMPARE(pool()->markets().size(), 3);
    QVERIFY(pool()->markets().contains(m_marketHandles[0]));
    QCOMPARE(text("datapool[7].__uuid"), QByteArray::number(again));
    QCOMPARE(text("#datapool[7].merps"), QByteArray("0"));
    // Found by number is the newer market, which has no commodities.
    QVERIFY(!pool()->findMerp(7, "AU"));
    const int newAu = pool()->addMerp(again, merpEntry("AU", "新金", 30));
    QCOMPARE(pool()->findMerp(7, "AU")->handle, newAu);
    QCOMPARE(pool()->findMerp(7, "AU")->name, QStringLiteral("新金"));
}

void tst_DataPool::rebuildLeavesOldTablesResolvingToNothing()
{
    const QList<int> oldHandles = build();
    run("oldDatapool = datapool; oldMerps = {}; for i, merp in ipairs(datapool[7].merps) do oldMerps[i] = merp end");
    QSharedPointer<tMerp> kept = pool()->markets().value(m_marketHandles[0])->merps.value(oldHandles[0]);

    const QList<int> newHandles = build();
    QCOMPARE(text("oldDatapool ~= datapool"), QByteArray("true"));
    QCOMPARE(pool()->findMerp(9, "OIL")->handle, newHandles[3]);

    // Lua hands out the freed numbers again, yet no old table names a new
    // record. The first one's record is still held, so its table still names
    // it, but the pool no longer answers for it.
    bool numberReused = false;
    for (int i = 1; i <= 3; ++i) {
        const int number = text(QString("oldMerps[%1].__uuid").arg(i)).toInt();
        numberReused = numberReused || newHandles.contains(number);
        lua_getglobal(L(), "oldMerps");
        lua_rawgeti(L(), -1, i);
        const int handle = LuaStack::handleOf(L(), -1);
        lua_settop(L(), 0);
        QCOMPARE(handle, i == 1 ? kept->handle : 0);
        QVERIFY(!pool()->merpFromHandle(handle));
        QVERIFY(!LuaMarketTables::pushDetailByHandle(L(), *pool(), handle));
        QCOMPARE(lua_gettop(L()), 0);
    }
    QVERIFY(numberReused);

    QVERIFY(!newHandles.contains(kept->handle));
    QVERIFY(!pool()->merpFromHandle(kept->handle));
    QCOMPARE(pool()->nameOfHandle(kept->handle), QString());
    QVERIFY(pool()->marketOf(kept.data())->merps.value(kept->handle) != kept);
}

void tst_DataPool::forEachMerpStopsWhenAsked()
{
    const QList<int> handles = build();
    VisitLog all;
    pool()->forEachMerp(visit, &all);
    QCOMPARE(all.seen.size(), 4);
    QList<tMerp*> expected;
    for (const auto& market : pool()->markets())
        for (const auto& merp : market->merps)
            expected << merp.data();
    QCOMPARE(all.seen, expected);

    VisitLog three;
    three.stopAt = 3;
    pool()->forEachMerp(visit, &three);
    QCOMPARE(three.seen, expected.mid(0, 3));

    VisitLog first;
    first.stopAt = 1;
    pool()->forEachMerp(visit, &first);
    QCOMPARE(first.seen.size(), 1);
}

void tst_DataPool::tradeInfo()
{
    build();
    const QVariantList info = pool()->tradeInfo(pool()->findMerp(7, "CU"));
    QCOMPARE(info.size(), 5);
    QCOMPARE(info[0], QVariant(7));
    QCOMPARE(info[1], QVariant(QStringLiteral("CU")));
    QMap<int, QStringList> byHandle;
    for (const auto& merp : pool()->markets().value(m_marketHandles[0])->merps)
        byHandle.insert(merp->handle, QStringList{merp->code, merp->name});
    QCOMPARE(byHandle.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(info[2 + i], QVariant(byHandle.values()[i]));
    QVERIFY(byHandle.values().contains(QStringList{"CU", "铜"}));

    QVERIFY(pool()->tradeInfo(nullptr).isEmpty());
    tMerp stranger(pool());
    stranger.marketId = 55;
    QVERIFY(pool()->tradeInfo(&stranger).isEmpty());
}

void tst_DataPool::resetPendingRequests()
{
    build();
    tMerp* ag = pool()->findMerp(7, "AG");
    tMerp* oil = pool()->findMerp(9, "OIL");
    ag->dataStates = {1, 2, 3, 1, 0, 0, 0, 0, 0, 1};
    oil->dataStates[6] = 1;
    pool()->resetPendingRequests();
    QCOMPARE(ag->dataStates, (QVector<int>{0, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(oil->dataStates, QVector<int>(10, 0));
}

void tst_DataPool::pushDetailHasTwentyTwoEntries()
{
    build();
    tMerp* au = pool()->findMerp(7, "AU");
    tMerpQuote& quote = *au->quote;
    // Prices (float words) 100 + word, volumes (int words) 1000 + word.
    for (int word = 0; word < 20; ++word) {
        const bool isInt = word == 6 || (word >= 8 && word % 2 == 0);
        if (isInt)
            quote.words[word] = quint32(1000 + word);
        else
            setFloatWord(quote, word, 100.5f + word);
    }
    quote.words[6] = quint32(-5);

    QVERIFY(LuaMarketTables::pushDetailByHandle(L(), *pool(), au->handle));
    QCOMPARE(lua_gettop(L()), 1);
    lua_setglobal(L(), "detail");
    QCOMPARE(text("#detail"), QByteArray("22"));
    QCOMPARE(text("detail[1]"), QByteArray("AU"));
    QCOMPARE(text("detail[2]"), GbkCodec::fromUnicode(QStringLiteral("黄金")));
    const QList<double> expected = {100.5, 101.5, 102.5, 103.5, 104.5, 105.5, -5,    107.5, 109.5, 1008,
                                    115.5, 1014,  111.5, 1010,  117.5, 1016,  113.5, 1012,  119.5, 1018};
    for (int i = 0; i < expected.size(); ++i) {
        lua_getglobal(L(), "detail");
        lua_rawgeti(L(), -1, 3 + i);
        QVERIFY(lua_type(L(), -1) == LUA_TNUMBER);
        QCOMPARE(lua_tonumber(L(), -1), expected[i]);
        lua_settop(L(), 0);
    }

    QVERIFY(LuaMarketTables::pushDetail(L(), au));
    QCOMPARE(lua_gettop(L()), 1);
    lua_settop(L(), 0);

    QVERIFY(LuaMarketTables::pushApv(L(), *pool(), au->handle));
    QCOMPARE(lua_gettop(L()), 2);
    QCOMPARE(lua_tonumber(L(), 1), 107.5);
    QCOMPARE(lua_tonumber(L(), 2), -5.0);
    lua_settop(L(), 0);
}

void tst_DataPool::pushersPushNothingForWhatIsGone()
{
    const QList<int> handles = build();
    const int marketHandle = m_marketHandles[0];
    tMerp* ag = pool()->findMerp(7, "AG");
    ag->quote.reset();
    lua_pushliteral(L(), "untouched");
    QVERIFY(!LuaMarketTables::pushDetail(L(), nullptr));
    QVERIFY(!LuaMarketTables::pushDetail(L(), ag));
    QVERIFY(!LuaMarketTables::pushApv(L(), *pool(), handles[0]));
    QVERIFY(!LuaMarketTables::pushDetailByHandle(L(), *pool(), marketHandle));
    QVERIFY(!LuaMarketTables::pushInfoByHandle(L(), *pool(), marketHandle));
    QVERIFY(!LuaMarketTables::pushMerpInfo(L(), nullptr, ag));
    pool()->rebuildLuaDataPool();
    for (int handle : handles) {
        QVERIFY(!LuaMarketTables::pushInfoByHandle(L(), *pool(), handle));
        QVERIFY(!LuaMarketTables::pushApv(L(), *pool(), handle));
        QVERIFY(!LuaMarketTables::pushDetailByHandle(L(), *pool(), handle));
    }
    QCOMPARE(lua_gettop(L()), 1);
    QCOMPARE(QByteArray(lua_tostring(L(), 1)), QByteArray("untouched"));
    lua_settop(L(), 0);
}

void tst_DataPool::historyToLua_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstPoint");

    QTest::newRow("count 0: an empty table") << 0 << 4;
    QTest::newRow("negative count: an empty table") << -3 << 4;
    QTest::newRow("the newest two") << 2 << 2;
    QTest::newRow("count equal to the size") << 4 << 0;
    QTest::newRow("count above the size: every point") << 50 << 0;
}

void tst_DataPool::historyToLua()
{
    QFETCH(int, count);
    QFETCH(int, firstPoint);

    tMerp merp(nullptr);
    QCOMPARE(LuaMarketTables::historyToLua(L(), merp.ticks, 5), 0);
    QCOMPARE(lua_gettop(L()), 0);

    const QDateTime start(QDate(2024, 5, 8), QTime(10, 0));
    // Volumes 100, 150, 120 (the day's count went back), 180.
    merp.ticks.addPoint(start, 10, 100);
    merp.ticks.addPoint(start.addSecs(1), 11, 150);
    merp.ticks.addPoint(start.addSecs(2), 9, 120);
    merp.ticks.addPoint(start.addSecs(3), 9.5, 180.9);
    const QList<QList<double>> rows = {
        {double(start.toMSecsSinceEpoch()), 10, 0, 0},
        {double(start.addSecs(1).toMSecsSinceEpoch()), 11, 50, 1},
        {double(start.addSecs(2).toMSecsSinceEpoch()), 9, 120, -2},
        {double(start.addSecs(3).toMSecsSinceEpoch()), 9.5, 60, 0.5},
    };

    QCOMPARE(LuaMarketTables::historyToLua(L(), merp.ticks, count), 1);
    QCOMPARE(lua_gettop(L()), 1);
    QCOMPARE(int(lua_rawlen(L(), 1)), rows.size() - firstPoint);
    for (int i = firstPoint; i < rows.size(); ++i) {
        lua_rawgeti(L(), 1, i - firstPoint + 1);
        QCOMPARE(int(lua_rawlen(L(), -1)), 4);
        for (int field = 0; field < 4; ++field) {
            lua_rawgeti(L(), -1, field + 1);
            QCOMPARE(lua_tonumber(L(), -1), rows[i][field]);
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
    }
    lua_settop(L(), 0);
}

void tst_DataPool::iteratorValidity()
{
    build();
    tMerp* au = pool()->findMerp(7, "AU");
    tMarket* gold = pool()->marketOf(au);
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 0; i < 3; ++i)
        bars << QSharedPointer<tBar>(new tBar(false));
    au->histories.insert(0, bars);
    au->histories.insert(6, bars);
    const QVector<QSharedPointer<tBar>>* series = &au->histories.constFind(0).value();

    auto iterator = [&](int position, int period = 0) {
        return tMerpIterator{pool()->generation(), series, position, gold->handle, au->handle, period, au};
    };
    tMerpIterator good = iterator(2);
    QVERIFY(LuaMarketTables::isIteratorLive(*pool(), &good));
    QVERIFY(LuaMarketTables::isIteratorOnBar(good));
    QCOMPARE(good.series, series);
    QVERIFY(LuaMarketTables::pushIteratorMerpInfo(L(), *pool(), good));
    QStringList info;
    LuaStack::readArrayValues(L(), nullptr, nullptr, &info);
    QCOMPARE(info, (QStringList{"上海黄金", "黄金", "AU"}));
    lua_settop(L(), 0);

    struct Case
    {
        const char* name;
        tMerpIterator it;
    };
    // Off the bars, an iterator still walks its history.
    const std::vector<Case> offBars = {
        {"past the last bar", iterator(3)},
        {"before the first bar", iterator(-1)},
    };
    for (Case c : offBars) {
        QVERIFY2(LuaMarketTables::isIteratorLive(*pool(), &c.it), c.name);
        QVERIFY2(!LuaMarketTables::isIteratorOnBar(c.it), c.name);
        QVERIFY2(c.it.series == series, c.name);
    }

    const tMerpIterator otherMarket{pool()->generation(), series, 0, m_marketHandles[1], au->handle, 0, au};
    const tMerpIterator noSeries{pool()->generation(), nullptr, 0, gold->handle, au->handle, 0, au};
    // Handles and addresses may come back after a rebuild; the generation does not.
    const tMerpIterator earlierModel{pool()->generation() - 1, series, 0, gold->handle, au->handle, 0, au};
    const std::vector<Case> dead = {
        {"another period's history", iterator(1, 6)},  {"a period without history", iterator(1, 4)},
        {"commodity not in that market", otherMarket}, {"no series", noSeries},
        {"of an earlier model", earlierModel},
    };
    for (Case c : dead) {
        QVERIFY2(!LuaMarketTables::isIteratorLive(*pool(), &c.it), c.name);
        QVERIFY2(!c.it.series, c.name);
        QVERIFY2(!LuaMarketTables::isIteratorOnBar(c.it), c.name);
    }

    // A history shortened under the iterator: still live, off the bars now.
    tMerpIterator shortened = good;
    au->histories[0].resize(2);
    QVERIFY(LuaMarketTables::isIteratorLive(*pool(), &shortened));
    QVERIFY(!LuaMarketTables::isIteratorOnBar(shortened));

    QVERIFY(!LuaMarketTables::pushIteratorMerpInfo(L(), *pool(), earlierModel));
    QCOMPARE(lua_gettop(L()), 0);

    // The same numbers after a rebuild name nothing of the new model.
    build();
    tMerpIterator stale = good;
    QVERIFY(!LuaMarketTables::isIteratorLive(*pool(), &stale));
    QVERIFY(!stale.series);
    QVERIFY(!LuaMarketTables::pushIteratorMerpInfo(L(), *pool(), good));
    QCOMPARE(lua_gettop(L()), 0);
}

void tst_DataPool::refreshTimerAsksForRepaint()
{
    KelvoTest_SignalWaiter repaint(pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);
    QTimer* timer = KelvoAnalyst_DataPool::refreshTimer();
    QCOMPARE(timer, KelvoAnalyst_DataPool::refreshTimer());
    timer->setSingleShot(true);
    timer->start(1);
    QVERIFY(repaint.wait(1, 5000));
    QVERIFY(repaint.stays(1, 50));
}

void tst_DataPool::scriptSideThatIsNoTable_data()
{
    QTest::addColumn<QString>("constructor");
    QTest::addColumn<QByteArray>("datapoolType");
    QTest::addColumn<QByteArray>("error");

    QTest::newRow("a number") << "DataPoolMeta.new = function() return 42 end" << QByteArray("number") << QByteArray();
    QTest::newRow("a table that refuses entries")
        << "DataPoolMeta.new = function() return setmetatable({}, {__newindex = function() error('no entries') end}) "
           "end"
        << QByteArray("table") << QByteArray("no entries");
    QTest::newRow("a failing constructor") << "DataPoolMeta.new = function() error('constructor broke') end"
                                           << QByteArray("nil") << QByteArray("constructor broke");
    QTest::newRow("no constructor") << "DataPoolMeta.new = nil" << QByteArray("nil") << QByteArray();
}

void tst_DataPool::scriptSideThatIsNoTable()
{
    QFETCH(QString, constructor);
    QFETCH(QByteArray, datapoolType);
    QFETCH(QByteArray, error);

    run(constructor);
    KelvoTest_StderrCapture capture;
    const QList<int> handles = build();
    const QByteArray written = capture.text();

    QCOMPARE(text("type(datapool)"), datapoolType);
    if (error.isEmpty())
        QCOMPARE(written, QByteArray());
    else
        QVERIFY2(written.contains(error), written.constData());
    QCOMPARE(lua_gettop(L()), 0);
    // The model itself is complete.
    QCOMPARE(handles.size(), 4);
    QVERIFY(!handles.contains(-1));
    QCOMPARE(pool()->merpFromHandle(handles[3]), pool()->findMerp(9, "OIL"));
    QCOMPARE(text("getmetatable(debug.getregistry()[" + QString::number(handles[3])
                  + "]) == "
                    "debug.getregistry()['merp.meta']"),
             QByteArray("true"));
}

int main(int argc, char* argv[])
{
    tst_DataPool test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_DataPool.moc"
