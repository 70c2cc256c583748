#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_WaitFor.h"
#include "TradeWebAccess.h"
#include "TradeWebReplies.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>
#include <limits>

class tst_TradeWebReplies : public QObject
{
    Q_OBJECT

private slots:
    void merpDetails_data();
    void merpDetails();
    void merpDetailFields();
    void dayOrderCounts_data();
    void dayOrderCounts();
    void replyBody_data();
    void replyBody();
    void refusedConnectionReadsEmpty();
    void aTrickleEndsAtItsDeadline();
    void aCompressedBodyIsRefused();
    void secureReplies_data();
    void secureReplies();
    void queryValuesArePercentEncoded_data();
    void queryValuesArePercentEncoded();
};

void tst_TradeWebReplies::merpDetails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("two details") << QByteArray(R"({"mer":[{"SMid":3,"SMName":"a"},{"SMid":"7","SMName":"b"}]})")
                                 << QList<int>{3, 7} << QStringList{"a", "b"};
    QTest::newRow("a later SMid replaces an earlier")
        << QByteArray(R"({"mer":[{"SMid":3,"SMName":"old"},{"SMid":3,"SMName":"new"}]})") << QList<int>{3}
        << QStringList{"new"};
    QTest::newRow("elements that are no objects are skipped")
        << QByteArray(R"({"mer":[1,"x",null,{"SMid":4,"SMName":"c"}]})") << QList<int>{4} << QStringList{"c"};
    QTest::newRow("mer no array") << QByteArray(R"({"mer":{"SMid":3}})") << QList<int>{} << QStringList{};
    QTest::newRow("no JSON") << QByteArray("<html>error</html>") << QList<int>{} << QStringList{};
    QTest::newRow("script text is not run") << QByteArray("({mer:[{SMid:1}]})") << QList<int>{} << QStringList{};
    QTest::newRow("empty body") << QByteArray() << QList<int>{} << QStringList{};
}

void tst_TradeWebReplies::merpDetails()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, names);

    const QMap<qint32, MerpDInfo> details = readMerpDetails(body);
    QCOMPARE(details.keys(), ids);
    QStringList read;
    for (const MerpDInfo& detail : details)
        read.append(detail.SMName);
    QCOMPARE(read, names);
}

void tst_TradeWebReplies::merpDetailFields()
{
    const QByteArray body = R"({"mer":[{"SMid":"12","SMMUid":5,"MUName":"会员","SMMcode":"AG01","SMName":"白银",
        "SMCale":"1","SMCost":"2.5","SMImg":"i.png","SMDescription":"d","SAAddr":"上海","SACale":2,"SACost":1.25,
        "SDDays":"30","SDCale":3,"SDCost":4,"SPPack":"箱","SPCale":4,"SPCost":"0.5","SQQuality":"优","SQCale":5,
        "SQCost":6.75}]})";
    const QMap<qint32, MerpDInfo> details = readMerpDetails(body);
    QCOMPARE(details.size(), 1);
    const MerpDInfo d = details.value(12);
    QCOMPARE(d.SMid, 12);
    QCOMPARE(d.SMMUid, 5);
    QCOMPARE(d.MUName, QStringLiteral("会员"));
    QCOMPARE(d.SMMcode, QStringLiteral("AG01"));
    QCOMPARE(d.SMName, QStringLiteral("白银"));
    QCOMPARE(d.SMCale, 1);
    QCOMPARE(d.SMCost, 2.5);
    QCOMPARE(d.SMImg, QStringLiteral("i.png"));
    QCOMPARE(d.SMDescription, QStringLiteral("d"));
    QCOMPARE(d.SAAddr, QStringLiteral("上海"));
    QCOMPARE(d.SACale, 2);
    QCOMPARE(d.SACost, 1.25);
    QCOMPARE(d.SDDays, 30);
    QCOMPARE(d.SDCale, 3);
    QCOMPARE(d.SDCost, 4.0);
    QCOMPARE(d.SPPack, QStringLiteral("箱"));
    QCOMPARE(d.SPCale, 4);
    QCOMPARE(d.SPCost, 0.5);
    QCOMPARE(d.SQQuality, QStringLiteral("优"));
    QCOMPARE(d.SQCale, 5);
    QCOMPARE(d.SQCost, 6.75);

    // Whole numbers pass through their text in base 10: a fraction or a
    // hexadecimal text is no whole number.
    const MerpDInfo odd
        = readMerpDetails(R"({"mer":[{"SMid":9,"SMCale":"2.5","SACale":"0x1A","SDDays":1.5}]})").value(9);
    QCOMPARE(odd.SMCale, 0);
    QCOMPARE(odd.SACale, 0);
    QCOMPARE(odd.SDDays, 0);
    QVERIFY(odd.MUName.isEmpty());
}

void tst_TradeWebReplies::dayOrderCounts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QList<int>>("counts");

    QTest::newRow("opened minus closed") << QByteArray(R"({"MList":[{"MPCode":"AG","DCount":5,"CCount":2}]})")
                                         << QStringList{"AG"} << QList<int>{3};
    QTest::newRow("counts as texts") << QByteArray(R"({"MList":[{"MPCode":"CU","DCount":"4","CCount":"6"}]})")
                                     << QStringList{"CU"} << QList<int>{-2};
    QTest::newRow("missing counts read 0")
        << QByteArray(R"({"MList":[{"MPCode":"SN"}]})") << QStringList{"SN"} << QList<int>{0};
    QTest::newRow("no objects skipped") << QByteArray(R"({"MList":[3,{"MPCode":"NI","DCount":1}]})")
                                        << QStringList{"NI"} << QList<int>{1};
    QTest::newRow("the difference wraps at 32 bits")
        << QByteArray(R"({"MList":[{"MPCode":"AU","DCount":2147483647,"CCount":-1}]})") << QStringList{"AU"}
        << QList<int>{std::numeric_limits<int>::min()};
    QTest::newRow("MList no array") << QByteArray(R"({"MList":"AG"})") << QStringList{} << QList<int>{};
    QTest::newRow("no JSON") << QByteArray("Internal Server Error") << QStringList{} << QList<int>{};
}

void tst_TradeWebReplies::dayOrderCounts()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, counts);

    const QMap<QString, qint32> read = readDayOrderCounts(body);
    QCOMPARE(read.keys(), codes);
    QCOMPARE(read.values(), counts);
}

void tst_TradeWebReplies::replyBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("200 gives the body") << 200 << QByteArray("name");
    QTest::newRow("204 without a body") << 204 << QByteArray();
    QTest::newRow("404 error page reads empty") << 404 << QByteArray();
    QTest::newRow("500 error page reads empty") << 500 << QByteArray();
    QTest::newRow("302 without following reads empty") << 302 << QByteArray();
}

void tst_TradeWebReplies::replyBody()
{
    QFETCH(int, status);
    QFETCH(QByteArray, expected);

    KelvoTest_HttpResponder web;
    KelvoTest_HttpResponder::Response response;
    response.status = status;
    response.body = status == 204 ? QByteArray() : (status == 200 ? QByteArray("name") : QByteArray("error page"));
    web.setResponse("/name", response);

    TradeWebAccess manager;
    QNetworkReply* reply = getTradeWeb(&manager, web.url("/name"), kUserNameMaxBytes);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    QCOMPARE(tradeWebReplyBody(reply), expected);
    delete reply;
}

void tst_TradeWebReplies::refusedConnectionReadsEmpty()
{
    TradeWebAccess manager;
    const QString url = QStringLiteral("http://127.0.0.1:%1/name").arg(KelvoTest_TcpServer::unusedPort());
    QNetworkReply* reply = getTradeWeb(&manager, url, kUserNameMaxBytes);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    QVERIFY(reply->error() != QNetworkReply::NoError);
    QVERIFY(tradeWebReplyBody(reply).isEmpty());
    delete reply;
}

void tst_TradeWebReplies::aTrickleEndsAtItsDeadline()
{
    // Never silent, never past the limit, never done.
    KelvoTest_HttpResponder web;
    web.setResponse("/slow", KelvoTest_HttpResponder::stream(" ", KelvoTest_HttpResponder::kEndless, 20));
    TradeWebAccess manager;
    QNetworkReply* reply = getTradeWeb(&manager, web.url("/slow"), kMerpDetailsMaxBytes, kTradeWebTimeoutMs, 500);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QVERIFY(!tradeWebReplyRefused(reply));
    QVERIFY(tradeWebReplyBody(reply).isEmpty());
    delete reply;
}

void tst_TradeWebReplies::aCompressedBodyIsRefused()
{
    // 64 MiB of spaces in 64 KiB, offered as the body's encoding whatever
    // the request asked for: it is neither inflated nor taken as it came.
    const QByteArray zlib = qCompress(QByteArray(64 * 1024 * 1024, ' '), 9).mid(4);
    KelvoTest_HttpResponder web;
    KelvoTest_HttpResponder::Response bomb = KelvoTest_HttpResponder::ok(zlib);
    bomb.headers << "Content-Encoding: deflate";
    web.setResponse("/bomb", bomb);
    TradeWebAccess manager;
    QNetworkReply* reply = getTradeWeb(&manager, web.url("/bomb"), kMerpDetailsMaxBytes);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    QVERIFY(tradeWebReplyRefused(reply));
    QCOMPARE(tradeWebReplyBody(reply), QByteArray());
    QVERIFY(web.requestHeads().value(0).contains("\r\nAccept-Encoding: identity"));
    delete reply;
}

namespace {

// A certificate for 127.0.0.1 and its key, for loopback tests alone.
const QByteArray kLoopbackCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUcrhhqft0BCZRenQoaXGo7tVF/z4wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNjExNTM0MVoYDzIxMjYxMTIy
MTE1MzQxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATVDQZhTUOsXTKJKGZfAD5SrM8m+on20TxZIlatxTFFDWgWKRkHHbqv
E4xlbnwNao3QQcGJWEVJs0d/EPK7sH6+o2QwYjAdBgNVHQ4EFgQUiaZreonKf80y
BBaWLAi5IIGReagwHwYDVR0jBBgwFoAUiaZreonKf80yBBaWLAi5IIGReagwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IEK82QAWeiJR0Je/OHSxbJaQt1UdZ5Wx97zrQJW6Bc9XAiEAhYrIAIoIAIePvavi
rnSmVfNPkP/jks3QhbArDzkDQyU=
-----END CERTIFICATE-----
)";
const QByteArray kLoopbackKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgt0QG7FqX5JKBIwIo
pWlj4BXfzewAugGb6LPcRnhtpRehRANCAATVDQZhTUOsXTKJKGZfAD5SrM8m+on2
0TxZIlatxTFFDWgWKRkHHbqvE4xlbnwNao3QQcGJWEVJs0d/EPK7sH6+
-----END PRIVATE KEY-----
)";

// An https server on 127.0.0.1 answering every request with "name";
// GUI thread.
class SecureResponder : public QTcpServer
{
public:
    SecureResponder() { listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QSslSocket* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(QSslCertificate(kLoopbackCertificate));
        socket->setPrivateKey(QSslKey(kLoopbackKey, QSsl::Ec));
        connect(socket, &QSslSocket::readyRead, socket, [socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nname");
            socket->disconnectFromHost();
        });
        socket->startServerEncryption();
    }
};

} // namespace

void tst_TradeWebReplies::secureReplies_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("a trusted certificate gives the body") << true;
    QTest::newRow("an untrusted one sends nothing") << false;
}

void tst_TradeWebReplies::secureReplies()
{
    QFETCH(bool, trusted);
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(QSslCertificate(kLoopbackCertificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    SecureResponder server;
    QVERIFY(server.isListening());
    TradeWebAccess manager;
    QNetworkReply* reply = getTradeWeb(
        &manager, QUrl(QStringLiteral("https://127.0.0.1:%1/name").arg(server.serverPort())), kUserNameMaxBytes);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, kKelvoTestPatienceMs));
    QSslConfiguration::setDefaultConfiguration(before);
    QCOMPARE(reply->error(), trusted ? QNetworkReply::NoError : QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(tradeWebReplyBody(reply), trusted ? QByteArray("name") : QByteArray());
    delete reply;
}

void tst_TradeWebReplies::queryValuesArePercentEncoded_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("plain name") << "user1"
                                << "user1";
    QTest::newRow("an ampersand starts no new key") << "a&pwd=x"
                                                    << "a%26pwd%3Dx";
    QTest::newRow("space and hash") << "a b#c"
                                    << "a%20b%23c";
    QTest::newRow("Chinese in UTF-8") << "用户"
                                      << "%E7%94%A8%E6%88%B7";
    QTest::newRow("dashed digest unchanged") << "0C-C9-92"
                                             << "0C-C9-92";
}

void tst_TradeWebReplies::queryValuesArePercentEncoded()
{
    QFETCH(QString, value);
    QFETCH(QString, encoded);
    QCOMPARE(tradeQueryValue(value), encoded);
}

QTEST_MAIN(tst_TradeWebReplies)
#include "tst_TradeWebReplies.moc"
