/*
 * Checks a store that keeps a list of market numbers and commodity codes in one file. For loading,
 * tests write bytes to the file, let the store push its table to Lua and read the codes back with
 * pushedCodes(). For recording, they build a chart page from Lua, place charts on it, call
 * saveFromWindow() and decode the file with a reader of their own. Recording tests need a fixed
 * order: define MainWindow, create the window, expose the commodities, then add charts.
 */
#include "../script/WidgetScript.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_DataHome.h"
#include "tLoginMarket.h"

#include <QDataStream>
#include <QFile>

using Entry = KelvoAnalystLua_MoreMerpConfig::Entry;
using EntryList = QVector<Entry>;
Q_DECLARE_METATYPE(EntryList)

// The multi-commodity layout store: its file, what it pushes to scripts and
// what it records from the chart page.
class tst_MoreMerpConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noFileGivesAnEmptyTable();
    void countDoesNotLoad();
    void fileRoundTrip();
    void damagedFilesLoadEmpty_data();
    void damagedFilesLoadEmpty();
    void unknownCommoditiesAreSkipped();
    void chartsAreSavedInReadingOrder();
    void chartsLeftOfThePageKeepTheirRows();
    void recordingNeverShortensTheList();
    void scriptFunctions();

private:
    KelvoAnalystLua_MoreMerpConfig* store() const { return KelvoAnalystLua_MoreMerpConfig::instance(); }
    // Lies in the temporary data home, so each test starts without the file.
    QString path() const { return m_home->dirBase() + "moremerp.data"; }
    void writeFile(const QByteArray& bytes);
    EntryList readFile() const;
    // The codes of the array the store pushes.
    QByteArray pushedCodes();
    // A chart area on the page at (x, y) showing the commodity of number index.
    void addChart(int x, int y, int index);
    void exposeMerps();

    // Holds the folder that the store's file lives in; released after the script.
    std::unique_ptr<KelvoTest_DataHome> m_home;
    // Owns the interpreter in which the commodity tables and the chart page live.
    std::unique_ptr<WidgetScript> m_script;
};

void tst_MoreMerpConfig::init()
{
    m_home.reset(new KelvoTest_DataHome);
    QVERIFY(m_home->isValid());
    m_script.reset(new WidgetScript);
    QVERIFY(m_script->isReady());
    QVERIFY(store());
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    // Done after the script is ready, because the handles the pool gives out are used as registry
    // references in that interpreter.
    pool->rebuildLuaDataPool();
    tLoginMarket market;
    market.id = QStringLiteral("3");
    market.name = QStringLiteral("market");
    const int marketHandle = pool->addMarket(market);
    // Codes C1 to C6 in market 3, with numbers equal to their digits, so a test can name a
    // commodity by its number and expect its code in the file.
    for (int index = 1; index <= 6; ++index) {
        tLoginMerp merp;
        merp.code = QStringLiteral("C%1").arg(index);
        merp.name = merp.code;
        merp.index = index;
        QVERIFY(pool->addMerp(marketHandle, merp) > 0);
    }
}

void tst_MoreMerpConfig::cleanup()
{
    m_script.reset();
    m_home.reset();
}

void tst_MoreMerpConfig::writeFile(const QByteArray& bytes)
{
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when it goes out of scope, so the bytes are on disk once the
    // helper returns.
    file.write(bytes);
}

EntryList tst_MoreMerpConfig::readFile() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read back independently of the store's decoder.
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    qint32 count = 0;
    in >> count;
    EntryList list;
    // Also stops at the end of the data, so a count larger than the file can't keep the loop
    // running.
    for (qint32 i = 0; i < count && !in.atEnd(); ++i) {
        qint32 market = 0;
        QString code;
        in >> market >> code;
        list.append({market, code});
    }
    return list;
}

QByteArray tst_MoreMerpConfig::pushedCodes()
{
    lua_State* L = m_script->L();
    const int top = lua_gettop(L);
    store()->pushMerps();
    // The store must leave exactly one new value on the stack, and it must be a table.
    if (lua_gettop(L) != top + 1 || !lua_istable(L, -1))
        return "no table";
    lua_setglobal(L, "pushed");
    // Gives the length, a colon and the codes, as in "2:C1,C2", or "0:" for an empty table. Codes
    // are copied under their own index, so the text shows the order of the pushed array.
    return m_script->value("(function() local c = {} for k, m in pairs(pushed) do c[k] = m:__code() end "
                           "return #c .. ':' .. table.concat(c, ',') end)()");
}

void tst_MoreMerpConfig::noFileGivesAnEmptyTable()
{
    QCOMPARE(store()->count(), 0);
    QCOMPARE(pushedCodes(), QByteArray("0:"));
    // Asked again after the push, since pushing is what triggers loading; neither step may create
    // the file.
    QCOMPARE(store()->count(), 0);
    QVERIFY(!QFile::exists(path()));
}

void tst_MoreMerpConfig::countDoesNotLoad()
{
    writeFile(KelvoAnalystLua_MoreMerpConfig::encode({{3, "C1"}, {3, "C2"}}));
    // The file is there but the store hasn't read it yet. Only the push below loads it, after
    // which the count is 2.
    QCOMPARE(store()->count(), 0);
    QCOMPARE(pushedCodes(), QByteArray("2:C1,C2"));
    QCOMPARE(store()->count(), 2);
}

void tst_MoreMerpConfig::fileRoundTrip()
{
    // Covers a negative market number, a null string and text outside ASCII.
    const EntryList list{{3, "C1"}, {-2, QString()}, {7, QString::fromUtf8("白银")}};
    const QByteArray bytes = KelvoAnalystLua_MoreMerpConfig::encode(list);
    // Count, then market number and a UTF-16 string with a byte length.
    QCOMPARE(bytes.left(16),
             QByteArray::fromHex("00000003"
                                 "00000003"
                                 "00000004"
                                 "00430031"));
    QCOMPARE(KelvoAnalystLua_MoreMerpConfig::decode(bytes), list);
}

void tst_MoreMerpConfig::damagedFilesLoadEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = KelvoAnalystLua_MoreMerpConfig::encode({{3, "C1"}, {3, "C2"}});
    QTest::newRow("negative count") << QByteArray::fromHex("ffffffff");
    // mid(4) drops the true count of 2 and keeps the 24 bytes of entries, so only the count is
    // wrong.
    QTest::newRow("huge count") << QByteArray::fromHex("7fffffff") + good.mid(4);
    QTest::newRow("count beyond the bytes") << QByteArray::fromHex("00000009") + good.mid(4);
    // Two bytes short, which cuts the last character of the second code. The first entry is whole,
    // yet the result must be empty: a damaged file is dropped entirely, not loaded in part.
    QTest::newRow("cut entry") << good.left(good.size() - 2);
    QTest::newRow("cut count") << QByteArray::fromHex("0000");
}

void tst_MoreMerpConfig::damagedFilesLoadEmpty()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(KelvoAnalystLua_MoreMerpConfig::decode(bytes), EntryList());
    writeFile(bytes);
    QCOMPARE(pushedCodes(), QByteArray("0:"));
    QCOMPARE(store()->count(), 0);
}

void tst_MoreMerpConfig::unknownCommoditiesAreSkipped()
{
    // An entry must match in both market and code. "GONE" is no code in the pool, and C2 exists in
    // market 3 but not in 4. The pushed array closes up, so C3 moves from place 4 to place 2.
    writeFile(KelvoAnalystLua_MoreMerpConfig::encode({{3, "C1"}, {3, "GONE"}, {4, "C2"}, {3, "C3"}}));
    QCOMPARE(pushedCodes(), QByteArray("2:C1,C3"));
    // The list itself keeps them.
    QCOMPARE(store()->count(), 4);
    QCOMPARE(store()->entries().at(1), Entry(3, "GONE"));
}

void tst_MoreMerpConfig::addChart(int x, int y, int index)
{
    // Uses the Lua globals page and datapool_merp, so the window must exist and exposeMerps() must
    // have run.
    QCOMPARE(m_script->run(QStringLiteral("local c = make(Chart, page)\n"
                                          "c:__move(%1, %2)\n"
                                          "c:__setmerp(datapool_merp(%3))")
                               .arg(x)
                               .arg(y)
                               .arg(index)),
             QByteArray());
}

// Gives the script the six commodities' tables as datapool_merp(i).
void tst_MoreMerpConfig::exposeMerps()
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    lua_State* L = m_script->L();
    lua_newtable(L);
    for (int index = 1; index <= 6; ++index) {
        // Pushes the commodity's own table by its registry reference; the next call pops it into
        // merps[index].
        lua_rawgeti(L, LUA_REGISTRYINDEX, pool->merpById(index)->handle);
        lua_rawseti(L, -2, index);
    }
    lua_setglobal(L, "merps");
    QCOMPARE(m_script->run("function datapool_merp(i) return merps[i] end"), QByteArray());
}

void tst_MoreMerpConfig::chartsAreSavedInReadingOrder()
{
    // Must be defined before the window is made, since creating the window is what calls new and
    // sets the global page.
    QCOMPARE(m_script->run("MainWindow = {new = function() page = make(Widget) return page end}"), QByteArray());
    KelvoAnalystLua_GraphWindow window;
    QVERIFY(window.luaObject());
    exposeMerps();
    // Added in the reverse of the expected order, so that the order of creation can't give the
    // right answer. Sorting goes by y first and then by x: (0,0), (400,0), (0,300), (400,300).
    addChart(400, 300, 4);
    addChart(0, 300, 3);
    addChart(400, 0, 2);
    addChart(0, 0, 1);
    // A chart area without a commodity counts for nothing.
    QCOMPARE(m_script->run("make(Chart, page):__move(200, 0)"), QByteArray());
    store()->saveFromWindow();
    const EntryList expected{{3, "C1"}, {3, "C2"}, {3, "C3"}, {3, "C4"}};
    QCOMPARE(store()->entries(), expected);
    QCOMPARE(readFile(), expected);
}

void tst_MoreMerpConfig::chartsLeftOfThePageKeepTheirRows()
{
    QCOMPARE(m_script->run("MainWindow = {new = function() page = make(Widget) return page end}"), QByteArray());
    KelvoAnalystLua_GraphWindow window;
    exposeMerps();
    // A negative x must not pull a chart into the row above: the one at (-20, 100) still comes
    // after (30, 0).
    addChart(-20, 100, 1);
    addChart(-20, 0, 2);
    addChart(30, 0, 3);
    store()->saveFromWindow();
    const EntryList expected{{3, "C2"}, {3, "C3"}, {3, "C1"}};
    QCOMPARE(readFile(), expected);
}

void tst_MoreMerpConfig::recordingNeverShortensTheList()
{
    EntryList nine;
    for (int i = 1; i <= 9; ++i)
        nine.append({3, QStringLiteral("OLD%1").arg(i)});
    writeFile(KelvoAnalystLua_MoreMerpConfig::encode(nine));
    // Loaded explicitly, so that the store holds the nine old entries before anything is recorded
    // over them.
    store()->load();
    QCOMPARE(store()->count(), 9);
    QCOMPARE(m_script->run("MainWindow = {new = function() page = make(Widget) return page end}"), QByteArray());
    KelvoAnalystLua_GraphWindow window;
    exposeMerps();
    addChart(0, 0, 5);
    addChart(100, 0, 6);
    // The same two commodities again; repeats are kept, one entry for each chart.
    addChart(0, 100, 5);
    addChart(100, 100, 6);
    store()->saveFromWindow();
    // Four charts replace the first four entries, and OLD5 to OLD9 stay where they were.
    EntryList expected = nine;
    expected[0] = {3, "C5"};
    expected[1] = {3, "C6"};
    expected[2] = {3, "C5"};
    expected[3] = {3, "C6"};
    QCOMPARE(readFile(), expected);
    QCOMPARE(store()->count(), 9);
}

void tst_MoreMerpConfig::scriptFunctions()
{
    // Saved with C2 first, so the result shows that the script gets the file's order and not a
    // sorted one.
    writeFile(KelvoAnalystLua_MoreMerpConfig::encode({{3, "C2"}, {3, "C1"}}));
    QCOMPARE(m_script->value("(function() local t = LuaControl and LuaControl.__getmoremerpconfigs() "
                             "or _G['ctrl.meta'].__getmoremerpconfigs() "
                             "return #t .. t[1]:__code() .. t[2]:__code() end)()"),
             QByteArray("2C2C1"));
    // Without a chart page nothing is recorded or written.
    QFile::remove(path());
    QCOMPARE(m_script->run("_G['ctrl.meta'].__savemoremerpconfigs()"), QByteArray());
    QVERIFY(!QFile::exists(path()));
}

QTEST_MAIN(tst_MoreMerpConfig)
#include "tst_MoreMerpConfig.moc"
