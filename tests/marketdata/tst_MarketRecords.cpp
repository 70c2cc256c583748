/*
 * Checks the market records: their Lua handles, the price and time conversions, how a bar stores
 * and merges its values, and the bytes that bars and tick items stream to. Records take their
 * handles from the interpreter of the script host in m_host, which is set up before the first test
 * and used by all handle tests. One of those tests ends that host and puts a new one in its place,
 * so later tests run on another interpreter. A test that pushes Lua values clears the stack before
 * it ends, and rows from the _data slots feed the test of the same name.
 */
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoTest_Lua.h"
#include "LuaObjectRegistry.h"
#include "LuaStack.h"
#include "MarketConversions.h"
#include "tBar.h"
#include "tFBFJItem.h"
#include "tMarket.h"
#include "tMerp.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// A bar with these values; the amount is set only on an extended bar.
tBar makeBar(bool extended, double open, double close, double high, double low, double volume, double amount = 0)
{
    tBar bar(extended);
    bar.open = open;
    bar.close = close;
    bar.high = high;
    bar.low = low;
    bar.volume = volume;
    // On a plain bar setAmount writes into open, so an unguarded call would replace the open set
    // above.
    if (extended)
        bar.setAmount(amount);
    return bar;
}

} // namespace

class tst_MarketRecords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and cleanupTestCase last, with the other slots between them in
    // the order of their declaration.
    void initTestCase();
    void cleanupTestCase();

    void handlesAreUniqueAndNamedByUuid();
    void releasedHandleNeverResolvesToANewerObject();
    void objectsOutlivingTheInterpreterKeepNoHandle();
    void newRecords();
    void scalePrice_data();
    void scalePrice();
    void serverSecsToDateTime_data();
    void serverSecsToDateTime();
    void plainBarKeepsAmountInOpen();
    void merge_data();
    void merge();
    void copyValues_data();
    void copyValues();
    void barStreamRoundTrip_data();
    void barStreamRoundTrip();
    void tickItemStreamRoundTrip();
    void streamedTimeOfAnotherForm_data();
    void streamedTimeOfAnotherForm();

private:
    // Pushes the registry table of a handle.
    void pushTable(int handle);

    // Declared before m_host, so the folder is removed only after the host is gone.
    QTemporaryDir m_dir;
    QString m_previousCurrent;
    // Owns the interpreter. A record made while this is empty gets handle 0, so a test that resets
    // it must fill it again for the tests that follow.
    std::unique_ptr<KelvoAnalystLua_ScriptHost> m_host;
};

void tst_MarketRecords::initTestCase()
{
    // An empty current folder: the host finds no scripts to run.
    QVERIFY(m_dir.isValid());
    // Kept before the folder changes, because cleanupTestCase has to leave the temporary folder
    // again.
    m_previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
}

void tst_MarketRecords::cleanupTestCase()
{
    // The host ends while its folder is still current. Only then does the process step out, so
    // that m_dir does not have to remove the folder the process stands in.
    m_host.reset();
    QDir::setCurrent(m_previousCurrent);
}

void tst_MarketRecords::pushTable(int handle)
{
    // The handle is the integer key in the Lua registry. One value is left on the stack, and the
    // caller has to pop it.
    lua_rawgeti(m_host->interpreter(), LUA_REGISTRYINDEX, handle);
}

void tst_MarketRecords::handlesAreUniqueAndNamedByUuid()
{
    lua_State* L = m_host->interpreter();
    // A marker at the bottom of the stack. The height must still be 1 after three records are
    // made, which shows that their constructors pop whatever they push.
    lua_pushliteral(L, "untouched");

    tMarket market;
    tMerp merp(nullptr);
    tMerp other(nullptr);
    QCOMPARE(lua_gettop(L), 1);

    QVERIFY(market.handle > 0);
    QVERIFY(merp.handle != market.handle);
    QVERIFY(other.handle != merp.handle && other.handle != market.handle);

    // For each record the number, the table and the address must lead to one another: the table
    // names its number in __uuid, handleOf reads the number from the table, and the two registry
    // lookups go from number to address and back.
    for (const auto& object : {std::make_pair(static_cast<const void*>(&market), market.handle),
                               std::make_pair(static_cast<const void*>(&merp), merp.handle),
                               std::make_pair(static_cast<const void*>(&other), other.handle)}) {
        pushTable(object.second);
        lua_getfield(L, -1, "__uuid");
        QCOMPARE(lua_tointeger(L, -1), lua_Integer(object.second));
        // Takes the field off again, so that index -1 is the record's table for handleOf.
        lua_pop(L, 1);
        QCOMPARE(LuaStack::handleOf(L, -1), object.second);
        QCOMPARE(luaObjectOfHandle(object.second), object.first);
        QCOMPARE(luaHandleOfObject(object.first), object.second);
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
}

void tst_MarketRecords::releasedHandleNeverResolvesToANewerObject()
{
    lua_State* L = m_host->interpreter();
    std::unique_ptr<tMerp> old(new tMerp(nullptr));
    const int oldHandle = old->handle;
    // Serves only as a lookup key after the object is gone; it is not dereferenced.
    const void* oldAddress = old.get();
    pushTable(oldHandle);
    // The global keeps the table reachable after its record has ended, as a script holding on to
    // it would. Without it the garbage collector could take the table. The call also pops it.
    lua_setglobal(L, "oldTable");

    old.reset();
    // The end of a record clears the lookup in both directions, and the table a script still holds
    // gives 0.
    QVERIFY(!luaObjectOfHandle(oldHandle));
    QCOMPARE(luaHandleOfObject(oldAddress), 0);
    lua_getglobal(L, "oldTable");
    QCOMPARE(LuaStack::handleOf(L, -1), 0);
    lua_pop(L, 1);

    // Lua hands the freed number to the next table.
    tMerp newer(nullptr);
    // The rest of the test depends on this reuse: only when both tables carry the same number can
    // a stale table be mistaken for the new record.
    QCOMPARE(newer.handle, oldHandle);
    lua_getglobal(L, "oldTable");
    lua_getfield(L, -1, "__uuid");
    // The old table still names the reused number, so __uuid alone cannot tell the two apart.
    // handleOf must nevertheless give 0 for the old table and the number for the new one.
    QCOMPARE(lua_tointeger(L, -1), lua_Integer(oldHandle));
    lua_pop(L, 1);
    QCOMPARE(LuaStack::handleOf(L, -1), 0);
    lua_pop(L, 1);

    pushTable(newer.handle);
    QCOMPARE(LuaStack::handleOf(L, -1), newer.handle);
    QCOMPARE(luaObjectOfHandle(LuaStack::handleOf(L, -1)), static_cast<const void*>(&newer));
    lua_settop(L, 0);
}

void tst_MarketRecords::objectsOutlivingTheInterpreterKeepNoHandle()
{
    // Reset on its own first: reset(new ...) would build the next host before deleting the old
    // one, and two interpreters would exist at once.
    m_host.reset();
    std::unique_ptr<KelvoAnalystLua_ScriptHost> first(
        new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    std::unique_ptr<tMerp> survivor(new tMerp(nullptr));
    const int survivorHandle = survivor->handle;
    first.reset();
    // The end of the interpreter unregisters the record although the C++ object lives on.
    QVERIFY(!luaObjectOfHandle(survivorHandle));

    // Its number may name an object of the next interpreter, which the
    // survivor's end must not release.
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
    tMerp current(nullptr);
    // The first record of each interpreter gets the same number, which sets up the clash that the
    // next step needs.
    QCOMPARE(current.handle, survivorHandle);
    // The survivor is destroyed while its old number belongs to another record. Both the object
    // lookup and the registry table of that record must come through unchanged.
    survivor.reset();
    QCOMPARE(luaObjectOfHandle(current.handle), static_cast<const void*>(&current));
    pushTable(current.handle);
    QCOMPARE(LuaStack::handleOf(m_host->interpreter(), -1), current.handle);
    lua_settop(m_host->interpreter(), 0);

    // Without an interpreter a record has no handle at all.
    m_host.reset();
    {
        tMarket orphan;
        QCOMPARE(orphan.handle, 0);
        QCOMPARE(luaHandleOfObject(&orphan), 0);
    }
    // The later tests and their records expect an interpreter again.
    m_host.reset(new KelvoAnalystLua_ScriptHost(KelvoTest_Lua::sandboxScriptFolder()));
}

void tst_MarketRecords::newRecords()
{
    tMerp merp(nullptr);
    QVERIFY(merp.quote);
    QCOMPARE(merp.dataStates, QVector<int>(10, 0));
    QCOMPARE(merp.priceSteps.mode, tTickSeries::PriceChanges);
    QCOMPARE(merp.ticks.mode, tTickSeries::EveryQuote);
    // Both series point back to the record that contains them, so the owner has to be the address
    // of this very object.
    QCOMPARE(merp.priceSteps.owner, &merp);
    QCOMPARE(merp.ticks.owner, &merp);
    QCOMPARE(merp.lastPrice(), 0.0);
    QCOMPARE(merp.quote->change, 0);
    // The receive time starts as the time of construction; five seconds either way leave room for
    // a slow machine.
    QVERIFY(qAbs(merp.quote->receiveTime.msecsTo(QDateTime::currentDateTime())) < 5000);
    for (quint32 word : merp.quote->words)
        QCOMPARE(word, 0u);

    const float price = 3521.5f;
    // The first quote word holds the bits of a float, not an integer, so the pattern is copied
    // without conversion. 3521.5 is exact in a float and therefore equals the double that
    // lastPrice returns.
    std::memcpy(&merp.quote->words[0], &price, sizeof price);
    QCOMPARE(merp.lastPrice(), 3521.5);

    // Packed fields keep their widths: the market number reads back signed.
    tMarket market;
    // All sixteen bits set must read back as -1; an unsigned or wider field would give 65535.
    market.id = 0xffff;
    market.type = 2;
    market.tradable = 1;
    QCOMPARE(int(market.id), -1);
    QCOMPARE(int(market.type), 2);
    merp.precision = -3;
    QCOMPARE(int(merp.precision), -3);
    QCOMPARE(sizeof(tMerp::handle), sizeof(qint32));
}

void tst_MarketRecords::scalePrice_data()
{
    QTest::addColumn<uint>("marketUnit");
    QTest::addColumn<bool>("marketMultiplies");
    QTest::addColumn<uint>("merpUnit");
    QTest::addColumn<bool>("merpMultiplies");
    QTest::addColumn<double>("scaled");

    // The raw price is 12345 in each row. With a merp unit of 0 the market's unit applies: 12345 /
    // 100 = 123.45.
    QTest::newRow("market divides") << 100u << false << 0u << false << 123.45;
    QTest::newRow("market multiplies") << 100u << true << 0u << false << 1234500.0;
    QTest::newRow("commodity wins") << 100u << false << 10u << true << 123450.0;
    // The direction comes with the unit that wins: the market says multiply, but the merp's 1000
    // divides, and 12345 / 1000 = 12.345.
    QTest::newRow("commodity divides") << 100u << true << 1000u << false << 12.345;
    // With no unit on either side the price stays as it is, whatever the two flags say.
    QTest::newRow("both units 0") << 0u << true << 0u << true << 12345.0;
}

void tst_MarketRecords::scalePrice()
{
    QFETCH(uint, marketUnit);
    QFETCH(bool, marketMultiplies);
    QFETCH(uint, merpUnit);
    QFETCH(bool, merpMultiplies);
    QFETCH(double, scaled);

    tMarket market;
    market.unit = marketUnit;
    market.unitMultiplies = marketMultiplies;
    tMerp merp(nullptr);
    merp.unit = merpUnit;
    merp.unitMultiplies = merpMultiplies;
    // The leading :: is needed, since inside this class the plain name finds the test slot and not
    // the free function. The same holds for serverSecsToDateTime.
    QCOMPARE(::scalePrice(12345, market, merp), scaled);
}

void tst_MarketRecords::serverSecsToDateTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QDateTime>("utc");

    // 28800 seconds are eight hours. The count follows a clock at UTC+8, so 08:00 on that clock is
    // 00:00 UTC and the conversion has to take eight hours off.
    QTest::newRow("server midnight of 1970") << qint64(28800) << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    // The count lies above 2147483647, the limit of a signed 32-bit number, so it must stay 64
    // bits wide throughout.
    QTest::newRow("beyond 2038") << qint64(4102444800LL + 28800) << QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
}

void tst_MarketRecords::serverSecsToDateTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QDateTime, utc);

    const QDateTime local = ::serverSecsToDateTime(seconds);
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    QCOMPARE(local.toUTC(), utc);
    // The tests run in the centre's time zone, where server and local agree.
    QCOMPARE(local.time(), QTime(8, 0));
}

void tst_MarketRecords::plainBarKeepsAmountInOpen()
{
    tBar plain(false);
    // A plain bar has one place for both values: setting the amount to 5 makes open 5, and setting
    // open to 7 makes the amount 7. An extended bar keeps them apart.
    plain.setAmount(5);
    QCOMPARE(plain.open, 5.0);
    plain.open = 7;
    QCOMPARE(plain.amount(), 7.0);

    tBar extended(true);
    extended.open = 1;
    extended.setAmount(5);
    QCOMPARE(extended.open, 1.0);
    QCOMPARE(extended.amount(), 5.0);
}

void tst_MarketRecords::merge_data()
{
    QTest::addColumn<double>("close");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("volume");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<double>("mergedHigh");
    QTest::addColumn<double>("mergedLow");

    // The bar is open 10, close 11, high 12, low 9, volume 100.
    QTest::newRow("same reading") << 11.0 << 12.0 << 9.0 << 100.0 << false << 12.0 << 9.0;
    QTest::newRow("only a higher high") << 11.0 << 13.0 << 9.0 << 100.0 << true << 13.0 << 9.0;
    QTest::newRow("only a lower low") << 11.0 << 12.0 << 8.0 << 100.0 << true << 12.0 << 8.0;
    // The range only ever widens: 11.5 is below the high of 12 and 10 is above the low of 9, so
    // both stay and no change is reported.
    QTest::newRow("narrower range") << 11.0 << 11.5 << 10.0 << 100.0 << false << 12.0 << 9.0;
    // Close and volume are taken from the newer reading, and a difference in either one counts as
    // a change.
    QTest::newRow("new close") << 11.5 << 12.0 << 9.0 << 100.0 << true << 12.0 << 9.0;
    QTest::newRow("new volume") << 11.0 << 12.0 << 9.0 << 120.0 << true << 12.0 << 9.0;
}

void tst_MarketRecords::merge()
{
    QFETCH(double, close);
    QFETCH(double, high);
    QFETCH(double, low);
    QFETCH(double, volume);
    QFETCH(bool, changed);
    QFETCH(double, mergedHigh);
    QFETCH(double, mergedLow);

    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0));
    tBar bar = makeBar(false, 10, 11, 12, 9, 100);
    bar.time = start;
    // The open of 99 and the later time must not reach the merged bar, which keeps its first open
    // and its start.
    tBar newer = makeBar(false, 99, close, high, low, volume);
    newer.time = start.addSecs(60);

    // Merging a bar with itself reports no change and leaves the values as they were for the real
    // merge below.
    QCOMPARE(bar.merge(bar), false);
    QCOMPARE(bar.merge(newer), changed);
    QCOMPARE(bar.open, 10.0);
    QCOMPARE(bar.time, start);
    QCOMPARE(bar.close, close);
    QCOMPARE(bar.volume, volume);
    QCOMPARE(bar.high, mergedHigh);
    QCOMPARE(bar.low, mergedLow);
}

void tst_MarketRecords::copyValues_data()
{
    QTest::addColumn<bool>("targetExtended");
    QTest::addColumn<bool>("sourceExtended");
    QTest::addColumn<double>("open");
    QTest::addColumn<double>("amount");

    // The source has open 1 and, when extended, amount 6.
    QTest::newRow("plain from extended") << false << true << 1.0 << 1.0;
    QTest::newRow("extended from extended") << true << true << 1.0 << 6.0;
    // A plain source answers amount() with its open, so the extended target gets amount 1, not 6.
    QTest::newRow("extended from plain") << true << false << 1.0 << 1.0;
}

void tst_MarketRecords::copyValues()
{
    QFETCH(bool, targetExtended);
    QFETCH(bool, sourceExtended);
    QFETCH(double, open);
    QFETCH(double, amount);

    tBar source = makeBar(sourceExtended, 1, 2, 3, 4, 5, 6);
    source.time = QDateTime(QDate(2024, 1, 2), QTime(3, 4));
    tBar target(targetExtended);
    // A different time from the source's, to show that copyValues leaves the target's own time and
    // form alone.
    target.time = QDateTime(QDate(2020, 1, 1), QTime(0, 0));

    target.copyValues(source);
    QCOMPARE(target.open, open);
    QCOMPARE(target.amount(), amount);
    QCOMPARE(target.close, 2.0);
    QCOMPARE(target.high, 3.0);
    QCOMPARE(target.low, 4.0);
    QCOMPARE(target.volume, 5.0);
    QCOMPARE(target.isExtended(), targetExtended);
    QCOMPARE(target.time, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
}

void tst_MarketRecords::barStreamRoundTrip_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("bytes");

    // The bool, five or six doubles, then a version-12 QDateTime (32-bit
    // day, milliseconds of the day, time spec).
    const QDateTime time(QDate(2024, 5, 6), QTime(10, 30, 15, 250));
    QTest::newRow("plain") << false << time << 1 + 5 * 8 + 9;
    QTest::newRow("extended") << true << time << 1 + 6 * 8 + 9;
    // A null time takes the same nine bytes, so the record is still 1 + 40 + 9 = 50 bytes long.
    QTest::newRow("null time") << false << QDateTime() << 1 + 5 * 8 + 9;
}

void tst_MarketRecords::barStreamRoundTrip()
{
    QFETCH(bool, extended);
    QFETCH(QDateTime, time);
    QFETCH(int, bytes);

    tBar bar = makeBar(extended, 1.25, 2.5, 3.75, 0.5, 1e9, 123456.789);
    bar.time = time;

    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        // The version decides how the time is laid out, so the reader below has to set the same
        // one.
        out.setVersion(QDataStream::Qt_4_6);
        out << bar;
    }
    QCOMPARE(blob.size(), bytes);

    // Reading also takes the form that was written.
    tBar read(!extended);
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_6);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    // The reader must take exactly the bytes of one record, or whatever follows it in a stream
    // would be misread.
    QVERIFY(in.atEnd());
    QCOMPARE(read.isExtended(), extended);
    QCOMPARE(read.open, bar.open);
    QCOMPARE(read.close, bar.close);
    QCOMPARE(read.high, bar.high);
    QCOMPARE(read.low, bar.low);
    QCOMPARE(read.volume, bar.volume);
    QCOMPARE(read.amount(), bar.amount());
    QCOMPARE(read.time, bar.time);
}

void tst_MarketRecords::streamedTimeOfAnotherForm_data()
{
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("kept");

    // 11:00 in Tokyo is 02:00 UTC and 10:00 in Shanghai.
    const QDateTime local(QDate(2024, 5, 6), QTime(10, 0));
    // Both record types read a time through their own operator, so each zone is tried on both. The
    // expected 10:00 is local time and holds on a machine at UTC+8.
    for (bool bar : {true, false}) {
        const char* record = bar ? "bar" : "point";
        QTest::addRow("%s, unknown zone", record) << bar << QByteArray("Nowhere/Atlantis") << QDateTime();
        QTest::addRow("%s, known zone", record) << bar << QByteArray("Asia/Tokyo") << local;
        QTest::addRow("%s, offset from UTC", record) << bar << QByteArray("+09:00") << local;
    }
}

void tst_MarketRecords::streamedTimeOfAnotherForm()
{
    QFETCH(bool, bar);
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, kept);

    // A stream of a later Qt, its time written in the zone form by hand: a
    // zone this system does not know cannot be made to write one.
    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        // The leading false selects the plain form with five doubles before the time. The second
        // of them, 2.0, has to come back as close.
        if (bar)
            out << false << 1.0 << 2.0 << 3.0 << 0.5 << 10.0;
        // At this version the day is a 64-bit Julian day and the time counts milliseconds: 11:00
        // is 39600000.
        out << qint64(QDate(2024, 5, 6).toJulianDay()) << quint32(11 * 3600 * 1000);
        if (zone.startsWith('+'))
            out << qint8(Qt::OffsetFromUTC) << qint32(9 * 3600);
        else
            out << qint8(Qt::TimeZone) << QString::fromLatin1(zone);
        // A tick item has its doubles after the time, so they come out right only if the zone was
        // read to its last byte.
        if (!bar)
            out << 12.0 << -1.5 << 5321.5;
    }

    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_5_15);
    QDateTime time;
    if (bar) {
        tBar read(true);
        in >> read;
        time = read.time;
        QCOMPARE(read.close, 2.0);
    } else {
        tFBFJItem read;
        in >> read;
        time = read.time;
        QCOMPARE(read.price, 5321.5);
    }
    // A zone nobody knows costs the record its time only: the stream stays in order and is read to
    // the end.
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    QCOMPARE(time.isValid(), kept.isValid());
    if (kept.isValid()) {
        // A known zone or offset is turned into local time at the same instant, rather than kept
        // as it was written.
        QCOMPARE(time.timeSpec(), Qt::LocalTime);
        QCOMPARE(time, kept);
    }

    // Written back, as a later cache would.
    tBar back(false);
    back.time = time;
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << back;
    // Writing must succeed for the time lost to an unknown zone as well as for a converted one.
    QCOMPARE(out.status(), QDataStream::Ok);
}

void tst_MarketRecords::tickItemStreamRoundTrip()
{
    tFBFJItem item;
    item.time = QDateTime(QDate(2024, 5, 6), QTime(14, 59, 59));
    item.price = 5321.5;
    item.volume = 12;
    item.change = -1.5;

    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out << item;
    }
    // Volume, change and price follow the time, in that order.
    QDataStream fields(blob);
    fields.setVersion(QDataStream::Qt_4_6);
    QDateTime time;
    double volume = 0, change = 0, price = 0;
    // Reading the fields by hand pins their order. A round trip alone would also pass if writer
    // and reader swapped two fields in the same way.
    fields >> time >> volume >> change >> price;
    QCOMPARE(time, item.time);
    QCOMPARE(volume, 12.0);
    QCOMPARE(change, -1.5);
    QCOMPARE(price, 5321.5);

    tFBFJItem read;
    QDataStream in(blob);
    in.setVersion(QDataStream::Qt_4_6);
    in >> read;
    QVERIFY(in.atEnd());
    QCOMPARE(read.time, item.time);
    QCOMPARE(read.price, item.price);
    QCOMPARE(read.volume, item.volume);
    QCOMPARE(read.change, item.change);
}

// Supplies a main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_MarketRecords)
#include "tst_MarketRecords.moc"
