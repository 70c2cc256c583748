/*
 * Drives the chart-data link against a TCP server and an HTTP responder on this machine. A queue
 * call on the commander leads to a database read, a download or a request to the TCP server, as
 * the case needs, and the result comes out as signal_GraphData or signal_FBFJData. The session
 * number a queue call returns ties a series to its request. The link exists only after
 * connectLink(), so a test calls that before it queues. Two tests go without the link and look at
 * the commander's records themselves.
 */
#include "FunctionThread.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HKSGraphCommander.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HksBarDatabase.h"
#include "KelvoAnalyst_HksCache.h"
#include "KelvoAnalyst_HksFileLocks.h"
#include "KelvoTest_BarDatabase.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_MarketFrames.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_ThreadEnd.h"
#include "KelvoTest_WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <memory>
#include <type_traits>

namespace {

using Frames = KelvoTest_MarketFrames;
using Server = KelvoTest_TcpServer;
using Commander = KelvoAnalyst_HKSGraphCommander;
namespace Cache = KelvoAnalyst_HksCache;

// A file that cannot be opened gives the same empty array as an empty file, so a comparison of two
// results means something only when one is known to hold bytes.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A day database of one bar at noon `daysAgo` days before today.
QByteArray dayDatabase(const QString& scratch, int daysAgo, const QString& code = "00700")
{
    // The file is written at `scratch` and then read back. failedDownloadKeepsTheOldDatabase()
    // passes the cache's own path, which also puts the database in place there.
    const QDateTime noon(QDate::currentDate().addDays(-daysAgo), QTime(12, 0));
    KelvoTest_BarDatabase::write(scratch, 3, code, {{noon, 1, 2, 3, 0.5, 10, 20}});
    return fileBytes(scratch);
}

// True while a record's stop flag is a plain bool that any thread may
// write with no atomic store (the download thread reads it meanwhile).
template <typename T, typename = void>
struct PlainExitFlag : std::false_type
{
};
// Chosen when `exitFlag = true` compiles for code outside the record. If the member is absent or
// not accessible, substitution fails quietly and the general template above answers false.
template <typename T>
struct PlainExitFlag<T, std::void_t<decltype(std::declval<T&>().exitFlag = true)>> : std::true_type
{
};

// The waiter must already hold emission i. The series is the signal's first argument.
QSharedPointer<tGraphData> seriesAt(const KelvoTest_SignalWaiter& waiter, int i)
{
    return waiter.at(i).value(0).value<QSharedPointer<tGraphData>>();
}

} // namespace

// Dates are counted back from today at run time, because a database's age and the end of a
// request's range are measured against the current date.
class tst_HksRequests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitingRecordHoldsBackItsCommodityOnly_data();
    void waitingRecordHoldsBackItsCommodityOnly();
    void sessionNumbersReachTheDecoderInSendOrder();
    void reconnectCancelsDownloadsAndEmptiesTheQueue();
    void stopFlagIsRaisedAtomically();
    void dayDatabaseAge_data();
    void dayDatabaseAge();
    void failedDownloadKeepsTheOldDatabase();
    void badDatabaseIsDroppedAndFetchedAgain_data();
    void badDatabaseIsDroppedAndFetchedAgain();
    void unsafeCodeFetchesNothing();
    void recordEndsItsThreadBeforeItGoes_data();
    void recordEndsItsThreadBeforeItGoes();

private:
    // The chart-data link of the HK-stock path, connected to m_server.
    void connectLink();
    // Dereferences the link, so it may be called only after connectLink().
    Commander& commander() { return *m_link->hksCommander(); }

    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoAnalyst_HKSHelper> m_hks;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<KelvoTest_HttpResponder> m_web;
    std::unique_ptr<KelvoAnalyst_GraphInterface> m_link;
};

// Qt Test calls init() and cleanup() around each data row as well, so no row sees the requests or
// connections of the one before.
void tst_HksRequests::init()
{
    m_home.reset(new KelvoTest_DataHome);
    m_hks.reset(new KelvoAnalyst_HKSHelper);
    m_server.reset(new Server);
    m_web.reset(new KelvoTest_HttpResponder);
}

// The reverse of the order in init(). The link goes first, since its records may still be
// downloading from m_web or using files in the data home.
void tst_HksRequests::cleanup()
{
    m_link.reset();
    m_web.reset();
    m_server.reset();
    m_hks.reset();
    m_home.reset();
}

void tst_HksRequests::connectLink()
{
    m_link.reset(new KelvoAnalyst_GraphInterface);
    QVERIFY(m_link->hksCommander());
    m_link->setDbUrl(m_web->url("/"));
    // Short waits let the reconnect test get its second connection within its five seconds.
    m_link->setReconnectSecs(1);
    m_link->setReconnectStepMs(50);
    // Attached before start(), or a quick connection could change the state unseen. The signal
    // tells only that the state changed, so isConnected() is awaited after it.
    KelvoTest_SignalWaiter connected(m_link.get(), &Tovi_LongLinkInterface::signal_NetStateChanged);
    m_link->start("127.0.0.1", short(m_server->port()));
    QVERIFY(m_server->waitForConnections(1));
    QVERIFY(connected.wait(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), kKelvoTestPatienceMs);
}

void tst_HksRequests::waitingRecordHoldsBackItsCommodityOnly_data()
{
    QTest::addColumn<int>("mapID");
    QTest::addColumn<bool>("waits");
    QTest::newRow("another commodity's request goes out") << 8 << false;
    QTest::newRow("its own commodity's request waits") << 7 << true;
}

// A minute record still waiting for its commodity's files (held here, as a
// download of them holds them) holds back the later requests of its
// commodity, which wait for those files, and no other's.
void tst_HksRequests::waitingRecordHoldsBackItsCommodityOnly()
{
    QFETCH(int, mapID);
    QFETCH(bool, waits);
    const QDate day = QDate::currentDate().addDays(-1);
    KelvoTest_BarDatabase::write(m_home->dirBase() + "scratch.db", 3, "00700",
                                 {{QDateTime(day, QTime(9, 30)), 1, 2, 3, 0.5, 10, 20}});
    const QString file = QStringLiteral("/db/MG/%1/3_00700.db").arg(day.toString("yyyy-MM-dd"));
    m_web->setResponse(file, KelvoTest_HttpResponder::ok(fileBytes(m_home->dirBase() + "scratch.db")));
    connectLink();

    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    // Takes the files of 3 and 7, the values queueMinute() is given, before the record is queued.
    // Taken later, the record might already have finished and would hold back nothing.
    auto files = std::make_unique<KelvoAnalyst_HksFileLocks::Holder>(3, 7);
    commander().queueMinute(7, "00700", 3, {QDateTime(day, QTime(0, 0))});
    // 570 is the session's start in minutes after midnight, 9 * 60 + 30, hence the "09:30:00"
    // looked for at the end.
    commander().queueFS(mapID, "00005", 3, QDateTime(QDate::currentDate(), QTime(0, 0)), 570);
    const QByteArray request = "\"mapID\":" + QByteArray::number(mapID);
    // An absence cannot be awaited, so this branch allows 700 ms and then looks for 7005, the
    // command code in a request's text. The other branch can wait for the request itself.
    if (waits) {
        QTest::qWait(700);
        QVERIFY(!m_server->received(0).contains("7005"));
    } else {
        QVERIFY(m_server->waitForReceived(0, request));
    }
    // Neither a series nor a download so far: the record gets hold of the files before it turns to
    // the web.
    QCOMPARE(series.count(), 0);
    QVERIFY(m_web->requests().isEmpty());
    // Now the minute record runs: it downloads yesterday's file, delivers its one bar and frees a
    // request that waited on it. In the other row the request is already there, so the second wait
    // is met at once.
    files.reset();
    QVERIFY(series.wait(1));
    QVERIFY(m_server->waitForReceived(0, request));
    const QSharedPointer<tGraphData> minutes = seriesAt(series, 0);
    QCOMPARE(minutes->period, 0);
    QVERIFY(minutes->valid);
    QCOMPARE(minutes->bars.size(), 1);
    QVERIFY(QFile::exists(Cache::minuteDatabasePath(3, "00700", day)));
    // The time-sharing request starts at the first session's minute.
    QVERIFY(m_server->received(0).contains(
        QStringLiteral("\"startTime\":\"%1 09:30:00\"").arg(QDate::currentDate().toString("yyyy-MM-dd")).toLatin1()));
}

void tst_HksRequests::sessionNumbersReachTheDecoderInSendOrder()
{
    connectLink();
    // The next number is 2147483647, the largest int, and the one after it is 0. Numbers thus stay
    // clear of -1, which marks a reply without a request.
    Commander::setSessionCounter(2147483646);
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    QCOMPARE(commander().queueFS(1, "A", 3, today, 570), 2147483647);
    QCOMPARE(commander().queueFS(2, "B", 3, today, 570), 0);
    QVERIFY(m_server->waitForReceived(0, QByteArray("\"mapID\":2")));
    const QByteArray sent = m_server->received(0);
    QVERIFY(sent.indexOf("\"mapID\":1") < sent.indexOf("\"mapID\":2"));

    // No cache for either: each reply still meets its own request.
    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    const QByteArray bar = Frames::hksBar({quint32(today.addSecs(10 * 3600).toSecsSinceEpoch()), 1, 2, 3, 0.5, 2, 4});
    // Both replies go out in one send, in the order of the requests. Numbers are handed out by
    // that order and not by id, so requests sent the other way round would give each series the
    // other's number.
    m_server->send(0, {Server::whole(Frames::hksBarBlock(0, 1, 1, bar) + Frames::hksBarBlock(0, 2, 1, bar))});
    QVERIFY(series.wait(2));
    QCOMPARE(seriesAt(series, 0)->mapID, 1);
    QCOMPARE(seriesAt(series, 0)->sessionNum, 2147483647);
    QCOMPARE(seriesAt(series, 1)->mapID, 2);
    QCOMPARE(seriesAt(series, 1)->sessionNum, 0);
    QCOMPARE(seriesAt(series, 1)->bars.size(), 1);
}

void tst_HksRequests::reconnectCancelsDownloadsAndEmptiesTheQueue()
{
    // The answer takes 20 seconds and the test allows five, so it passes only if the download is
    // cancelled.
    KelvoTest_HttpResponder::Response never = KelvoTest_HttpResponder::ok("x");
    never.delayMs = 20000;
    m_web->setDefaultResponse(never);
    connectLink();
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    // Sent but not answered before the connection drops, so its session number is still
    // outstanding then.
    commander().queueFS(1, "A", 3, today, 570);
    QVERIFY(m_server->waitForReceived(0, QByteArray("7005")));
    commander().queueDay(7, "00700", 3);
    // The download must be under way before the drop, or there would be nothing to cancel.
    QTRY_VERIFY_WITH_TIMEOUT(!m_web->requests().isEmpty(), kKelvoTestPatienceMs);

    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    KelvoTest_SignalWaiter ticks(m_link.get(), &KelvoAnalyst_GraphInterface::signal_FBFJData);
    QElapsedTimer clock;
    clock.start();
    m_server->drop(0);
    QVERIFY(m_server->waitForConnections(2, kKelvoTestPatienceMs));
    QTRY_VERIFY_WITH_TIMEOUT(m_link->isConnected(), kKelvoTestPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!commander().busy(), kKelvoTestPatienceMs);
    QVERIFY(clock.elapsed() < 5000);
    // The time-sharing reply of the old connection meets no request.
    m_server->send(
        1, {Server::whole(Frames::hksTickBlock(1, 0, QByteArray()) + Frames::hksBarBlock(0, 1, 0, QByteArray()))});
    // A tick block yields a packet even without a pending entry, so its -1 shows that the old
    // request's number is gone. The bar block behind it finds no entry for id 1 and gives no
    // series, and neither does the cancelled day record.
    QVERIFY(ticks.wait(1));
    QCOMPARE(ticks.at(0).value(0).value<QSharedPointer<tFBFJData>>()->sessionNum, -1);
    QVERIFY(series.stays(0));
}

// Holds as long as outside code cannot assign to a member exitFlag. The minute record is checked
// too, since a derived type could bring such a member of its own.
void tst_HksRequests::stopFlagIsRaisedAtomically()
{
    QVERIFY(!PlainExitFlag<Commander::tThreadCmdPara>::value);
    QVERIFY(!PlainExitFlag<Commander::tGetMinuteCmdPara>::value);
}

void tst_HksRequests::dayDatabaseAge_data()
{
    // In localAge -1 means no local file, in requestFromDaysAgo it means no request. The limit
    // lies between 29 and 30 days: at 29 the local database is used, at 30 it is fetched anew, and
    // the request then starts at the served copy's last bar, 2 days ago.
    QTest::addColumn<int>("localAge");
    QTest::addColumn<int>("servedAge");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<int>("requestFromDaysAgo");
    QTest::newRow("29 days old: kept") << 29 << 2 << 0 << 29;
    QTest::newRow("30 days old: fetched") << 30 << 2 << 1 << 2;
    QTest::newRow("none here: fetched") << -1 << 2 << 1 << 2;
    QTest::newRow("last bar today: no request") << 0 << 2 << 0 << -1;
}

void tst_HksRequests::dayDatabaseAge()
{
    QFETCH(int, localAge);
    QFETCH(int, servedAge);
    QFETCH(int, downloads);
    QFETCH(int, requestFromDaysAgo);
    m_web->setResponse("/db/DG/3_00700.db",
                       KelvoTest_HttpResponder::ok(dayDatabase(m_home->dirBase() + "s.db", servedAge)));
    if (localAge >= 0)
        QVERIFY(KelvoTest_BarDatabase::write(
            Cache::dayDatabasePath(3, "00700"), 3, "00700",
            {{QDateTime(QDate::currentDate().addDays(-localAge), QTime(12, 0)), 1, 2, 3, 0.5, 10, 20}}));
    connectLink();
    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    const int session = commander().queueDay(7, "00700", 3);
    // A bar of today lies past yesterday, the last day a request asks for, so the series comes
    // from the database alone.
    if (requestFromDaysAgo < 0) {
        QVERIFY(series.wait(1));
        QCOMPARE(seriesAt(series, 0)->sessionNum, session);
        QVERIFY(seriesAt(series, 0)->valid);
        QCOMPARE(seriesAt(series, 0)->bars.size(), 1);
        QCOMPARE(m_web->requests().size(), downloads);
        return;
    }
    // The range starts on the day of the last bar at hand, not on the day after it, and ends
    // yesterday, both at midnight.
    const QString request
        = QStringLiteral("{\"cmdCode\":\"7005\",\"mapID\":7,\"graphType\":6,\"startTime\":\"%1 00:00:00\","
                         "\"endTime\":\"%2 00:00:00\"}\r\n\r\n")
              .arg(QDate::currentDate().addDays(-requestFromDaysAgo).toString("yyyy-MM-dd"),
                   QDate::currentDate().addDays(-1).toString("yyyy-MM-dd"));
    QVERIFY(m_server->waitForReceived(0, request.toLatin1()));
    QCOMPARE(m_web->requests().size(), downloads);
    // The reply's day bars follow the database's.
    const QDateTime yesterday(QDate::currentDate().addDays(-1), QTime(0, 0));
    m_server->send(0,
                   {Server::whole(Frames::hksBarBlock(
                       1, 7, 1, Frames::hksBar({quint32(yesterday.toSecsSinceEpoch()), 5, 6, 7, 4, 8, 16})))});
    QVERIFY(series.wait(1));
    QCOMPARE(seriesAt(series, 0)->period, 6);
    QCOMPARE(seriesAt(series, 0)->sessionNum, session);
    // One bar from the database and one from the reply. The last close is the reply's 6, where the
    // database's bar has 2.
    QCOMPARE(seriesAt(series, 0)->bars.size(), 2);
    QCOMPARE(seriesAt(series, 0)->bars.last()->close, 6.0);
}

// At 40 days the database is past the age limit, so a download is tried. When that fails, the old
// file must stay byte for byte with no ".tmp" beside it, and the request is still answered, with
// an invalid series under its own number.
void tst_HksRequests::failedDownloadKeepsTheOldDatabase()
{
    const QString path = Cache::dayDatabasePath(3, "00700");
    const QByteArray old = dayDatabase(path, 40);
    QVERIFY(!old.isEmpty());
    m_web->setResponse("/db/DG/3_00700.db", KelvoTest_HttpResponder::status(404));
    connectLink();
    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    const int session = commander().queueDay(7, "00700", 3);
    QVERIFY(series.wait(1));
    QVERIFY(!seriesAt(series, 0)->valid);
    QCOMPARE(seriesAt(series, 0)->sessionNum, session);
    QCOMPARE(fileBytes(path), old);
    QVERIFY(!QFile::exists(path + ".tmp"));
}

namespace {

// Each kind spoils a database in its own way. The test data carry it as an int, which the test
// casts back.
enum BadDatabase { AView, ATrigger, AColumnMore, RowsPastTheBound, BytesPastTheBound };

// A database of `kind` for table "3_00700" as a server might hand it out;
// the minute day's rows begin at its nine o'clock.
QByteArray badDatabase(const QString& scratch, BadDatabase kind, bool minutes)
{
    // The name begins with a digit, so SQL needs it in quotes.
    const QString table = QStringLiteral("\"3_00700\"");
    const QString columns = QStringLiteral("time integer, openprice real, closeprice real, highestprice real, "
                                           "lowestprice real, volume real, amount real");
    const int most = minutes ? KelvoAnalyst_HksBarDatabase::kMostMinuteRows : KelvoAnalyst_HksBarDatabase::kMostDayRows;
    const qint64 start = QDateTime(QDate::currentDate().addDays(-40), QTime(9, 0)).toSecsSinceEpoch();
    QStringList made;
    switch (kind) {
    // Creating the view runs nothing. Reading it would, and its recursion has no end condition, so
    // a reader that simply fetched every row would never finish. The file itself stays small.
    case AView:
        made << QStringLiteral("create view %1 as with recursive n(i) as (select 0 union all select i + 1 from n) "
                               "select %2 + 60 * i as time, 1.0 as openprice, 2.0 as closeprice, 3.0 as highestprice, "
                               "0.5 as lowestprice, 10.0 as volume, 20.0 as amount from n")
                    .arg(table)
                    .arg(start);
        break;
    case ATrigger:
        // The table has the seven usual columns and one ordinary row, so the trigger is the only
        // thing that sets this database apart.
        made << QStringLiteral("create table %1 (%2)").arg(table, columns)
             << QStringLiteral("insert into %1 values (%2, 1, 2, 3, 0.5, 10, 20)").arg(table).arg(start)
             << QStringLiteral("create trigger t after insert on %1 begin select 1; end").arg(table);
        break;
    case AColumnMore:
        made << QStringLiteral("create table %1 (%2, note text)").arg(table, columns)
             << QStringLiteral("insert into %1 values (%2, 1, 2, 3, 0.5, 10, 20, 'x')").arg(table).arg(start);
        break;
    case RowsPastTheBound:
        // The recursion adds i + 1 while i < most, so i runs from 0 to most, which makes most + 1
        // rows. With a bound of 3 that would be 0, 1, 2, 3: just one row too many.
        made << QStringLiteral("create table %1 (%2)").arg(table, columns)
             << QStringLiteral("insert into %1 with recursive n(i) as (select 0 union all select i + 1 from n where "
                               "i < %2) select %3 + 60 * i, 1, 2, 3, 0.5, 10, 20 from n")
                    .arg(table)
                    .arg(most)
                    .arg(start);
        break;
    // i runs from 0 to 40, so 41 rows each carry 1048576 zero bytes in the amount column, 41 MiB
    // in all. A check on the row count alone would let them pass.
    case BytesPastTheBound:
        // Rows within the bound, each with a great amount of padding.
        made << QStringLiteral("create table %1 (%2)").arg(table, columns)
             << QStringLiteral("insert into %1 with recursive n(i) as (select 0 union all select i + 1 from n where "
                               "i < 40) select %2 + 60 * i, 1, 2, 3, 0.5, 10, zeroblob(1048576) from n")
                    .arg(table)
                    .arg(start);
        break;
    }
    return KelvoTest_BarDatabase::writeMade(scratch, made) ? fileBytes(scratch) : QByteArray();
}

} // namespace

void tst_HksRequests::badDatabaseIsDroppedAndFetchedAgain_data()
{
    QTest::addColumn<bool>("minutes");
    QTest::addColumn<int>("kind");
    for (bool minutes : {true, false}) {
        const char* what = minutes ? "minute database" : "day database";
        QTest::addRow("%s: a view of rows without end", what) << minutes << int(AView);
        QTest::addRow("%s: a trigger", what) << minutes << int(ATrigger);
        QTest::addRow("%s: a column more", what) << minutes << int(AColumnMore);
        QTest::addRow("%s: a row more than its chart holds", what) << minutes << int(RowsPastTheBound);
        QTest::addRow("%s: more bytes than its rows take", what) << minutes << int(BytesPastTheBound);
    }
}

void tst_HksRequests::badDatabaseIsDroppedAndFetchedAgain()
{
    QFETCH(bool, minutes);
    QFETCH(int, kind);
    const QDate day = QDate::currentDate().addDays(-40);
    const QString target = minutes ? QStringLiteral("/db/MG/%1/3_00700.db").arg(day.toString("yyyy-MM-dd"))
                                   : QStringLiteral("/db/DG/3_00700.db");
    const QString path = minutes ? Cache::minuteDatabasePath(3, "00700", day) : Cache::dayDatabasePath(3, "00700");
    // Built outside the cache, so that the link can get it only by downloading it.
    const QByteArray bad = badDatabase(m_home->dirBase() + "bad.db", BadDatabase(kind), minutes);
    QVERIFY(!bad.isEmpty());
    m_web->setResponse(target, KelvoTest_HttpResponder::ok(bad));
    connectLink();
    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    // Both rounds make the same request; only what the responder serves changes between them.
    const auto ask = [&] {
        return minutes ? commander().queueMinute(7, "00700", 3, {QDateTime(day, QTime(0, 0))})
                       : commander().queueDay(7, "00700", 3);
    };
    // Refused: no bars, the day told missing, nothing left to be read again.
    const int first = ask();
    QVERIFY(series.wait(1));
    QCOMPARE(seriesAt(series, 0)->sessionNum, first);
    QVERIFY(seriesAt(series, 0)->bars.isEmpty());
    if (minutes)
        QCOMPARE(seriesAt(series, 0)->missingDays, QList<QDateTime>{QDateTime(day, QTime(0, 0))});
    else
        QVERIFY(!seriesAt(series, 0)->valid);
    // A refused file left in place would be found by the second request, which has to download
    // again. The count of 1 also shows that the refusal itself sets off no second download.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_web->requests().count(target), 1);

    // Asked again, a good copy takes its place.
    QByteArray good;
    if (minutes) {
        QVERIFY(KelvoTest_BarDatabase::write(m_home->dirBase() + "good.db", 3, "00700",
                                             {{QDateTime(day, QTime(9, 0)), 1, 2, 3, 0.5, 10, 20},
                                              {QDateTime(day, QTime(9, 1)), 1, 2, 3, 0.5, 10, 20}}));
        good = fileBytes(m_home->dirBase() + "good.db");
    } else {
        // Its last bar today: the series needs no request to the server.
        good = dayDatabase(m_home->dirBase() + "good.db", 0);
    }
    m_web->setResponse(target, KelvoTest_HttpResponder::ok(good));
    const int second = ask();
    QVERIFY(series.wait(2));
    QCOMPARE(seriesAt(series, 1)->sessionNum, second);
    QVERIFY(seriesAt(series, 1)->valid);
    QCOMPARE(seriesAt(series, 1)->bars.size(), minutes ? 2 : 1);
    QVERIFY(seriesAt(series, 1)->missingDays.isEmpty());
    // The good copy is kept in the cache just as it was served, and the count of 2 shows that it
    // came from one further download.
    QCOMPARE(fileBytes(path), good);
    QCOMPARE(m_web->requests().count(target), 2);
}

// A code becomes part of a file name and a URL, as in "3_00700.db", so a slash in it would lead to
// another directory. Both codes are turned away before a download, yet each request still gets an
// invalid series and its caller is not left waiting.
void tst_HksRequests::unsafeCodeFetchesNothing()
{
    connectLink();
    KelvoTest_SignalWaiter series(m_link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    commander().queueDay(7, "../x", 3);
    commander().queueMinute(8, "a/b", 3, {QDateTime(QDate::currentDate(), QTime(0, 0))});
    QVERIFY(series.wait(2));
    QVERIFY(!seriesAt(series, 0)->valid);
    QVERIFY(!seriesAt(series, 1)->valid);
    QVERIFY(m_web->requests().isEmpty());
}

void tst_HksRequests::recordEndsItsThreadBeforeItGoes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("downloading");
    QTest::newRow("day, before its thread runs") << int(Commander::tThreadCmdPara::Day) << false;
    QTest::newRow("day, downloading") << int(Commander::tThreadCmdPara::Day) << true;
    QTest::newRow("minute, before its thread runs") << int(Commander::tThreadCmdPara::Minute) << false;
    QTest::newRow("minute, downloading") << int(Commander::tThreadCmdPara::Minute) << true;
}

void tst_HksRequests::recordEndsItsThreadBeforeItGoes()
{
    QFETCH(int, kind);
    QFETCH(bool, downloading);
    // The answer takes a minute, so a record caught downloading ends early only if it stops the
    // download itself.
    KelvoTest_HttpResponder::Response never = KelvoTest_HttpResponder::ok("x");
    never.delayMs = 60000;
    m_web->setDefaultResponse(never);
    const QString url = m_web->url("/");
    QSharedPointer<Commander::tThreadCmdPara> record;
    if (kind == Commander::tThreadCmdPara::Day)
        record = Commander::tThreadCmdPara::create<Commander::tGetDayCmdPara>(7, QStringLiteral("00700"), 3, url);
    else
        record = Commander::tThreadCmdPara::create<Commander::tGetMinuteCmdPara>(
            7, QStringLiteral("00700"), 3, url, QList<QDateTime>{QDateTime(QDate::currentDate(), QTime(0, 0))},
            QList<QDate>(), nullptr);
    // Not an owner. It can still be used in the failure branch below because the record's
    // destructor has not finished there.
    Commander::tThreadCmdPara* const raw = record.data();
    std::atomic<bool> held{false};
    if (!downloading) {
        // The thread has started and not yet entered run() when the record
        // is told to end.
        kelvoTestHoldBeforeRun(
            raw, [raw] { return raw->exiting(); }, &held);
    }
    raw->start();
    // Each row waits until the thread is in the state it names: its request has reached the
    // responder, or it is held just before run().
    if (downloading)
        QTRY_VERIFY_WITH_TIMEOUT(!m_web->requests().isEmpty(), kKelvoTestPatienceMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), kKelvoTestPatienceMs);

    // Let go of in another thread, so that a record whose thread never
    // ends fails here instead of hanging the test.
    QThread* const ender = new FunctionThread([&record] { record.reset(); });
    // From here until wait() returns, `record` belongs to the ender thread and must not be touched
    // in this one.
    ender->start();
    const bool ended = ender->wait(kKelvoTestPatienceMs);
    if (!ended) {
        // What a stuck thread runs then is the event loop of QThread::run.
        raw->quit();
        ender->wait();
    }
    delete ender;
    // Checked last, because a failing QVERIFY2 returns at once and would otherwise leave the ender
    // thread working on locals that are gone.
    QVERIFY2(ended, "the record's thread outlived the record");
}

QTEST_MAIN(tst_HksRequests)
#include "tst_HksRequests.moc"
