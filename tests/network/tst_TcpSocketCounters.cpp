#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_Http.h"
#include "Tovi_LongLinkInterface.h"
#include "Tovi_TcpRequest.h"
#include "Tovi_TcpSocket.h"

#include <QThread>
#include <QtTest>

namespace {

quint64 total(bool received)
{
    quint32 rate = 0;
    quint64 bytes = 0;
    Tovi_TcpSocket::getSpeed(&rate, &bytes, received);
    return bytes;
}

class CountingLink : public Tovi_LongLinkInterface
{
public:
    ~CountingLink() override
    {
        stop();
        wait();
    }
    void onReceive(QByteArray& buffer) override
    {
        received += buffer.size();
        buffer.clear();
    }
    std::atomic<int> received{0};
};

} // namespace

class tst_TcpSocketCounters : public QObject
{
    Q_OBJECT

private slots:
    void countsOnlyOnceEnabledPerDirection();
    void countsTheLibrarysSockets();
};

void tst_TcpSocketCounters::countsOnlyOnceEnabledPerDirection()
{
    quint32 rate = 1;
    quint64 total = 1;
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, 500);
    Tovi_TcpSocket::getSpeed(&rate, &total, false);
    QCOMPARE(total, quint64(0));
    QCOMPARE(rate, quint32(0));

    Tovi_TcpSocket::enableCalculater();
    QVERIFY(Tovi_TcpSocket::isCalculaterEnabled());
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, 100);
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, 20);
    Tovi_TcpSocket::count(Tovi_TcpSocket::Received, 7);
    Tovi_TcpSocket::getSpeed(&rate, &total, false);
    QCOMPARE(total, quint64(120));
    Tovi_TcpSocket::getSpeed(&rate, &total, true);
    QCOMPARE(total, quint64(7));

    // The rate is what one whole second carried: the bytes above show up as
    // the rate within the next second.
    quint32 sentRate = 0;
    QTRY_VERIFY_WITH_TIMEOUT((Tovi_TcpSocket::getSpeed(&sentRate, &total, false), sentRate == 120),
                             kKelvoTestPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT((Tovi_TcpSocket::getSpeed(&sentRate, &total, false), sentRate), quint32(0),
                              kKelvoTestPatienceMs);
    QCOMPARE(total, quint64(120));
}

void tst_TcpSocketCounters::countsTheLibrarysSockets()
{
    Tovi_TcpSocket::enableCalculater();
    using Server = KelvoTest_TcpServer;

    // A long link: its first message out, the server's bytes in.
    {
        Server server;
        server.setDefaultConnectScript({Server::whole(QByteArray(5000, 'q'))});
        const quint64 sent = total(false);
        const quint64 received = total(true);
        CountingLink link;
        link.setFirstMsg(QByteArray(37, 'f'));
        link.start(QStringLiteral("127.0.0.1"), short(server.port()));
        QTRY_COMPARE_WITH_TIMEOUT(link.received.load(), 5000, kKelvoTestPatienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(total(false) - sent, quint64(37), kKelvoTestPatienceMs);
        QCOMPARE(total(true) - received, quint64(5000));
    }

    // A one-shot request.
    {
        Server server;
        server.setDefaultConnectScript({Server::whole("{\"rst\":0}\r\n")});
        const quint64 sent = total(false);
        const quint64 received = total(true);
        Tovi_TcpRequest request;
        request.setOneLine(true);
        bool replied = false;
        connect(&request, &Tovi_TcpRequest::signal_Result, this,
                [&](QSharedPointer<QString> reply) { replied = !reply.isNull(); });
        request.request(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("0123456789"));
        QTRY_VERIFY_WITH_TIMEOUT(replied, kKelvoTestPatienceMs);
        QCOMPARE(total(true) - received, quint64(11));
        QTRY_COMPARE_WITH_TIMEOUT(total(false) - sent, quint64(10), kKelvoTestPatienceMs);
    }

    // An HTTP GET: the request head out, the whole response in.
    {
        KelvoTest_HttpResponder web;
        web.setResponse(QStringLiteral("/f"), KelvoTest_HttpResponder::ok(QByteArray(3000, 'b')));
        const quint64 sent = total(false);
        const quint64 received = total(true);
        QCOMPARE(Tovi_Http().getHttpResult(web.url(QStringLiteral("/f"))).size(), 3000);
        QCOMPARE(total(false) - sent, quint64(web.requestHeads().first().size() + 4));
        QVERIFY(total(true) - received > 3000);
    }
}

QTEST_GUILESS_MAIN(tst_TcpSocketCounters)
#include "tst_TcpSocketCounters.moc"
