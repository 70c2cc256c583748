#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_WaitFor.h"
#include "LuaMarketTables.h"
#include "LuaStack.h"
#include "PoolModel.h"

#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using PoolModel::marketEntry;
using PoolModel::merpEntry;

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
    return PoolModel::build(pool(), &m_marketHandles);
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

void tst_DataPool::refreshTimerAsksForRepaint()
{
    KelvoTest_SignalWaiter repaint(pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);
    QTimer* timer = KelvoAnalyst_DataPool::refreshTimer();
    QCOMPARE(timer, KelvoAnalyst_DataPool::refreshTimer());
    timer->setSingleShot(true);
    timer->start(1);
    QVERIFY(repaint.wait(1, kKelvoTestPatienceMs));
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
