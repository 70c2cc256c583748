/*
 * Runs the trade link against a local server that plays scripted bytes on each connection, and
 * checks what the link sends, what it hands on as signals and how it reconnects. A case scripts
 * the server first, then builds the link, connects its recorders and starts it, since bytes arrive
 * as soon as a connection stands. The link works in a thread of its own, so the cases wait on
 * counts of signals, connections or bytes before they compare. The link is a local of each case
 * and is gone before cleanup() drops the recorder and the server.
 */
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_ThreadEnd.h"
#include "KelvoTest_TradeWire.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"
#include "QPeltClient_TradeInterface.h"
#include "ReconnectCountdowns.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QtTest>
#include <memory>

namespace {

using Server = KelvoTest_TcpServer;
using Text = QSharedPointer<QString>;

// A null text pointer reads as "<null>", so a comparison fails with a readable difference instead
// of dereferencing null.
QString textAt(const KelvoTest_SignalWaiter& waiter, int i)
{
    const Text text = waiter.at(i).value(0).value<Text>();
    return text ? *text : QStringLiteral("<null>");
}

QStringList textsOf(const KelvoTest_SignalWaiter& waiter)
{
    QStringList texts;
    for (int i = 0; i < waiter.count(); ++i)
        texts << textAt(waiter, i);
    return texts;
}

} // namespace

class tst_TradeLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logsInFirstOnEveryConnection_data();
    void logsInFirstOnEveryConnection();
    void theLoginStaysOutOfDebugOutput();
    void handsOnWhatTheServerSends_data();
    void handsOnWhatTheServerSends();
    void aMessageWrittenAByteAtATimeComesOnce();
    void aPeerWithoutSeparatorIsCutOffAndTheLinkRebuilt();
    void aMessageOfTheLimitPasses();
    void repliesTooLongBackOffAndAreToldOnce();
    void pushesReadWhileOneWaitsAreOne();
    void deletingARunningLinkEndsItsThread_data();
    void deletingARunningLinkEndsItsThread();

private:
    // A link whose messages the waiter records; reconnects 20 ms after a
    // lost connection. A test that watches more of it connects before
    // starting it: the server sends at once, and what the link tells
    // before a connection is made reaches nobody.
    std::unique_ptr<QPeltClient_TradeInterface> newLink();
    void start(QPeltClient_TradeInterface& link) const;
    std::unique_ptr<QPeltClient_TradeInterface> startLink();

    // Made anew by init(), so connection numbers start at 0 in each case.
    std::unique_ptr<Server> m_server;
    // Records signal_DataReceived of the current link. It stays null in cases that build their
    // link without newLink() and don't set it themselves.
    std::unique_ptr<KelvoTest_SignalWaiter> m_messages;
};

void tst_TradeLink::init()
{
    m_server = std::make_unique<Server>();
}

void tst_TradeLink::cleanup()
{
    m_messages.reset();
    m_server.reset();
}

std::unique_ptr<QPeltClient_TradeInterface> tst_TradeLink::newLink()
{
    auto link = std::make_unique<QPeltClient_TradeInterface>();
    m_messages = std::make_unique<KelvoTest_SignalWaiter>(link.get(), &QPeltClient_TradeInterface::signal_DataReceived);
    // The countdown is one step long and a step lasts 20 ms instead of a second, which keeps the
    // reconnecting cases short.
    link->setReconnectSecs(1);
    link->setReconnectStepMs(20);
    return link;
}

void tst_TradeLink::start(QPeltClient_TradeInterface& link) const
{
    // The cast keeps the 16 bits of the port: 50000 passes as -15536, which is 50000 again once
    // read as unsigned.
    link.start(QStringLiteral("127.0.0.1"), short(m_server->port()));
}

std::unique_ptr<QPeltClient_TradeInterface> tst_TradeLink::startLink()
{
    auto link = newLink();
    start(*link);
    return link;
}

void tst_TradeLink::logsInFirstOnEveryConnection_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("latin") << "trader01"
                           << "p1";
    // The name travels as text inside the JSON and so tests its encoding; the password, quote
    // included, reaches the wire only as its hash.
    QTest::newRow("chinese name and password") << "张三"
                                               << "密码\"1";
}

void tst_TradeLink::logsInFirstOnEveryConnection()
{
    QFETCH(QString, user);
    QFETCH(QString, password);

    // Not built with startLink(): the login has to go in through loginAndStart(), which gives the
    // link what it repeats on a later connection.
    auto link = std::make_unique<QPeltClient_TradeInterface>();
    link->setReconnectSecs(1);
    link->setReconnectStepMs(20);
    link->loginAndStart(QStringLiteral("127.0.0.1"), m_server->port(), user, password);
    // The separator ends the login, so once it is there the bytes taken below are a whole request.
    QVERIFY(m_server->waitForReceived(0, QByteArray("\r\n\r\n")));
    const QByteArray first = m_server->received(0);

    const KelvoTest_TradeWire::Request request = KelvoTest_TradeWire::decodeRequest(first);
    QVERIFY2(request.ok(), qPrintable(request.error));
    QVERIFY(request.transformed);
    QCOMPARE(request.bc, QString("login"));
    QCOMPARE(request.tag, QString("login"));
    QCOMPARE(request.para.value("loginname").toString(), user);
    QCOMPARE(request.para.value("loginpwd").toString(), md5HexDashed(password));
    QVERIFY(first.endsWith("}\n\r\n\r\n"));

    // The server drops the connection: the next one starts with the same login.
    m_server->drop(0);
    QVERIFY(m_server->waitForConnections(2));
    // Waits for as many bytes as the first login had and then compares them all, so any other
    // message sent ahead of the login on the new connection would show.
    QVERIFY(m_server->waitForReceived(1, first.size()));
    QCOMPARE(m_server->received(1), first);
}

void tst_TradeLink::theLoginStaysOutOfDebugOutput()
{
    const QString password = QStringLiteral("s3cret-pw");
    // Capturing starts before the link exists, and the text is read after the block below has
    // destroyed the link, so output from its start to its end is covered.
    KelvoTest_StderrCapture capture;
    {
        auto link = std::make_unique<QPeltClient_TradeInterface>();
        link->loginAndStart(QStringLiteral("127.0.0.1"), m_server->port(), QStringLiteral("trader01"), password);
        QVERIFY(m_server->waitForReceived(0, QByteArray("\r\n\r\n")));
    }
    const QByteArray wire = m_server->received(0);
    // Skips the 8 characters of the key, its colon and the opening quote, and takes the first 40
    // bytes of the value. A prefix is enough to find the value if it was printed whole.
    const QByteArray para = wire.mid(wire.indexOf("\"para\":\"") + 8, 40);
    const QByteArray output = capture.text();
    QVERIFY(!output.contains(password.toUtf8()));
    QVERIFY(!output.contains(md5HexDashed(password).toUtf8()));
    QVERIFY(!output.contains(para));
}

// Each script closes with "end": once that message is recorded, whatever came before it has been
// handled too.
void tst_TradeLink::handsOnWhatTheServerSends_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("two messages in one read, in order")
        << QByteArray("{\"Bc\":\"a\"}\r\n\r\n{\"Bc\":\"b\"}\r\n\r\nend\r\n\r\n")
        << QStringList{"{\"Bc\":\"a\"}", "{\"Bc\":\"b\"}", "end"};
    QTest::newRow("a leading separator gives nothing") << QByteArray("\r\n\r\nend\r\n\r\n") << QStringList{"end"};
    // The text from the NUL to the separator is dropped, and the next message is not affected. The
    // NUL is added as a single character because a plain literal would end at it.
    QTest::newRow("a NUL cuts") << QByteArray("ab") + '\0' + "cd\r\n\r\nend\r\n\r\n" << QStringList{"ab", "end"};
}

void tst_TradeLink::handsOnWhatTheServerSends()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);

    m_server->setConnectScript(0, {Server::whole(bytes)});
    auto link = startLink();
    QVERIFY(m_messages->wait(messages.size()));
    // The wait above ends at the expected count; this one catches a surplus message, such as an
    // empty one for a leading separator.
    QVERIFY(m_messages->stays(messages.size(), 100));
    QCOMPARE(textsOf(*m_messages), messages);
}

void tst_TradeLink::aMessageWrittenAByteAtATimeComesOnce()
{
    const QByteArray message("{\"Bc\":\"Push_all\"}\r\n\r\n");
    // Cut positions 1 to size - 1 put each byte in a write of its own. The message has 21 bytes,
    // so there are 20 cuts, three of them inside the separator.
    QList<int> everyByte;
    for (int i = 1; i < message.size(); ++i)
        everyByte << i;
    m_server->setConnectScript(0, {Server::split(message, everyByte, 5)});
    auto link = startLink();
    QVERIFY(m_messages->wait(1));
    QVERIFY(m_messages->stays(1));
    QCOMPARE(textAt(*m_messages, 0), QString("{\"Bc\":\"Push_all\"}"));
}

void tst_TradeLink::aPeerWithoutSeparatorIsCutOffAndTheLinkRebuilt()
{
    // More than the receive limit without a separator, then a separator: the
    // over-long message is never handed on, however the reads fall.
    const QByteArray chunk(64 * 1024, 'x');
    // The division rounds down, so one more chunk already passes the limit and the second leaves
    // over a chunk to spare. A limit of exactly 16 chunks would give 18.
    const int chunks = QPeltClient_TradeInterface::receiveLimit() / chunk.size() + 2;
    m_server->setConnectScript(0, {Server::stream(chunk, chunks), Server::whole("lost\r\n\r\n")});
    // A message on the second connection shows that the rebuilt link starts with an empty buffer
    // and reads normally.
    m_server->setConnectScript(1, {Server::whole("{\"Bc\":\"again\"}\r\n\r\n")});
    auto link = startLink();
    QVERIFY(m_server->waitForConnections(2, kKelvoTestPatienceMs));
    QVERIFY(m_messages->wait(1));
    QVERIFY(m_messages->stays(1));
    QCOMPARE(textAt(*m_messages, 0), QString("{\"Bc\":\"again\"}"));
}

void tst_TradeLink::aMessageOfTheLimitPasses()
{
    // The limit counts the text without its separator: a message of exactly that many bytes passes
    // although four more follow it.
    const QByteArray big(QPeltClient_TradeInterface::receiveLimit(), 'x');
    m_server->setConnectScript(0, {Server::whole(big + "\r\n\r\nend\r\n\r\n")});
    auto link = startLink();
    QVERIFY(m_messages->wait(2, kKelvoTestPatienceMs));
    QCOMPARE(textAt(*m_messages, 0).size(), big.size());
    QCOMPARE(textAt(*m_messages, 1), QString("end"));
    // Still the first connection, so the link was not cut off and rebuilt on the way.
    QCOMPARE(m_server->connectionCount(), 1);
}

// Too long a reply makes the link drop the connection and count down before the next one. The wait
// doubles with each such reply in a row, and the signal about it comes once per run; an account
// read within the limit ends the run and resets both.
void tst_TradeLink::repliesTooLongBackOffAndAreToldOnce()
{
    // Every connection brings a reply a byte past the limit; the fourth an
    // account within it first.
    const QByteArray tooLong = QByteArray(QPeltClient_TradeInterface::receiveLimit() + 1, 'x') + "\r\n\r\n";
    const QByteArray account = KelvoTest_TradeWire::reply("load_userinfo", QJsonObject{{"price", 1}});
    m_server->setDefaultConnectScript({Server::whole(tooLong)});
    m_server->setConnectScript(3, {Server::whole(account + tooLong)});
    auto link = std::make_unique<QPeltClient_TradeInterface>();
    KelvoTest_SignalWaiter told(link.get(), &QPeltClient_TradeInterface::signal_ReplyTooLarge);
    KelvoTest_SignalWaiter countdown(link.get(), &QPeltClient_TradeInterface::signal_ReconnectTimer);
    link->setReconnectSecs(1);
    link->setReconnectStepMs(1);
    link->start(QStringLiteral("127.0.0.1"), short(m_server->port()));
    // Six connections have five countdowns between them, the number compared below.
    QVERIFY(m_server->waitForConnections(6, kKelvoTestPatienceMs));
    link.reset();

    // Each countdown counts down from its length: twice the last in a run,
    // the usual one again once an account was read.
    const QList<int> lengths = reconnectCountdownLengths(countdown);
    // Connections 0 to 2 bring only the long reply: 1, 2, 4. Connection 3 reads an account first,
    // so its long reply starts again at 1, and connection 4 doubles that to 2.
    QCOMPARE(lengths.mid(0, 5), (QList<int>{1, 2, 4, 1, 2}));
    // Once for the run of the first three connections and once for the run that begins after the
    // account.
    QCOMPARE(told.count(), 2);
}

void tst_TradeLink::pushesReadWhileOneWaitsAreOne()
{
    // Builds an account push with the given funds and, unless the list name is null, one entry in
    // that list.
    const auto push = [](int funds, const char* list, int id) {
        QJsonObject para{{"price", funds}};
        if (list)
            para.insert(QLatin1String(list),
                        QJsonArray{QJsonObject{{"id", id}, {"mmcode", "AG01"}, {"number", 1}, {"oddnumber", 1}}});
        return KelvoTest_TradeWire::reply("update_user", para);
    };
    // Two pushes, another message, two more, and a last message: the
    // second push of each pair lacks a list the first has.
    m_server->setConnectScript(
        0,
        {Server::whole(push(1, "positionlist", 10) + push(2, "orderlist", 20) + "{\"Bc\":\"Push_all\"}\r\n\r\n"
                       + push(3, "positionlist", 30) + push(4, nullptr, 0) + "{\"Bc\":\"end\"}\r\n\r\n")});
    auto link = newLink();
    QStringList handed;
    // These two slots run in this thread, so their calls queue up until it processes events; that
    // is what lets a push wait while the link reads on.
    connect(link.get(), &QPeltClient_TradeInterface::signal_ConnectionMessage, this,
            [&handed](quint64, TradeReply reply) { handed << reply.envelope.Bc; });
    connect(link.get(), &QPeltClient_TradeInterface::signal_ConnectionPush, this,
            [&handed](quint64, QSharedPointer<TradeAccountPush> push) {
                // The content is taken when the slot runs, not when the signal was sent, so it
                // includes what later pushes added while this one waited.
                const TradeReply reply = push->take();
                const TradeAccountRecords& account = reply.account;
                // -1 stands for a list that no push of the pair brought, as opposed to one that
                // came empty, whose default entry is read.
                handed << QStringLiteral("%1 funds %2 positions %3 orders %4")
                              .arg(reply.envelope.Bc)
                              .arg(account.bankRoll.price)
                              .arg(account.hasPositions ? account.positions.value(0).id : -1)
                              .arg(account.hasOrders ? account.orders.value(0).id : -1);
            });
    // The link reads all six while this thread takes none: once it read
    // the last, it has done with every push.
    QSemaphore read;
    // Must be a direct connection: it runs in the link's thread and releases while this thread
    // blocks in tryAcquire(). A queued call would never be delivered there, and the wait would run
    // out.
    connect(
        link.get(), &QPeltClient_TradeInterface::signal_DataReceived, this, [&read] { read.release(); },
        Qt::DirectConnection);
    start(*link);
    QVERIFY(read.tryAcquire(6, kKelvoTestPatienceMs));
    QVERIFY(kelvoTestWaitFor([&handed] { return handed.size() >= 4; }, kKelvoTestPatienceMs));
    // Funds come from the later push of a pair (2 over 1, 4 over 3), while a list the later one
    // lacks is kept from the earlier. The message between the pairs keeps its place, so pushes are
    // not joined across it.
    QCOMPARE(handed,
             (QStringList{"update_user funds 2 positions 10 orders 20", "Push_all",
                          "update_user funds 4 positions 30 orders -1", "end"}));
}

void tst_TradeLink::deletingARunningLinkEndsItsThread_data()
{
    QTest::addColumn<bool>("beforeRun");
    QTest::newRow("messages flowing") << false;
    QTest::newRow("before its thread runs") << true;
}

void tst_TradeLink::deletingARunningLinkEndsItsThread()
{
    QFETCH(bool, beforeRun);
    // So many messages that the stream is still running when the link is deleted after the first
    // ten.
    m_server->setDefaultConnectScript({Server::stream("{\"Bc\":\"Push_all\"}\r\n\r\n", 20000)});
    auto link = std::make_unique<QPeltClient_TradeInterface>();
    std::atomic<bool> held{false};
    if (beforeRun) {
        // The thread has started and not yet entered run() when the link
        // is told to stop.
        QPeltClient_TradeInterface* const raw = link.get();
        // The hold lasts until the link is told to stop. The lambda takes the raw pointer because
        // unique_ptr::reset() clears its own pointer before it runs the destructor, where
        // link.get() would already give null.
        kelvoTestHoldBeforeRun(
            raw, [raw] { return raw->isAborted(); }, &held);
    }
    m_messages = std::make_unique<KelvoTest_SignalWaiter>(link.get(), &QPeltClient_TradeInterface::signal_DataReceived);
    link->start(QStringLiteral("127.0.0.1"), short(m_server->port()));
    if (beforeRun)
        QTRY_VERIFY_WITH_TIMEOUT(held.load(), kKelvoTestPatienceMs);
    else
        QVERIFY(m_messages->wait(10));
    // Deleting stops the loop (while messages still flow); the connection
    // goes, or none is made.
    kelvoTestDestroyWatched([&link] { link.reset(); }, "trade link");
    // A link stopped before run() never connects; one stopped while reading must not reconnect
    // after its end.
    QCOMPARE(m_server->connectionCount(), beforeRun ? 0 : 1);
    if (!beforeRun)
        QVERIFY(m_server->waitForClosed(0));
}

QTEST_MAIN(tst_TradeLink)
#include "tst_TradeLink.moc"
