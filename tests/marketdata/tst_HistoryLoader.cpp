/*
 * Merges bar lists into a commodity's histories and drives requests over a real local connection,
 * comparing the resulting bars, states and sent bytes. Each commodity has ten periods, and each
 * period pairs a history with a state that goes from 0 to pending, then to loaded or exhausted
 * when a reply is applied. The merge tests hand replies straight to the pool or the loader and
 * need no network. The request tests first call connectLink(), then play the server's part
 * themselves by applying bars to the pool. The market model is rebuilt before each test, so states
 * never carry over.
 */
#include "BarText.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_GraphInterfaceWire.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"

#include <QtTest>

namespace {

using Loader = KelvoAnalyst_HistoryLoader;
using Server = KelvoTest_TcpServer;
using Bars = QVector<QSharedPointer<tBar>>;

// Local time, as no zone is given. Offsets in seconds read as minutes past nine: 300 is 09:05, 660
// is 09:11.
const QDateTime kNine(QDate(2024, 3, 1), QTime(9, 0));

// Bars at these seconds after 09:00, all prices `price`, volume `volume`
// (to tell held bars from arriving ones).
Bars barsAt(const QList<int>& seconds, double price, double volume)
{
    Bars bars;
    for (int second : seconds) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = kNine.addSecs(second);
        bar->open = bar->close = bar->high = bar->low = price;
        bar->volume = volume;
        bars << bar;
    }
    return bars;
}

// An invalid end time asks for the newest bars: the request then has no EndTime and no Count, as
// the literal text in requestsFollowTheStates() shows.
QByteArray latest(int period)
{
    return KelvoAnalyst_GraphInterfaceWire::historyRequest(KelvoTest_MarketFixture::kMarket, QStringLiteral("AG"),
                                                           period, QDateTime());
}

} // namespace

// Histories asked for on the chart-data link and merged into the data pool.
class tst_HistoryLoader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these four by name: the first two run once around the whole run, init() and
    // cleanup() around each test function and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void merge_data();
    void merge();
    void arrivingTimesBecomeBarStarts();
    void mergeKeepsTheHistoryWhereItIs();
    void periodOutsideTheTenChangesNothing_data();
    void periodOutsideTheTenChangesNothing();

    void noConnectedLinkNoRequest();
    void requestsFollowTheStates();
    void loadedButEmptyHistoryAsksForTheLatest();
    void lostConnectionPutsPendingRequestsBack();

private:
    // Starts the link on a fresh server and waits until it is connected.
    bool connectLink();

    // Lives for the whole run and is only rebuilt between tests, so pointers from ag() or au()
    // must be fetched anew in each test.
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<KelvoAnalyst_GraphInterface> m_link;
};

void tst_HistoryLoader::initTestCase()
{
    // The expected texts are local wall-clock times and a day bar starts at local midnight, so
    // another zone could move bars to other starts.
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
    m_market.reset(new KelvoTest_MarketFixture);
}

void tst_HistoryLoader::cleanupTestCase()
{
    m_market.reset();
}

void tst_HistoryLoader::init()
{
    QVERIFY(m_market->rebuild());
}

void tst_HistoryLoader::cleanup()
{
    // The link goes first, while its server still exists. This also runs after a failed test, so a
    // half-made connection doesn't reach the next one.
    m_link.reset();
    m_server.reset();
}

bool tst_HistoryLoader::connectLink()
{
    m_server.reset(new Server);
    m_link.reset(new KelvoAnalyst_GraphInterface);
    // Long enough that the link doesn't come back by itself within a test; the lost connection
    // test relies on it staying down.
    m_link->setReconnectSecs(100);
    // Made before start(), so that a state change arriving early is counted too.
    KelvoTest_SignalWaiter states(m_link.get(), &Tovi_LongLinkInterface::signal_NetStateChanged);
    // The port is squeezed into a signed 16-bit number: 50000 goes in as -15536, with the same
    // bits.
    m_link->start(QStringLiteral("127.0.0.1"), short(m_server->port()));
    // One change of state is not proof of success, as it could also report a failure, so the link
    // itself is asked as well.
    return states.wait(1) && m_link->isConnected();
}

void tst_HistoryLoader::merge_data()
{
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<int>>("arriving");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<int>("state");

    // Marks "no entry in histories", which is not the same as an entry without bars. No real row
    // has a negative second.
    const QList<int> none = {-1};
    // Held bars have price 1, volume 1; arriving ones 2 and 2.
    QTest::newRow("into no history") << none << QList<int>{0, 60, 120}
                                     << QStringList{"03-01 09:00:00 2 2 2 2 2", "03-01 09:01:00 2 2 2 2 2",
                                                    "03-01 09:02:00 2 2 2 2 2"}
                                     << 2;
    // The gap stays: nothing is made up for 09:09 between the arriving 09:08 and the held 09:10.
    QTest::newRow("older bars go in front") << QList<int>{600, 660} << QList<int>{420, 480}
                                            << QStringList{"03-01 09:07:00 2 2 2 2 2", "03-01 09:08:00 2 2 2 2 2",
                                                           "03-01 09:10:00 1 1 1 1 1", "03-01 09:11:00 1 1 1 1 1"}
                                            << 2;
    // The last arriving bar, 360 or 09:06, is the border. Held 09:05 and 09:06 give way to the
    // arriving ones, held 09:07 and 09:08 lie after it and stay.
    QTest::newRow("overlap replaces up to the last arriving")
        << QList<int>{300, 360, 420, 480} << QList<int>{180, 240, 300, 360}
        << QStringList{"03-01 09:03:00 2 2 2 2 2", "03-01 09:04:00 2 2 2 2 2", "03-01 09:05:00 2 2 2 2 2",
                       "03-01 09:06:00 2 2 2 2 2", "03-01 09:07:00 1 1 1 1 1", "03-01 09:08:00 1 1 1 1 1"}
        << 2;
    // The border is 420 here, past the last held bar at 360, so no held bar is left.
    QTest::newRow("newer covering all replaces all")
        << QList<int>{300, 360} << QList<int>{240, 300, 360, 420}
        << QStringList{"03-01 09:04:00 2 2 2 2 2", "03-01 09:05:00 2 2 2 2 2", "03-01 09:06:00 2 2 2 2 2",
                       "03-01 09:07:00 2 2 2 2 2"}
        << 2;
    // State 3 is exhausted, where the rows with bars end in 2, loaded. An empty reply keeps what
    // is held and tells that nothing older exists.
    QTest::newRow("empty reply") << QList<int>{300, 360} << QList<int>{}
                                 << QStringList{"03-01 09:05:00 1 1 1 1 1", "03-01 09:06:00 1 1 1 1 1"} << 3;
    QTest::newRow("empty reply, no history") << none << QList<int>{} << QStringList{} << 3;
}

void tst_HistoryLoader::merge()
{
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, arriving);
    QFETCH(QStringList, history);
    QFETCH(int, state);
    tMerp* merp = m_market->ag();
    // Put in directly, not merged, so that a row exercises exactly one merge.
    if (held != QList<int>{-1})
        merp->histories.insert(0, barsAt(held, 1, 1));
    merp->dataStates[0] = tMerp::HistoryPending;
    KelvoTest_SignalWaiter changes(m_market->pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);

    m_market->pool()->applyGraphData(merp, 0, barsAt(arriving, 2, 2));

    QCOMPARE(describeBars(merp->histories.value(0)), history);
    QCOMPARE(merp->dataStates[0], state);
    // The signal comes once for an empty reply too, so a listener also learns that the request is
    // over.
    QCOMPARE(changes.count(), 1);
    // Other periods are not touched.
    QCOMPARE(merp->dataStates[1], 0);
    QVERIFY(!merp->histories.contains(1));
}

void tst_HistoryLoader::arrivingTimesBecomeBarStarts()
{
    tMerp* merp = m_market->ag();
    // A night session would move a day bar by the trading day; a history's
    // times are taken by the calendar day.
    merp->sessions[5] = {1260, 600};
    // Period 1 has bars of five minutes: 125 seconds is 09:02:05 and falls back to 09:00, 301 is
    // 09:05:01 and falls back to 09:05.
    Loader::mergeHistory(merp, 1, barsAt({125, 301}, 1, 1), QDateTime());
    // 13 hours after nine is 22:00 on 1 March. The day bar still starts at midnight of that same
    // date, not of the next trading day.
    Loader::mergeHistory(merp, 6, barsAt({13 * 3600}, 1, 1), QDateTime());
    QCOMPARE(describeBars(merp->histories.value(1)),
             (QStringList{"03-01 09:00:00 1 1 1 1 1", "03-01 09:05:00 1 1 1 1 1"}));
    QCOMPARE(describeBars(merp->histories.value(6)), QStringList{"03-01 00:00:00 1 1 1 1 1"});
}

void tst_HistoryLoader::mergeKeepsTheHistoryWhereItIs()
{
    tMerp* merp = m_market->ag();
    Loader::mergeHistory(merp, 0, barsAt({300}, 1, 1), QDateTime());
    // Code that holds a pointer or reference to a history must still see the current bars after a
    // merge, so the list has to be changed in place, not replaced by another entry.
    const Bars* where = &merp->histories.find(0).value();
    Loader::mergeHistory(merp, 0, barsAt({0, 60}, 2, 2), QDateTime());
    // The first of these merges makes three bars, 09:00, 09:01 and 09:05. This one ends at 09:10,
    // past them all, so just its own two remain.
    Loader::mergeHistory(merp, 0, barsAt({0, 600}, 2, 2), QDateTime());
    QCOMPARE(&merp->histories.find(0).value(), where);
    QCOMPARE(where->size(), 2);
}

void tst_HistoryLoader::periodOutsideTheTenChangesNothing_data()
{
    QTest::addColumn<int>("period");
    // -1 and 10 are the nearest numbers outside 0 to 9; 65535 is what -1 becomes as an unsigned
    // 16-bit number.
    QTest::newRow("-1") << -1;
    QTest::newRow("10") << 10;
    QTest::newRow("65535") << 65535;
}

void tst_HistoryLoader::periodOutsideTheTenChangesNothing()
{
    QFETCH(int, period);
    tMerp* merp = m_market->ag();
    KelvoTest_SignalWaiter changes(m_market->pool(), &KelvoAnalyst_DataPool::signal_GraphDataChanged);
    m_market->pool()->applyGraphData(merp, period, barsAt({0}, 1, 1));
    // The empty reply has its own path, which would mark the period exhausted, so it needs the
    // range check as much as the one with bars.
    m_market->pool()->applyGraphData(merp, period, Bars());
    m_market->pool()->applyGraphData(nullptr, 0, barsAt({0}, 1, 1));
    QVERIFY(merp->histories.isEmpty());
    // Comparing the whole vector also shows that it was not lengthened to make room for period 10
    // or 65535.
    QCOMPARE(merp->dataStates, QVector<int>(10, 0));
    QCOMPARE(changes.count(), 0);
}

void tst_HistoryLoader::noConnectedLinkNoRequest()
{
    tMerp* merp = m_market->ag();
    QVERIFY(!Loader::tryGetData(merp, 0, nullptr));
    // A link that was never started is not connected.
    KelvoAnalyst_GraphInterface idle;
    QVERIFY(!Loader::tryGetData(merp, 0, &idle));
    // A refused request must not leave the period pending, or no later call could ask for it.
    QCOMPARE(merp->dataStates[0], 0);
}

void tst_HistoryLoader::requestsFollowTheStates()
{
    QVERIFY(connectLink());
    tMerp* merp = m_market->ag();

    QVERIFY(Loader::tryGetData(merp, 1, m_link.get()));
    QCOMPARE(merp->dataStates[1], int(tMerp::HistoryPending));
    QVERIFY(m_server->waitForReceived(0, latest(1)));
    // latest() is built by the same code as the request, so a changed wire format would slip past
    // a comparison with it. The text written out here pins the format.
    QCOMPARE(m_server->received(0),
             QByteArray("{\"cmdCode\":\"7002\",\"marketID\":7,\"mpCode\":\"AG\",\"mpName\":\"mpName\",\"time\":\"M5\"}"
                        "\r\n\r\n"));
    // One request at a time, for a commodity and a period there is.
    QVERIFY(!Loader::tryGetData(merp, 1, m_link.get()));
    QVERIFY(!Loader::tryGetData(merp, 10, m_link.get()));
    QVERIFY(!Loader::tryGetData(nullptr, 0, m_link.get()));

    // Stands in for the server's reply and takes the period from pending to loaded, which allows
    // the next request.
    m_market->pool()->applyGraphData(merp, 1, barsAt({300, 600}, 1, 1));
    QVERIFY(Loader::tryGetData(merp, 1, m_link.get()));
    // With bars held, the request asks for older ones: EndTime is the start of the first held bar,
    // 300 seconds after nine.
    const QByteArray older(
        "{\"cmdCode\":\"7002\",\"marketID\":7,\"mpCode\":\"AG\",\"mpName\":\"mpName\",\"time\":\"M5\","
        "\"EndTime\":\"2024-03-01 09:05:00\",\"Count\":\"300\"}\r\n\r\n");
    QVERIFY(m_server->waitForReceived(0, older));

    // Nothing older: the period is done.
    m_market->pool()->applyGraphData(merp, 1, Bars());
    QCOMPARE(merp->dataStates[1], int(tMerp::HistoryExhausted));
    QVERIFY(!Loader::tryGetData(merp, 1, m_link.get()));
    // Gives a request sent by mistake time to arrive; the exact comparison after it would then
    // find surplus bytes.
    QTest::qWait(50);
    QCOMPARE(m_server->received(0), latest(1) + older);
}

void tst_HistoryLoader::loadedButEmptyHistoryAsksForTheLatest()
{
    QVERIFY(connectLink());
    tMerp* merp = m_market->ag();
    // Loaded, yet without bars there is no first bar to take an end time from, so the request must
    // fall back to the newest.
    merp->dataStates[9] = tMerp::HistoryLoaded;
    QVERIFY(Loader::requestHistory(merp, 9, m_link.get()));
    QVERIFY(m_server->waitForReceived(0, latest(9)));
    QCOMPARE(m_server->received(0), latest(9));
}

void tst_HistoryLoader::lostConnectionPutsPendingRequestsBack()
{
    QVERIFY(connectLink());
    // As the data manager joins its chart-data link to the pool.
    connect(m_link.get(), &Tovi_LongLinkInterface::signal_NetStateChanged, m_market->pool(),
            &KelvoAnalyst_DataPool::slot_ChartNetStateChanged);
    tMerp* ag = m_market->ag();
    tMerp* au = m_market->au();
    QVERIFY(Loader::tryGetData(ag, 0, m_link.get()));
    QVERIFY(Loader::tryGetData(au, 6, m_link.get()));
    ag->dataStates[2] = tMerp::HistoryLoaded;
    ag->dataStates[3] = tMerp::HistoryExhausted;
    // Waits for a number of bytes, so that both requests have left before the connection is cut.
    QVERIFY(m_server->waitForReceived(0, latest(0).size() * 2));

    KelvoTest_SignalWaiter states(m_link.get(), &Tovi_LongLinkInterface::signal_NetStateChanged);
    m_server->drop(0);
    QVERIFY(states.wait(1));
    QCOMPARE(states.at(0), QVariantList{0});
    // Waits with the event loop running, as the pool's slot need not have run by the time the
    // waiter returns.
    QVERIFY(QTest::qWaitFor([&] { return ag->dataStates[0] == 0; }, kKelvoTestPatienceMs));
    // Only the pending period 0 went back to 0. Loaded (2) and exhausted (3) describe bars already
    // received and outlive the connection.
    QCOMPARE(ag->dataStates, (QVector<int>{0, 0, 2, 3, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(au->dataStates, QVector<int>(10, 0));
    // The chart may ask again, once connected.
    QVERIFY(!Loader::tryGetData(ag, 0, m_link.get()));
    // The refused call left the state at 0, so the period can be asked for after a reconnect.
    QCOMPARE(ag->dataStates[0], 0);
}

int main(int argc, char* argv[])
{
    tst_HistoryLoader test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_HistoryLoader.moc"
