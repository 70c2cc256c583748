#include "GbkCodec.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_TcpRequest.h"

#include <QtTest>

using Server = KelvoTest_TcpServer;
Q_DECLARE_METATYPE(Server::Steps)

namespace {

// Keeps the replies of one request; the payload type is not known to
// QVariant, so it is recorded here.
struct ReplyLog
{
    explicit ReplyLog(Tovi_TcpRequest* request)
    {
        QObject::connect(request, &Tovi_TcpRequest::signal_Result, request,
                         [this](QSharedPointer<QString> reply) { replies.append(reply); });
    }
    QList<QSharedPointer<QString>> replies;
};

} // namespace

class tst_TcpRequest : public QObject
{
    Q_OBJECT

private slots:
    void yieldsTheReply_data();
    void yieldsTheReply();
    void sendsTheTextAsGbk();
    void nullWhenNoReply_data();
    void nullWhenNoReply();
    void stopAbandonsTheRequest();
};

void tst_TcpRequest::yieldsTheReply_data()
{
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<Server::Steps>("script");
    QTest::addColumn<QString>("expected");

    const QByteArray json("{\"rst\":0,\"para\":{\"checksum\":\"12\"}}");
    QTest::newRow("one line, whole") << true << Server::Steps{Server::whole(json + "\r\n\r\n")} << QString(json);
    QTest::newRow("one line, split in three")
        << true << Server::Steps{Server::split(json + "\r\n\r\n", {3, 20})} << QString(json);
    QTest::newRow("one line, closed without line end")
        << true << Server::Steps{Server::whole(json), Server::close(50)} << QString(json);
    QTest::newRow("one line, only the first line")
        << true << Server::Steps{Server::whole("first\nsecond\n")} << QStringLiteral("first");
    QTest::newRow("until closed") << false << Server::Steps{Server::split("a\nb\r\nc", {2}), Server::close(50)}
                                  << QStringLiteral("a\nb\r\nc");
    QTest::newRow("GBK text") << true
                              << Server::Steps{Server::whole(GbkCodec::fromUnicode(QStringLiteral("手机号已注册"))
                                                             + "\r\n")}
                              << QStringLiteral("手机号已注册");
}

void tst_TcpRequest::yieldsTheReply()
{
    QFETCH(bool, oneLine);
    QFETCH(Server::Steps, script);
    QFETCH(QString, expected);

    Server server;
    // The server answers once the request is in.
    server.setHandler([script](int, QByteArray& pending) {
        if (!pending.endsWith("\r\n\r\n"))
            return Server::Steps();
        pending.clear();
        return script;
    });
    Tovi_TcpRequest request;
    request.setOneLine(oneLine);
    request.setTimeout(3000);
    ReplyLog log(&request);
    request.request(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("{\"cmd\":202}\r\n\r\n"));
    QVERIFY(log.replies.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(log.replies.size(), 1, kKelvoTestPatienceMs);
    QVERIFY(log.replies.first());
    QCOMPARE(*log.replies.first(), expected);
    QTest::qWait(100);
    QCOMPARE(log.replies.size(), 1);
}

void tst_TcpRequest::sendsTheTextAsGbk()
{
    Server server;
    Tovi_TcpRequest request;
    request.setTimeout(300);
    const QString text = QStringLiteral("{\"cmd\":201,\"para\":{\"password\":\"密码\"}}\r\n\r\n");
    request.request(QStringLiteral("127.0.0.1"), server.port(), text);
    QVERIFY(server.waitForReceived(0, GbkCodec::fromUnicode(text)));
    QCOMPARE(server.received(0), GbkCodec::fromUnicode(text));
}

void tst_TcpRequest::nullWhenNoReply_data()
{
    QTest::addColumn<QString>("peer");
    QTest::newRow("closed port") << "closed port";
    QTest::newRow("silent server") << "silent server";
    QTest::newRow("closes without a byte") << "closes without a byte";
    QTest::newRow("floods without a line end") << "floods";
}

void tst_TcpRequest::nullWhenNoReply()
{
    QFETCH(QString, peer);
    Server server;
    quint16 port = server.port();
    if (peer == QLatin1String("closed port"))
        port = Server::unusedPort();
    else if (peer == QLatin1String("closes without a byte"))
        server.setDefaultConnectScript({Server::close(20)});
    else if (peer == QLatin1String("floods"))
        // Far more than the wait below could read: the request gives up on
        // its time-out while bytes keep coming.
        server.setDefaultConnectScript({Server::stream(QByteArray(64 * 1024, 'x'), 1 << 30)});

    Tovi_TcpRequest request;
    request.setOneLine(true);
    request.setTimeout(800);
    ReplyLog log(&request);
    request.request(QStringLiteral("127.0.0.1"), port, QStringLiteral("{\"cmd\":202}\r\n\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(log.replies.size(), 1, kKelvoTestPatienceMs);
    QVERIFY(log.replies.first().isNull());
    QTest::qWait(100);
    QCOMPARE(log.replies.size(), 1);
}

void tst_TcpRequest::stopAbandonsTheRequest()
{
    Server server;
    server.setHandler([](int, QByteArray& pending) {
        pending.clear();
        return Server::Steps{Server::whole("late\n", 200)};
    });
    Tovi_TcpRequest request;
    request.setOneLine(true);
    // Stopped long before its own time-out, however slow the machine.
    request.setTimeout(kKelvoTestPatienceMs);
    ReplyLog log(&request);
    request.request(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("x\n"));
    QVERIFY(server.waitForReceived(0, 2));
    request.stop();
    QTest::qWait(600);
    QVERIFY(log.replies.isEmpty());
}

QTEST_GUILESS_MAIN(tst_TcpRequest)
#include "tst_TcpRequest.moc"
