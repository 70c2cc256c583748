#include "BarText.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_GraphInterfaceWire.h"
#include "KelvoTest_MarketFrames.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "LinkTesting.h"

#include <QtTest>

namespace {

using Frames = KelvoTest_MarketFrames;
using Server = KelvoTest_TcpServer;
using Wire = KelvoAnalyst_GraphInterfaceWire;
using Series = QSharedPointer<tGraphData>;
using SeriesList = QVector<Series>;

// Seconds of the server clock (8 hours ahead of UTC) at a local time of the
// test's zone.
qint64 serverSecs(const QDateTime& local)
{
    return local.toSecsSinceEpoch() + 8 * 3600;
}

const QDateTime kNine(QDate(2024, 3, 1), QTime(9, 0));

Frames::Bar barAt(int minute, float price)
{
    return {price, price + 1, price + 2, price - 1, 100 + minute, serverSecs(kNine.addSecs(60 * minute))};
}

// The series as text: a line of market, code, period and size, then its
// bars.
QStringList describe(const Series& series)
{
    return QStringList{QStringLiteral("%1 %2 p%3 n%4")
                           .arg(series->market)
                           .arg(series->code)
                           .arg(series->period)
                           .arg(series->bars.size())}
    + describeBars(series->bars);
}

QList<QStringList> describe(const SeriesList& list)
{
    QList<QStringList> all;
    for (const Series& series : list)
        all << describe(series);
    return all;
}

// Two series, the second of time-sharing points, with heartbeats and a
// skipped kind between them.
QByteArray mixedStream()
{
    return Frames::seriesFrame(7, "AG", 3, 0) + Frames::barFrame(barAt(2, 30)) + "\r\n" + Frames::barFrame(barAt(1, 20))
        + Frames::graphFrame(2, QByteArray(12, 'x')) + Frames::barFrame(barAt(0, 10))
        + Frames::seriesFrame(0x10009, "OIL", 2, 9) + Frames::pointFrame(barAt(1, 5)) + Frames::pointFrame(barAt(0, 4))
        + "\r\n";
}

Series seriesAt(const KelvoTest_SignalWaiter& waiter, int i)
{
    return waiter.at(i).value(0).value<Series>();
}

SeriesList parseAll(const QByteArray& bytes, Wire::Outcome* outcome = nullptr, QByteArray* left = nullptr)
{
    return parseOnce<Wire, SeriesList>(bytes, outcome, left);
}

} // namespace

// The chart-data link: its requests and its frame parser on byte arrays,
// then the link itself against a loopback chart-data server.
class tst_GraphInterface : public QObject
{
    Q_OBJECT

private slots:
    void historyRequest_data();
    void historyRequest();

    void seriesOfThreeBarsComesOldestFirst();
    void pointsTakeTheirOwnFieldOrder();
    void emptySeriesAtOnce();
    void wholeAndSplitAtEveryByteAgree();
    void outOfStep_data();
    void outOfStep();
    void resetAbandonsTheOpenSeries();
    void itemWithNoUsableTimeCountsButIsLeftOut();
    void randomBytes();

    void linkDeliversSeriesToTheGuiThread();
    void linkOutOfStep_data();
    void linkOutOfStep();
};

void tst_GraphInterface::historyRequest_data()
{
    QTest::addColumn<int>("market");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("period");
    QTest::addColumn<QDateTime>("oldest");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("latest bars") << 7 << "AG" << 1 << QDateTime()
                                 << QByteArray(
                                        "{\"cmdCode\":\"7002\",\"marketID\":7,\"mpCode\":\"AG\",\"mpName\":\"mpName\","
                                        "\"time\":\"M5\"}\r\n\r\n");
    QTest::newRow("older bars") << -3 << "AU" << 9 << QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7))
                                << QByteArray(
                                       "{\"cmdCode\":\"7002\",\"marketID\":-3,\"mpCode\":\"AU\",\"mpName\":\"mpName\","
                                       "\"time\":\"S1\",\"EndTime\":\"2024-03-01 09:05:07\",\"Count\":\"300\"}"
                                       "\r\n\r\n");
    // A code is the server's text: it cannot change the request around it.
    QTest::newRow("code with quote and percent")
        << 7 << "A\"%1\\" << 6 << QDateTime()
        << QByteArray("{\"cmdCode\":\"7002\",\"marketID\":7,\"mpCode\":\"A\\\"%1\\\\\","
                      "\"mpName\":\"mpName\",\"time\":\"D1\"}\r\n\r\n");
}

void tst_GraphInterface::historyRequest()
{
    QFETCH(int, market);
    QFETCH(QString, code);
    QFETCH(int, period);
    QFETCH(QDateTime, oldest);
    QFETCH(QByteArray, request);
    QCOMPARE(Wire::historyRequest(market, code, period, oldest), request);
}

void tst_GraphInterface::seriesOfThreeBarsComesOldestFirst()
{
    // The server sends the newest bar first.
    Wire::Outcome outcome = Wire::OutOfStep;
    QByteArray left;
    const SeriesList series = parseAll(Frames::seriesFrame(7, "AG", 3, 4) + Frames::barFrame(barAt(2, 30))
                                           + Frames::barFrame(barAt(1, 20)) + Frames::barFrame(barAt(0, 10)),
                                       &outcome, &left);
    QCOMPARE(outcome, Wire::InStep);
    QCOMPARE(left, QByteArray());
    QCOMPARE(series.size(), 1);
    QCOMPARE(describe(series[0]),
             (QStringList{"7 AG p4 n3", "03-01 09:00:00 10 12 9 11 100", "03-01 09:01:00 20 22 19 21 101",
                          "03-01 09:02:00 30 32 29 31 102"}));
    QVERIFY(series[0]->valid);
    QVERIFY(!series[0]->bars[0]->isExtended());
    QCOMPARE(series[0]->bars[0]->time.timeSpec(), Qt::LocalTime);
}

void tst_GraphInterface::pointsTakeTheirOwnFieldOrder()
{
    const SeriesList series = parseAll(Frames::seriesFrame(7, "AG", 1, 9)
                                       + Frames::pointFrame({1.5f, 2.5f, 3.5f, 0.5f, -7, serverSecs(kNine)}));
    QCOMPARE(series.size(), 1);
    QCOMPARE(describe(series[0]), (QStringList{"7 AG p9 n1", "03-01 09:00:00 1.5 3.5 0.5 2.5 -7"}));
}

void tst_GraphInterface::emptySeriesAtOnce()
{
    Wire wire;
    SeriesList series;
    QByteArray buffer = Frames::seriesFrame(7, "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 6);
    QCOMPARE(wire.parse(buffer, &series), Wire::InStep);
    QCOMPARE(series.size(), 1);
    QCOMPARE(describe(series[0]), QStringList{"7 ABCDEFGHIJKLMNOPQRSTUVWX p6 n0"});
    QVERIFY(!wire.seriesOpen());
}

void tst_GraphInterface::wholeAndSplitAtEveryByteAgree()
{
    const QByteArray stream = mixedStream();
    const QList<QStringList> whole = describe(parseAll(stream));
    // The market number is kept in 16 bits.
    QCOMPARE(whole,
             (QList<QStringList>{{"7 AG p0 n3", "03-01 09:00:00 10 12 9 11 100", "03-01 09:01:00 20 22 19 21 101",
                                  "03-01 09:02:00 30 32 29 31 102"},
                                 {"9 OIL p9 n2", "03-01 09:00:00 4 6 3 5 100", "03-01 09:01:00 5 7 4 6 101"}}));

    feedSplitAtEveryByte<Wire, SeriesList>(stream, [](const SeriesList& list) { return describe(list); });
}

void tst_GraphInterface::outOfStep_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bad");
    QTest::addColumn<bool>("seriesOpen");

    const QByteArray done = Frames::seriesFrame(7, "AG", 1, 0) + Frames::barFrame(barAt(0, 1));
    const QByteArray open = Frames::seriesFrame(7, "AG", 2, 0) + Frames::barFrame(barAt(1, 2));
    const QByteArray bar = Frames::barFrame(barAt(5, 5));
    QTest::newRow("bar with no open series") << done << bar << false;
    QTest::newRow("point with no open series") << done << Frames::pointFrame(barAt(5, 5)) << false;
    QTest::newRow("second header inside a series") << done + open << Frames::seriesFrame(9, "OIL", 1, 0) << true;
    QTest::newRow("length 0") << done << Frames::graphFrame(4, bar.mid(4), 0) << false;
    QTest::newRow("length below the header") << done + open << Frames::graphFrame(8, QByteArray(), 3) << true;
    QTest::newRow("header short of its fields")
        << done << Frames::graphFrame(3, Frames::seriesFrame(9, "OIL", 1, 0).mid(4, 31), 35) << false;
    QTest::newRow("bar short of its time") << done + open << Frames::graphFrame(4, bar.mid(4, 27), 31) << true;
}

void tst_GraphInterface::outOfStep()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bad);
    QFETCH(bool, seriesOpen);
    const QByteArray after = Frames::barFrame(barAt(9, 9)) + Frames::seriesFrame(7, "AG", 0, 0);

    Wire wire;
    SeriesList series;
    QByteArray buffer = before + bad + after;
    QCOMPARE(wire.parse(buffer, &series), Wire::OutOfStep);
    // The series finished before the damage is kept; nothing is read past it,
    // and no bar went into a series that was not its own.
    QCOMPARE(describe(series), (QList<QStringList>{{"7 AG p0 n1", "03-01 09:00:00 1 3 0 2 100"}}));
    QCOMPARE(buffer, bad + after);
    QCOMPARE(wire.seriesOpen(), seriesOpen);
}

void tst_GraphInterface::resetAbandonsTheOpenSeries()
{
    Wire wire;
    SeriesList series;
    QByteArray buffer = Frames::seriesFrame(7, "AG", 3, 0) + Frames::barFrame(barAt(0, 1));
    QCOMPARE(wire.parse(buffer, &series), Wire::InStep);
    QVERIFY(wire.seriesOpen());

    wire.reset();
    QVERIFY(!wire.seriesOpen());
    buffer = Frames::barFrame(barAt(1, 2));
    QCOMPARE(wire.parse(buffer, &series), Wire::OutOfStep);
    buffer = Frames::seriesFrame(9, "OIL", 1, 6) + Frames::barFrame(barAt(2, 3));
    QCOMPARE(wire.parse(buffer, &series), Wire::InStep);
    QCOMPARE(describe(series), (QList<QStringList>{{"9 OIL p6 n1", "03-01 09:02:00 3 5 2 4 102"}}));
}

void tst_GraphInterface::itemWithNoUsableTimeCountsButIsLeftOut()
{
    Frames::Bar wild = barAt(0, 7);
    wild.serverSecs = std::numeric_limits<qint64>::max();
    const SeriesList series = parseAll(Frames::seriesFrame(7, "AG", 2, 0) + Frames::barFrame(barAt(1, 8))
                                       + Frames::barFrame(wild) + Frames::seriesFrame(7, "AU", 0, 0));
    QCOMPARE(describe(series), (QList<QStringList>{{"7 AG p0 n1", "03-01 09:01:00 8 10 7 9 101"}, {"7 AU p0 n0"}}));
}

void tst_GraphInterface::randomBytes()
{
    feedDamagedStreams<Wire, SeriesList>(mixedStream(), 777, [](const SeriesList& list) {
        for (const Series& series : list) {
            QVERIFY(series->bars.size() <= 65535);
            for (const QSharedPointer<tBar>& bar : series->bars)
                QVERIFY(bar->time.isValid());
        }
    });
}

void tst_GraphInterface::linkDeliversSeriesToTheGuiThread()
{
    Server server;
    const QByteArray stream = mixedStream();
    server.setHandler([stream](int, QByteArray& pending) {
        if (!pending.contains("\r\n\r\n"))
            return Server::Steps();
        pending.clear();
        return Server::Steps{Server::split(stream, {3, 40, 70, 150, 200})};
    });

    KelvoAnalyst_GraphInterface link;
    QList<Series> received;
    QList<QThread*> threads;
    QObject receiver;
    connect(&link, &KelvoAnalyst_GraphInterface::signal_GraphData, &receiver, [&](Series series) {
        received << series;
        threads << QThread::currentThread();
    });
    KelvoTest_SignalWaiter states(&link, &Tovi_LongLinkInterface::signal_NetStateChanged);
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(states.wait(1));
    QVERIFY(link.sendRequest(Wire::historyRequest(7, QStringLiteral("AG"), 0, QDateTime())));

    QVERIFY(QTest::qWaitFor([&] { return received.size() >= 2; }, kKelvoTestPatienceMs));
    QCOMPARE(describe(SeriesList(received.begin(), received.end())), describe(parseAll(stream)));
    QCOMPARE(threads, (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    QCOMPARE(server.received(0), Wire::historyRequest(7, QStringLiteral("AG"), 0, QDateTime()));
}

void tst_GraphInterface::linkOutOfStep_data()
{
    QTest::addColumn<QByteArray>("bad");

    QTest::newRow("bar with no open series") << Frames::barFrame(barAt(3, 3));
    QTest::newRow("second header while one is open")
        << Frames::seriesFrame(7, "AG", 3, 0) + Frames::barFrame(barAt(3, 3)) + Frames::seriesFrame(9, "OIL", 1, 0);
    QTest::newRow("length 0") << Frames::graphFrame(4, QByteArray(28, '\0'), 0);
}

void tst_GraphInterface::linkOutOfStep()
{
    QFETCH(QByteArray, bad);
    Server server;
    const QByteArray done = Frames::seriesFrame(7, "AU", 1, 0) + Frames::barFrame(barAt(0, 1));
    // The first connection leaves a series open behind the damage; on the
    // next, bars of a new series must not join it.
    server.setConnectScript(0,
                            {Server::whole(done + bad + Frames::barFrame(barAt(4, 4))
                                           + Frames::seriesFrame(7, "AG", 3, 0) + Frames::barFrame(barAt(5, 5)))});
    server.setConnectScript(1, {Server::whole(Frames::seriesFrame(9, "OIL", 1, 6) + Frames::barFrame(barAt(2, 2)))});

    auto link = reconnectingLink<KelvoAnalyst_GraphInterface>();
    KelvoTest_SignalWaiter series(link.get(), &KelvoAnalyst_GraphInterface::signal_GraphData);
    link->start(QStringLiteral("127.0.0.1"), short(server.port()));
    QVERIFY(server.waitForClosed(0));
    QVERIFY(server.waitForConnections(2));
    QVERIFY(series.wait(2));
    QVERIFY(series.stays(2, 100));
    QCOMPARE(describe(seriesAt(series, 0)), (QStringList{"7 AU p0 n1", "03-01 09:00:00 1 3 0 2 100"}));
    QCOMPARE(describe(seriesAt(series, 1)), (QStringList{"9 OIL p6 n1", "03-01 09:02:00 2 4 1 3 102"}));
}

QTEST_GUILESS_MAIN(tst_GraphInterface)

#include "tst_GraphInterface.moc"
