/*
 * Checks how commodities, tick histories and bar iterators of the data pool arrive as Lua values.
 * One script host serves the whole run: it is made before the first case and dropped after the
 * last, and init() empties its stack each time, so the absolute stack indexes and lua_gettop()
 * counts below hold. Cases that need commodities call build() first, which refills the pool and
 * m_marketHandles, then look objects up, push them and read the results back off the stack. What
 * was looked up before a rebuild belongs to the earlier model; two cases rebuild on purpose to see
 * it refused.
 */
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_Lua.h"
#include "LuaMarketTables.h"
#include "LuaStack.h"
#include "PoolModel.h"
#include "tMarket.h"
#include "tMerp.h"
#include "tMerpIterator.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Stores the bit pattern of the float in one 32-bit word. A plain assignment would convert the
// number instead, turning 100.5 into 100.
void setFloatWord(tMerpQuote& quote, int word, float value)
{
    std::memcpy(&quote.words[word], &value, sizeof value);
}

} // namespace

// What the commodity, market and iterator functions hand to scripts, pushed
// from the data pool of a script host running the fixture script folder.
class tst_MarketTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pushDetailHasTwentyTwoEntries();
    void pushersPushNothingForWhatIsGone();
    void historyToLua_data();
    void historyToLua();
    void iteratorValidity();

private:
    QList<int> build() { return PoolModel::build(pool(), &m_marketHandles); }
    // What `return <expression>` gives, as text.
    QByteArray text(const QString& expression) { return KelvoTest_Lua::valueText(L(), expression); }
    lua_State* L() const { return m_host->interpreter(); }
    KelvoAnalyst_DataPool* pool() const { return KelvoAnalyst_DataPool::instance(); }

    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
    QList<int> m_marketHandles;
};

void tst_MarketTables::initTestCase()
{
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    QVERIFY(pool());
}

void tst_MarketTables::cleanupTestCase()
{
    m_host.reset();
}

void tst_MarketTables::init()
{
    // A case that fails halfway returns early and may leave values behind, which would shift the
    // indexes of the next one.
    lua_settop(L(), 0);
}

void tst_MarketTables::pushDetailHasTwentyTwoEntries()
{
    build();
    tMerp* au = pool()->findMerp(7, "AU");
    tMerpQuote& quote = *au->quote;
    // Prices (float words) 100 + word, volumes (int words) 1000 + word.
    for (int word = 0; word < 20; ++word) {
        // Integer words are 6 and the even ones from 8 to 18; 0 to 5, 7 and the odd ones from 9 to
        // 19 are floats. Word 9 thus holds 109.5 and word 8 holds 1008, so each value tells which
        // word it came from.
        const bool isInt = word == 6 || (word >= 8 && word % 2 == 0);
        if (isInt)
            quote.words[word] = quint32(1000 + word);
        else
            setFloatWord(quote, word, 100.5f + word);
    }
    // Replaces the 1006 from the loop: a negative number shows that this word is read as signed,
    // not as 4294967291.
    quote.words[6] = quint32(-5);

    QVERIFY(LuaMarketTables::pushDetailByHandle(L(), *pool(), au->handle));
    QCOMPARE(lua_gettop(L()), 1);
    lua_setglobal(L(), "detail");
    QCOMPARE(text("#detail"), QByteArray("22"));
    QCOMPARE(text("detail[1]"), QByteArray("AU"));
    // Lua strings carry GBK bytes here, so the expected name is encoded before the comparison.
    QCOMPARE(text("detail[2]"), GbkCodec::fromUnicode(QStringLiteral("黄金")));
    // Entries 3 to 22. Words 0 to 7 come in order, then pairs of a price and the volume stored one
    // word before it, taken from words 9/8, 15/14, 11/10, 17/16, 13/12 and 19/18. The pairs do not
    // follow the word order, so a reader that simply counts up fails here.
    const QList<double> expected = {100.5, 101.5, 102.5, 103.5, 104.5, 105.5, -5,    107.5, 109.5, 1008,
                                    115.5, 1014,  111.5, 1010,  117.5, 1016,  113.5, 1012,  119.5, 1018};
    for (int i = 0; i < expected.size(); ++i) {
        lua_getglobal(L(), "detail");
        lua_rawgeti(L(), -1, 3 + i);
        // lua_tonumber() also converts numeric strings and gives 0 for other types, so the type is
        // checked on its own.
        QVERIFY(lua_type(L(), -1) == LUA_TNUMBER);
        QCOMPARE(lua_tonumber(L(), -1), expected[i]);
        lua_settop(L(), 0);
    }

    QVERIFY(LuaMarketTables::pushDetail(L(), au));
    QCOMPARE(lua_gettop(L()), 1);
    lua_settop(L(), 0);

    // Two separate values rather than a table: word 7 first, then word 6.
    QVERIFY(LuaMarketTables::pushApv(L(), *pool(), au->handle));
    QCOMPARE(lua_gettop(L()), 2);
    QCOMPARE(lua_tonumber(L(), 1), 107.5);
    QCOMPARE(lua_tonumber(L(), 2), -5.0);
    lua_settop(L(), 0);
}

void tst_MarketTables::pushersPushNothingForWhatIsGone()
{
    const QList<int> handles = build();
    const int marketHandle = m_marketHandles[0];
    tMerp* ag = pool()->findMerp(7, "AG");
    ag->quote.reset();
    // A marker below whatever might be pushed. If it is still the single value at the end, the
    // refused calls neither left anything on the stack nor took anything off it.
    lua_pushliteral(L(), "untouched");
    QVERIFY(!LuaMarketTables::pushDetail(L(), nullptr));
    QVERIFY(!LuaMarketTables::pushDetail(L(), ag));
    QVERIFY(!LuaMarketTables::pushApv(L(), *pool(), handles[0]));
    QVERIFY(!LuaMarketTables::pushDetailByHandle(L(), *pool(), marketHandle));
    QVERIFY(!LuaMarketTables::pushInfoByHandle(L(), *pool(), marketHandle));
    QVERIFY(!LuaMarketTables::pushMerpInfo(L(), nullptr, ag));
    // From here the handles of the earlier build must name nothing, including those of commodities
    // whose quote was left alone.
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

void tst_MarketTables::historyToLua_data()
{
    QTest::addColumn<int>("count");
    // Index of the oldest point expected in the table: with 4 points and count 2 the table starts
    // at point 2.
    QTest::addColumn<int>("firstPoint");

    QTest::newRow("count 0: an empty table") << 0 << 4;
    QTest::newRow("negative count: an empty table") << -3 << 4;
    QTest::newRow("the newest two") << 2 << 2;
    QTest::newRow("count equal to the size") << 4 << 0;
    QTest::newRow("count above the size: every point") << 50 << 0;
}

void tst_MarketTables::historyToLua()
{
    QFETCH(int, count);
    QFETCH(int, firstPoint);

    tMerp merp(nullptr);
    // A history without points pushes nothing and returns 0, whatever the count. This differs from
    // count 0 on a filled history, which gives one empty table.
    QCOMPARE(LuaMarketTables::historyToLua(L(), merp.ticks, 5), 0);
    QCOMPARE(lua_gettop(L()), 0);

    const QDateTime start(QDate(2024, 5, 8), QTime(10, 0));
    // Volumes 100, 150, 120 (the day's count went back), 180.
    merp.ticks.addPoint(start, 10, 100);
    merp.ticks.addPoint(start.addSecs(1), 11, 150);
    merp.ticks.addPoint(start.addSecs(2), 9, 120);
    // The fraction of the volume is dropped before subtracting: 180 - 120 = 60, not 60.9.
    merp.ticks.addPoint(start.addSecs(3), 9.5, 180.9);
    // Time in milliseconds, price, volume since the previous point, price change. When the volume
    // falls, as from 150 to 120, the new count is taken whole. With count 2 the first row still
    // reads 120 and -2, so it is measured against a point outside the table.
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

void tst_MarketTables::iteratorValidity()
{
    build();
    tMerp* au = pool()->findMerp(7, "AU");
    tMarket* gold = pool()->marketOf(au);
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 0; i < 3; ++i)
        bars << QSharedPointer<tBar>(new tBar(false));
    au->histories.insert(0, bars);
    au->histories.insert(6, bars);
    // An iterator refers to its history by the address of this vector. Period 6 holds the same
    // bars in a vector of its own, so the address tells the periods apart.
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
    // Copied per pass because isIteratorLive() may clear `series` in the iterator it is given.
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
        // A refused iterator also loses its `series`, so later checks on it fail without
        // consulting the pool.
        QVERIFY2(!LuaMarketTables::isIteratorLive(*pool(), &c.it), c.name);
        QVERIFY2(!c.it.series, c.name);
        QVERIFY2(!LuaMarketTables::isIteratorOnBar(c.it), c.name);
    }

    // A history shortened under the iterator: still live, off the bars now.
    tMerpIterator shortened = good;
    // Resizes the vector in place: its address stays the same, while position 2 now lies past the
    // last index, 1.
    au->histories[0].resize(2);
    QVERIFY(LuaMarketTables::isIteratorLive(*pool(), &shortened));
    QVERIFY(!LuaMarketTables::isIteratorOnBar(shortened));

    QVERIFY(!LuaMarketTables::pushIteratorMerpInfo(L(), *pool(), earlierModel));
    QCOMPARE(lua_gettop(L()), 0);

    // The same numbers after a rebuild name nothing of the new model.
    build();
    // `good` still carries the previous generation and its pointers; `au`, `gold` and `series`
    // must not be followed after this build.
    tMerpIterator stale = good;
    QVERIFY(!LuaMarketTables::isIteratorLive(*pool(), &stale));
    QVERIFY(!stale.series);
    QVERIFY(!LuaMarketTables::pushIteratorMerpInfo(L(), *pool(), good));
    QCOMPARE(lua_gettop(L()), 0);
}

int main(int argc, char* argv[])
{
    tst_MarketTables test;
    // The host is created in initTestCase() rather than in a constructor, so sandboxScriptFolder()
    // is first asked once this call is running.
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_MarketTables.moc"
