/*
 * Each test starts servers inside its own process and talks to them with real QTcpSocket clients
 * over the loopback address. Servers built without a port listen on one they find themselves, and
 * the client asks for it through port(). Connections are numbered from 0 in the order they are
 * accepted, so tests with several clients connect them one after another and address them by that
 * number. Checks on server state come after a wait such as waitForConnections() or
 * waitForClosed(), since a client's connect or close returns before the server need have noticed
 * it.
 */
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LoginServer.h"
#include "KelvoTest_MarketCentre.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_TradeServer.h"
#include "KelvoTest_WaitFor.h"

#include <QTcpSocket>
#include <QtTest>

// What the loopback servers offer a server that runs for hours: a chosen
// port, a clear failure when it is taken, no records when asked, and a
// limit on what waits for a client that does not read.
class tst_LoopbackServers : public QObject
{
    Q_OBJECT

private slots:
    void chosenPort();
    void unusedPortStaysOutOfTheKernelsPorts();
    void takenPortIsReported();
    void quietServerForgetsClosedConnections_data();
    void quietServerForgetsClosedConnections();
    void backlogLimitDropsWhatAStalledClientCannotTake_data();
    void backlogLimitDropsWhatAStalledClientCannotTake();
    void quotesReachSubscribedConnectionsOnly();
};

void tst_LoopbackServers::chosenPort()
{
    const quint16 port = KelvoTest_TcpServer::unusedPort();
    KelvoTest_TcpServer server(port);
    QVERIFY(server.isListening());
    QCOMPARE(server.port(), port);
    QVERIFY(server.errorString().isEmpty());
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(kKelvoTestPatienceMs));
    QVERIFY(server.waitForConnections(1));
}

void tst_LoopbackServers::unusedPortStaysOutOfTheKernelsPorts()
{
    // A port the kernel may hand to any connection meanwhile would not stay
    // free for a server started on it later.
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The kernel separates the two numbers with a tab and ends the line with a newline;
    // simplified() makes that a single blank, so the split gives exactly two parts.
    const QList<QByteArray> ends = file.readAll().simplified().split(' ');
    QCOMPARE(ends.size(), 2);
    const int low = ends.at(0).toInt();
    const int high = ends.at(1).toInt();
    // With a range of 32768 to 60999, for example, the test runs and accepts 20000 to 32767 and
    // 61000 upwards; with 1024 to 65535 nothing acceptable is left and it skips.
    if (low <= 20000 && high >= 65535)
        QSKIP("the kernel's range leaves no port above 20000 outside it");
    // Each pick is random: several, so that a pick from the kernel's range
    // shows.
    for (int pick = 0; pick < 50; ++pick) {
        const quint16 port = KelvoTest_TcpServer::unusedPort();
        QVERIFY2(port >= 20000 && (port < low || port > high), qPrintable(QString::number(port)));
    }
}

void tst_LoopbackServers::takenPortIsReported()
{
    KelvoTest_TcpServer first;
    // The first server must outlive all the attempts below, as it is what holds the port.
    KelvoTest_LoginServer second(first.port());
    QVERIFY(!second.server().isListening());
    QCOMPARE(second.port(), quint16(0));
    QVERIFY(second.server().addressInUse());
    QVERIFY(!second.server().errorString().isEmpty());
    // Other servers fail the same way.
    QVERIFY(!KelvoTest_TradeServer(first.port()).server().isListening());
    QVERIFY(!KelvoTest_HttpResponder(first.port()).server().isListening());
    QVERIFY(!KelvoTest_MarketCentre(first.port()).login().server().isListening());
}

void tst_LoopbackServers::quietServerForgetsClosedConnections_data()
{
    QTest::addColumn<bool>("recording");
    QTest::newRow("recording") << true;
    QTest::newRow("quiet") << false;
}

void tst_LoopbackServers::quietServerForgetsClosedConnections()
{
    QFETCH(bool, recording);
    KelvoTest_LoginServer server;
    server.server().setRecording(recording);
    server.setLoginAnswer(KelvoTest_LoginServer::loginReply(3));
    for (int i = 0; i < 3; ++i) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(client.waitForConnected(kKelvoTestPatienceMs));
        client.write("{\"cmd\":102,\"para\":{}}\r\n\r\n");
        QVERIFY(client.waitForReadyRead(kKelvoTestPatienceMs));
        QVERIFY(client.readAll().contains("\"rst\":3"));
        // Exactly one connection is open, and its number is i: numbers go on rising and are not
        // reused, even when a quiet server has forgotten the earlier ones.
        QCOMPARE(server.server().openConnections(), QList<int>{i});
        client.disconnectFromHost();
        // Without this wait the next turn could still find connection i open beside its own.
        QVERIFY(server.server().waitForClosed(i));
    }
    // The count of connections ever accepted stays 3 in both modes; only what is kept about them
    // differs. Index 2 is the last connection, and asking a quiet server for it gives empty
    // results.
    QCOMPARE(server.server().connectionCount(), 3);
    QVERIFY(server.server().openConnections().isEmpty());
    QCOMPARE(server.server().keptConnections(), recording ? 3 : 0);
    QCOMPARE(server.server().received(2).isEmpty(), !recording);
    QCOMPARE(server.requests(2).size(), recording ? 1 : 0);
}

void tst_LoopbackServers::backlogLimitDropsWhatAStalledClientCannotTake_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("no limit: everything arrives") << qint64(0);
    QTest::newRow("64 KiB") << qint64(64 * 1024);
}

void tst_LoopbackServers::backlogLimitDropsWhatAStalledClientCannotTake()
{
    QFETCH(qint64, limit);
    KelvoTest_TcpServer server;
    server.setRecording(false);
    server.setBacklogLimit(limit);
    QTcpSocket client;
    // A small receive window keeps the kernel from taking it all.
    client.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8192);
    client.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(client.waitForConnected(kKelvoTestPatienceMs));
    QVERIFY(server.waitForConnections(1));
    const QByteArray block(16 * 1024, 'q');
    const int blocks = 1024; // 16 MiB
    // Nothing reads from the client during this loop, so the blocks pile up on the server's side:
    // 1024 blocks of 16 KiB are 16777216 bytes, far above the 64 KiB limit.
    for (int i = 0; i < blocks; ++i)
        server.send(0, {KelvoTest_TcpServer::whole(block)});
    QTest::qWait(500);
    qint64 total = 0;
    // The result is dropped on purpose: under a limit the full total should not come, so running
    // out the 3 seconds is the expected end. The checks below judge the total in both cases.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            total += client.readAll().size();
            return total == qint64(blocks) * block.size();
        },
        limit ? 3000 : 30000));
    // The bound is 8388608 bytes, half of what was sent, not the limit itself, because the
    // kernel's socket buffers hold data beyond what the server counts as waiting.
    if (limit == 0)
        QCOMPARE(total, qint64(blocks) * block.size());
    else
        QVERIFY2(total < 8 * 1024 * 1024, qPrintable(QString::number(total)));
}

void tst_LoopbackServers::quotesReachSubscribedConnectionsOnly()
{
    KelvoTest_MarketCentre centre;
    centre.addMarket(1, "one", {KelvoTest_MarketCentre::Commodity{"AG", QStringLiteral("白银")}});
    QTcpSocket subscribed;
    QTcpSocket silent;
    // Waiting for each connect before starting the next makes the subscribed socket connection 0,
    // the number used below.
    for (QTcpSocket* socket : {&subscribed, &silent}) {
        socket->connectToHost(QHostAddress::LocalHost, centre.quotes().port());
        QVERIFY(socket->waitForConnected(kKelvoTestPatienceMs));
    }
    // The silent client must be accepted before the broadcast, or its silence would prove nothing.
    QVERIFY(centre.quotes().waitForConnections(2));
    subscribed.write("{\"cmdCode\":\"7004\",marketIDs:[{marketID:\"1\"}]}\r\n\r\n");
    QVERIFY(centre.waitForSubscription(0));
    const QByteArray quote = centre.quoteFrame(1, "AG", KelvoTest_MarketFrames::quoteWords(5.5f, 1, 0));
    centre.broadcastQuotes(quote);
    QByteArray got;
    // TCP may deliver the bytes in pieces, so they are gathered until the quote stands at the end.
    // The code frame comes before it, which is why the start is checked separately.
    QVERIFY(QTest::qWaitFor(
        [&] {
            got += subscribed.readAll();
            return got.endsWith(quote);
        },
        kKelvoTestPatienceMs));
    QVERIFY(got.startsWith(KelvoTest_MarketFrames::codeFrame(1, 1, "AG")));
    // Absence can only be checked for a limited time: this passes when 300 ms go by without data.
    QVERIFY(!silent.waitForReadyRead(300));
    subscribed.close();
    QVERIFY(centre.quotes().waitForClosed(0));
    // With the subscriber gone, a broadcast must still not fall to the connection that remains.
    centre.broadcastQuotes(quote);
    QVERIFY(!silent.waitForReadyRead(300));
}

QTEST_GUILESS_MAIN(tst_LoopbackServers)

#include "tst_LoopbackServers.moc"
