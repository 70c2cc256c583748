/*
 * Destroys long links of five kinds while their threads run, either held just before run() or
 * already connected, and checks what the local server saw of each. The data rows give the kind and
 * the moment; one test body builds the link, brings its thread to that moment and destroys it
 * under kelvoTestDestroyWatched(). init() sets up the data home and a web responder that outlast
 * the link, and cleanup() takes them down afterwards.
 */
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HKSGraphCommander.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_ThreadEnd.h"
#include "KelvoTest_WaitFor.h"

#include <QtTest>
#include <atomic>
#include <memory>

using Server = KelvoTest_TcpServer;

// Every kind of long link of the market data, destroyed while its thread
// runs: the thread ends before any part of the link goes.
class tst_LinkThreadEnds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void destroyedWhileItsThreadRuns_data();
    void destroyedWhileItsThreadRuns();

private:
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoTest_HttpResponder> m_web;
    std::unique_ptr<KelvoAnalyst_HKSHelper> m_hks;
};

void tst_LinkThreadEnds::init()
{
    m_home.reset(new KelvoTest_DataHome);
    m_web.reset(new KelvoTest_HttpResponder);
    KelvoTest_HttpResponder::Response never = KelvoTest_HttpResponder::ok("x");
    // A minute's delay keeps a chart's download unanswered, so it is still under way when the link
    // is destroyed.
    never.delayMs = 60000;
    m_web->setDefaultResponse(never);
}

void tst_LinkThreadEnds::cleanup()
{
    m_hks.reset();
    m_web.reset();
    m_home.reset();
}

void tst_LinkThreadEnds::destroyedWhileItsThreadRuns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("beforeRun");
    for (const char* kind : {"quote", "chart", "HK quote", "HK chart", "login"}) {
        QTest::addRow("%s, before its thread runs", kind) << QString::fromLatin1(kind) << true;
        QTest::addRow("%s, connected", kind) << QString::fromLatin1(kind) << false;
    }
}

void tst_LinkThreadEnds::destroyedWhileItsThreadRuns()
{
    QFETCH(QString, kind);
    QFETCH(bool, beforeRun);
    // The helper has to exist before the link is built: the check on commander() below expects a
    // commander in the HK kinds and none in the others.
    if (kind.startsWith(QLatin1String("HK")))
        m_hks.reset(new KelvoAnalyst_HKSHelper);
    Server server;
    std::unique_ptr<Tovi_LongLinkInterface> link;
    KelvoAnalyst_GraphInterface* chart = nullptr;
    if (kind.endsWith(QLatin1String("quote"))) {
        link.reset(new KelvoAnalyst_PriceInterface);
    } else if (kind.endsWith(QLatin1String("chart"))) {
        chart = new KelvoAnalyst_GraphInterface;
        chart->setDbUrl(m_web->url("/"));
        link.reset(chart);
    } else {
        auto* login = new KelvoAnalyst_LoginInterface;
        login->setLoginRequest(QStringLiteral("demo"), QStringLiteral("x"));
        link.reset(login);
    }
    QCOMPARE(bool(link->commander()), kind.startsWith(QLatin1String("HK")));

    std::atomic<bool> held{false};
    if (beforeRun) {
        // The thread has started and not yet entered run() when the link
        // is told to stop.
        Tovi_LongLinkInterface* const raw = link.get();
        // The hold lasts until the link reports itself aborted, so it is the destruction that lets
        // the thread go on into run().
        kelvoTestHoldBeforeRun(
            raw, [raw] { return raw->isAborted(); }, &held);
    }
    link->start(QStringLiteral("127.0.0.1"), short(server.port()));
    if (beforeRun) {
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), kKelvoTestPatienceMs);
    } else {
        QVERIFY(server.waitForConnections(1));
        // The server can see the connection before the link's thread has noted it, so both sides
        // are awaited.
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), kKelvoTestPatienceMs);
        if (chart && chart->hksCommander()) {
            // A minute download under way, as at a relogin.
            chart->hksCommander()->queueMinute(7, QStringLiteral("00700"), 3,
                                               {QDateTime(QDate::currentDate(), QTime(0, 0))});
            QTRY_VERIFY_WITH_TIMEOUT(!m_web->requests().isEmpty(), kKelvoTestPatienceMs);
        }
    }

    kelvoTestDestroyWatched([&link] { link.reset(); }, kind.toUtf8());
    // A thread stopped ahead of run() must not connect at all; a connected one must have closed
    // its socket.
    if (beforeRun)
        QCOMPARE(server.connectionCount(), 0);
    else
        QVERIFY(server.waitForClosed(0));
}

QTEST_MAIN(tst_LinkThreadEnds)
#include "tst_LinkThreadEnds.moc"
