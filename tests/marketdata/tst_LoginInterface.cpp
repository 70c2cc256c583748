#include "GbkCodec.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_LoginServer.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"
#include "LoginFixture.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QtTest>
#include <memory>

namespace {

using Server = KelvoTest_LoginServer;
using Result = QSharedPointer<KelvoAnalyst_JsonParserLogin>;

// How a login attempt ends without a reply.
enum Ending { RefusedPort, DroppedBeforeReply, LinkDropped };

// Gives the first argument of the recorded signal number i. A QVariant of another type yields a
// null pointer, so a test that dereferences the result relies on the signal's type. Wait for the
// signal before asking.
Result resultAt(const KelvoTest_SignalWaiter& waiter, int i)
{
    return waiter.at(i).value(0).value<Result>();
}

// The forum commands that reached the forum entry, with their thread.
struct ForumCall
{
    QString cmd;
    int id;
    QThread* thread;
};
// Guards sForumCalls, which is written in whatever thread calls the forum entry and read in the
// test's thread.
QMutex sForumMutex;
QList<ForumCall> sForumCalls;

// Installed as the forum entry by init(). It notes the calling thread as well, since the link runs
// in a thread of its own and the refresh must be made in the GUI thread. A value that is no number
// is recorded as 0.
int recordForumCommand(QString cmd, const QVariant& value)
{
    QMutexLocker lock(&sForumMutex);
    sForumCalls.append({cmd, value.toInt(), QThread::currentThread()});
    return 0;
}

// Returns a copy taken under the lock, so callers can walk the list while further commands arrive.
QList<ForumCall> forumCalls()
{
    QMutexLocker lock(&sForumMutex);
    return sForumCalls;
}

} // namespace

class tst_LoginInterface : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void successfulLoginStaysOpen();
    void refusedLoginGivesItsText_data();
    void refusedLoginGivesItsText();
    void endingWithoutReplyGivesOneFailure_data();
    void endingWithoutReplyGivesOneFailure();
    void unusableReplyStillDelivered();
    void reconnectLogsInAgain();
    void framesTwoAndAHalfMessages();
    void framesAtChosenSplits();
    void dropsBadMessagesAndGoesOn();
    void serverTimeSetsTheLoginClock_data();
    void serverTimeSetsTheLoginClock();
    void reloginReasons_data();
    void reloginReasons();
    void pushedMessages();
    void forumRefreshInOrderInTheGuiThread();
    void forumRefreshNeedsTheForum();
    void userNameReachesTheServerAsTyped_data();
    void userNameReachesTheServerAsTyped();
    void requestEncodingFollowsTheFlag();
    void userType_data();
    void userType();
    void passwordChange();
    void secretsStayOutOfDebugOutput();
    void updateFlagFromTheDescription();
    void stopEndsTheUpdateFetch();

private:
    // A link on the test server with the given login, whose login result
    // m_results records. A test that watches more of it connects before
    // starting it: the server answers at once, and what the link tells
    // before a connection is made reaches nobody.
    std::unique_ptr<KelvoAnalyst_LoginInterface> newLink(const QString& user = QStringLiteral("trader"),
                                                         const QString& password = QStringLiteral("secret"));
    void start(KelvoAnalyst_LoginInterface& link) const;
    // newLink, started.
    std::unique_ptr<KelvoAnalyst_LoginInterface> startLink(const QString& user = QStringLiteral("trader"),
                                                           const QString& password = QStringLiteral("secret"));
    // Logs in with the fixture and waits for the result.
    std::unique_ptr<KelvoAnalyst_LoginInterface> loggedInLink(KelvoTest_SignalWaiter** results);
    // Pushes a password-change result and waits for it: every message the
    // server sent before it has been handled.
    bool passMarker(KelvoAnalyst_LoginInterface& link, int rst = 4242);

    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<KelvoTest_SignalWaiter> m_results;
};

void tst_LoginInterface::init()
{
    // Flags and version are set by hand, so each test starts from known values; tests change the
    // flags before their link starts. The version 1.2.3 is what the update tests compare with.
    m_config = std::make_unique<KelvoAnalyst_ConfigHelper>(QStringLiteral("/nonexistent/Configs.xml"));
    m_config->flags = 0;
    m_config->version = QStringLiteral("1.2.3");
    m_server = std::make_unique<Server>();
    {
        // The list is static and outlives the test object's members, so calls from the test before
        // would still be in it.
        QMutexLocker lock(&sForumMutex);
        sForumCalls.clear();
    }
    KelvoAnalyst_LoginInterface::setForumCommand(&recordForumCommand);
}

void tst_LoginInterface::cleanup()
{
    // A test's link is a local variable and has ended before cleanup() runs, also when a check
    // fails and the test returns early. The server and the configuration therefore outlive every
    // link that uses them.
    m_results.reset();
    m_server.reset();
    m_config.reset();
}

std::unique_ptr<KelvoAnalyst_LoginInterface> tst_LoginInterface::newLink(const QString& user, const QString& password)
{
    auto link = std::make_unique<KelvoAnalyst_LoginInterface>();
    // Replaces the waiter of an earlier link, together with the results it recorded. A pointer
    // handed out by loggedInLink() dangles after the next newLink() or startLink().
    m_results = std::make_unique<KelvoTest_SignalWaiter>(link.get(), &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    link->setLoginRequest(user, password);
    return link;
}

void tst_LoginInterface::start(KelvoAnalyst_LoginInterface& link) const
{
    // Ports above 32767 turn negative in the cast: 50000 becomes -15536. The 16 bits are the same
    // and give 50000 again when read as unsigned.
    link.start(QStringLiteral("127.0.0.1"), short(m_server->port()));
}

std::unique_ptr<KelvoAnalyst_LoginInterface> tst_LoginInterface::startLink(const QString& user, const QString& password)
{
    auto link = newLink(user, password);
    start(*link);
    return link;
}

std::unique_ptr<KelvoAnalyst_LoginInterface> tst_LoginInterface::loggedInLink(KelvoTest_SignalWaiter** results)
{
    // Overwrites any login answer set earlier, so a test that needs another reply uses startLink()
    // instead. The answer has to be in place before the start, because the server replies as soon
    // as the request comes.
    m_server->setLoginAnswer(Server::loginReply(0, 4711, LoginFixture::para()));
    auto link = startLink();
    *results = m_results.get();
    // On a timeout the link is destroyed here and the caller gets null, so callers check the link
    // before they use it. The waiter handed out stays owned by m_results.
    if (!m_results->wait(1))
        return nullptr;
    return link;
}

bool tst_LoginInterface::passMarker(KelvoAnalyst_LoginInterface& link, int rst)
{
    // Connected before the push, as the answer may come at once.
    KelvoTest_SignalWaiter marker(&link, &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);
    m_server->push(0, QJsonObject{{"cmd", 107}, {"rst", rst}});
    return QTest::qWaitFor(
        [&] {
            for (int i = 0; i < marker.count(); ++i) {
                // Looks for the marker's own value, because messages sent earlier can raise the
                // same signal. In dropsBadMessagesAndGoesOn() a 9 arrives first and is passed over
                // until 4242 comes. The marker's value must therefore differ from all others
                // pushed in the test.
                if (marker.at(i).value(0).toInt() == rst)
                    return true;
            }
            return false;
        },
        kKelvoTestPatienceMs);
}

void tst_LoginInterface::successfulLoginStaysOpen()
{
    m_server->setLoginAnswer(Server::loginReply(0, 4711, LoginFixture::para(), QStringLiteral("成功登录")));
    auto link = startLink(QStringLiteral("张三"), QStringLiteral("pw"));
    QVERIFY(m_results->wait(1));

    const Result result = resultAt(*m_results, 0);
    QVERIFY(result);
    QCOMPARE(result->UID, 4711);
    QCOMPARE(result->message, QString("成功登录"));
    LoginFixture::verify(*result);
    // The link is itself the QThread, so this says that the result was emitted from the link's own
    // thread and not from the test's.
    QCOMPARE(m_results->threadOf(0), static_cast<QThread*>(link.get()));

    // The login is kept: reconnection on, the connection open.
    QVERIFY(link->needReconnect());
    QVERIFY(link->isRunning());
    QVERIFY(m_server->server().isOpen(0));

    const QList<QJsonObject> requests = m_server->requestObjects(0);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value("cmd").toInt(), 102);
    // The user number is not known yet and goes out as -1; it comes with the reply, 4711 here.
    QCOMPARE(requests.first().value("UID").toInt(), -1);
    QCOMPARE(requests.first().value("SID").toInt(), 888);
    const QJsonObject para = requests.first().value("para").toObject();
    QCOMPARE(para.value("username").toString(), QString("张三"));
    QCOMPARE(para.value("password").toString(), QString("pw"));
    QCOMPARE(para.value("machineType").toInt(), 0);
    QCOMPARE(para.value("userType").toInt(), 1);

    // Ending a link that has logged in must not add a failure result to the success already given.
    link->stop();
    QVERIFY(link->wait(kKelvoTestPatienceMs));
    QVERIFY(m_results->stays(1));
}

void tst_LoginInterface::refusedLoginGivesItsText_data()
{
    QTest::addColumn<int>("rst");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    // The server's reason wins when it has text. Without one, or with an empty one, codes 3 and 16
    // fall back on a text of their own, while 17 and -5 leave the message empty.
    QTest::newRow("3 without reason") << 3 << QString() << "密码错误";
    QTest::newRow("3 with empty reason") << 3 << ""
                                         << "密码错误";
    QTest::newRow("3 with reason") << 3 << "账户已冻结"
                                   << "账户已冻结";
    QTest::newRow("16 without reason") << 16 << QString() << "消息服务器ID不正确";
    QTest::newRow("17 without reason") << 17 << QString() << "";
    QTest::newRow("negative without reason") << -5 << QString() << "";
}

void tst_LoginInterface::refusedLoginGivesItsText()
{
    QFETCH(int, rst);
    QFETCH(QString, reason);
    QFETCH(QString, message);

    // The refused reply carries the full fixture data all the same, so the empty market list below
    // shows that the data of a refused login is not taken over.
    m_server->setLoginAnswer(Server::loginReply(rst, 0, LoginFixture::para(), reason));
    auto link = startLink();
    QVERIFY(m_results->wait(1));
    // The thread may have ended before the test looks: wait for its state.
    QVERIFY(QTest::qWaitFor([&] { return link->isFinished(); }, kKelvoTestPatienceMs));

    const Result result = resultAt(*m_results, 0);
    QCOMPARE(result->status, rst);
    QCOMPARE(result->message, message);
    QVERIFY(result->markets.isEmpty());
    // A refusal ends the attempt for good: no reconnection, no reason to log in again, and the
    // connection closed.
    QVERIFY(!link->needReconnect());
    QCOMPARE(link->reloginReason(), 0);
    QVERIFY(m_server->server().waitForClosed(0));
    // The end of the loop adds no second result.
    QVERIFY(m_results->stays(1));
}

void tst_LoginInterface::endingWithoutReplyGivesOneFailure_data()
{
    // The ending travels as an int because the enum is not registered as a metatype, which a QTest
    // column needs.
    QTest::addColumn<int>("ending");
    QTest::newRow("refused port") << int(RefusedPort);
    QTest::newRow("dropped before the reply") << int(DroppedBeforeReply);
    QTest::newRow("link dropped") << int(LinkDropped);
}

void tst_LoginInterface::endingWithoutReplyGivesOneFailure()
{
    QFETCH(int, ending);
    // The server closes the connection where it would otherwise send the login reply.
    if (ending == DroppedBeforeReply)
        m_server->setLoginAnswer(Server::Steps{KelvoTest_TcpServer::close()});
    auto link = std::make_unique<KelvoAnalyst_LoginInterface>();
    m_results = std::make_unique<KelvoTest_SignalWaiter>(link.get(), &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    link->setLoginRequest(QStringLiteral("trader"), QStringLiteral("secret"));
    // Nothing listens on the unused port, so the attempt fails at the connection and no request is
    // sent.
    const quint16 port = ending == RefusedPort ? KelvoTest_TcpServer::unusedPort() : m_server->port();

    if (ending == LinkDropped) {
        link->start(QStringLiteral("127.0.0.1"), short(port));
        // With the request at the server and no result awaited, the link is dropped in the middle
        // of an attempt, not before it has connected.
        QVERIFY(m_server->waitForRequests(0, 1));
        // The login dialog drops the link of an attempt it gives up.
        link.reset();
    } else {
        // Connected before the start, since a refused port can end the thread almost at once.
        KelvoTest_SignalWaiter finished(link.get(), &QThread::finished);
        link->start(QStringLiteral("127.0.0.1"), short(port));
        QVERIFY(finished.wait(1));
    }

    // Checked without waiting: the failure has to be there by the time the thread has finished or,
    // for the dropped link, when its destructor returns.
    QCOMPARE(m_results->count(), 1);
    const Result result = resultAt(*m_results, 0);
    QCOMPARE(result->status, -1);
    if (ending == RefusedPort)
        QVERIFY(result->message.isEmpty());
    if (ending == DroppedBeforeReply)
        QCOMPARE(m_server->requests(0).size(), 1);
    // A destroyed link can emit nothing more, so the wait for a second result is left out for it.
    if (ending != LinkDropped)
        QVERIFY(m_results->stays(1));
}

void tst_LoginInterface::unusableReplyStillDelivered()
{
    QJsonObject para = LoginFixture::para();
    QJsonArray markets = para.value("marketlist").toArray();
    // The added market makes a reply with code 0 unusable, since its marketID is the text "0x10",
    // which the error message shows as 0. Unlike a refused login, the result keeps its markets
    // although its status is -1.
    markets.append(QJsonObject{{"marketID", "0x10"}});
    para.insert("marketlist", markets);
    m_server->setLoginAnswer(Server::loginReply(0, 1, para));
    auto link = startLink();

    QVERIFY(m_results->wait(1));
    const Result result = resultAt(*m_results, 0);
    QCOMPARE(result->status, -1);
    QCOMPARE(result->message, QString("marketId 匹配失败 0"));
    QCOMPARE(result->markets.size(), 3);
    // Reconnection stays off and the link stays open.
    QVERIFY(!link->needReconnect());
    QVERIFY(m_results->stays(1, 300));
    QVERIFY(link->isRunning());
}

void tst_LoginInterface::reconnectLogsInAgain()
{
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);
    // A short step between attempts brings the second login well within the time the test waits.
    link->setReconnectStepMs(20);

    m_server->server().drop(0);
    QVERIFY(results->wait(2, kKelvoTestPatienceMs));
    QCOMPARE(resultAt(*results, 1)->status, 0);
    // The new connection is number 1 on the server. Its request must match the first byte for
    // byte, so user name, password and encoding have been kept for it.
    QCOMPARE(m_server->requests(1), m_server->requests(0));
    QVERIFY(link->isRunning());
}

void tst_LoginInterface::framesTwoAndAHalfMessages()
{
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);
    KelvoTest_SignalWaiter changes(link.get(), &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);

    const QByteArray third = Server::frame(QJsonObject{{"cmd", 107}, {"rst", 7}});
    // The burst opens with a lone terminator, an empty message that must give nothing. Two whole
    // messages follow, and then the first half of a third.
    const QByteArray burst = "\r\n\r\n" + Server::frame(QJsonObject{{"cmd", 107}, {"rst", 5}})
        + Server::frame(QJsonObject{{"cmd", 107}, {"rst", 6}}) + third.left(third.size() / 2);
    m_server->push(0, Server::Steps{KelvoTest_TcpServer::whole(burst)});
    QVERIFY(changes.wait(2));
    // The half message must neither be delivered nor disturb the two before it.
    QVERIFY(changes.stays(2));

    // left() and mid() at the same place add up to the whole message, even for an odd size. That 7
    // arrives shows that the link kept the first half between two reads.
    m_server->push(0, Server::Steps{KelvoTest_TcpServer::whole(third.mid(third.size() / 2))});
    QVERIFY(changes.wait(3));
    QCOMPARE(changes.at(0).value(0).toInt(), 5);
    QCOMPARE(changes.at(1).value(0).toInt(), 6);
    QCOMPARE(changes.at(2).value(0).toInt(), 7);
}

void tst_LoginInterface::framesAtChosenSplits()
{
    // The login reply itself arrives in pieces, cut inside the terminator too.
    const QByteArray reply = Server::frame(Server::loginReply(0, 9, LoginFixture::para()));
    // For a reply of 100 bytes, terminator included, the cuts fall at 1, 50, 97, 99 and 102: after
    // the first byte, in the middle, after one and after three bytes of the terminator, and two
    // bytes into the message that follows.
    m_server->setLoginAnswer(Server::Steps{
        KelvoTest_TcpServer::split(reply + Server::frame(QJsonObject{{"cmd", 107}, {"rst", 1}}),
                                   {1, reply.size() / 2, reply.size() - 3, reply.size() - 1, reply.size() + 2})});
    // The password-change message follows right behind the login reply, so its waiter must be
    // connected before the thread starts; startLink() would be too late.
    auto link = newLink();
    KelvoTest_SignalWaiter changes(link.get(), &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);
    start(*link);

    QVERIFY(changes.wait(1));
    QCOMPARE(m_results->count(), 1);
    QCOMPARE(resultAt(*m_results, 0)->UID, 9);
    LoginFixture::verify(*resultAt(*m_results, 0));
}

void tst_LoginInterface::dropsBadMessagesAndGoesOn()
{
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);
    KelvoTest_SignalWaiter changes(link.get(), &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);
    KelvoTest_SignalWaiter finished(link.get(), &QThread::finished);

    KelvoTest_DebugCapture debug;
    const QByteArray terminator("\r\n\r\n");
    QByteArray bad;
    bad += "not json at all" + terminator;
    bad += "[107, 1]" + terminator;
    bad += "{\"cmd\":107,\"rs" + terminator;
    // The length is given because a plain C string would end at the NUL: 11 bytes before it, the
    // NUL itself and 8 after it make 20. What stands before the NUL is no complete object, so the
    // message is dropped.
    bad += QByteArray("{\"cmd\":107,\0\"rst\":1}", 20) + terminator;
    bad += "{\"cmd\":999,\"rst\":1}" + terminator;
    bad += "{\"cmd\":\"abc\"}" + terminator;
    bad += "{cmd:111}" + terminator;
    // Read up to the NUL: a whole object before it counts.
    bad += QByteArray("{\"cmd\":107,\"rst\":9}\0{\"cmd\":111}", 31) + terminator;
    m_server->push(0, Server::Steps{KelvoTest_TcpServer::whole(bad)});

    QVERIFY(passMarker(*link));
    // Two signals are expected: the 9 from the object before the NUL, whose rest with cmd 111 is
    // ignored, and the marker's 4242.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(changes.at(0).value(0).toInt(), 9);
    QCOMPARE(finished.count(), 0);
    QVERIFY(link->isRunning());
    // Had either cmd 111 above been acted on, the reason would be 2 and the thread would have
    // ended.
    QCOMPARE(link->reloginReason(), 0);
    // The five dropped are the plain text, the array, the two cut objects and the one with an
    // unquoted key. The messages with cmd 999 and cmd "abc" are valid objects and do not count as
    // dropped.
    QCOMPARE(debug.lines().filter("message dropped").size(), 5);
    QVERIFY(debug.lines().contains("cmd 999"));
    QCOMPARE(results->count(), 1);
}

void tst_LoginInterface::serverTimeSetsTheLoginClock_data()
{
    QTest::addColumn<QJsonValue>("time");
    QTest::addColumn<qint64>("seconds");

    QTest::newRow("number") << QJsonValue(1700000000) << qint64(1700000000);
    QTest::newRow("text") << QJsonValue("1700000000") << qint64(1700000000);
    // Rounding would give 1600000001.
    QTest::newRow("fraction truncated") << QJsonValue(1600000000.9) << qint64(1600000000);
}

void tst_LoginInterface::serverTimeSetsTheLoginClock()
{
    QFETCH(QJsonValue, time);
    QFETCH(qint64, seconds);

    // The clock belongs to this thread, so a time set by the link's thread arrives here as a
    // posted event.
    KelvoAnalyst_ServerTimeSyncLogin clock;
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);

    // The server counts its local time (UTC+8) from 1970: in the centre's
    // time zone the clock shows those seconds' calendar time.
    const QDateTime expected = QDateTime::fromMSecsSinceEpoch(seconds * 1000 - 28800000);
    // This holds only where local time is eight hours ahead of UTC, so in another zone the test
    // stops here and not at the drift. For 1700000000 both sides read 2023-11-14T22:13:20.
    QCOMPARE(expected.toString("yyyy-MM-ddThh:mm:ss"),
             QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString("yyyy-MM-ddThh:mm:ss"));
    m_server->push(0, QJsonObject{{"cmd", 101}, {"para", QJsonObject{{"time", time}}}});
    QVERIFY(passMarker(*link));
    // The time reaches the clock queued to this thread, posted before the
    // marker came.
    QCoreApplication::sendPostedEvents();
    // The clock runs on after it is set, so it may be ahead of the pushed time by the moments the
    // test took, but never behind it.
    const qint64 drift = expected.msecsTo(clock.currentTime());
    QVERIFY2(drift >= 0 && drift < 3000, qPrintable(QString::number(drift)));
}

void tst_LoginInterface::reloginReasons_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<bool>("debugBuild");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("stops");

    // Cmd 103 gives reason 1 and cmd 111 reason 2, and both end the link. The debug flag
    // suppresses the first but not the second.
    QTest::newRow("103") << 103 << false << 1 << true;
    QTest::newRow("103 in a debug build") << 103 << true << 0 << false;
    QTest::newRow("111") << 111 << false << 2 << true;
    QTest::newRow("111 in a debug build") << 111 << true << 2 << true;
}

void tst_LoginInterface::reloginReasons()
{
    QFETCH(int, cmd);
    QFETCH(bool, debugBuild);
    QFETCH(int, reason);
    QFETCH(bool, stops);

    m_config->setFlag(F_DEBUG, debugBuild);
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);
    KelvoTest_SignalWaiter finished(link.get(), &QThread::finished);

    m_server->push(0, Server::notice(cmd));
    if (stops) {
        QVERIFY(finished.wait(1));
        QVERIFY(m_server->server().waitForClosed(0));
    } else {
        // Once the marker is through, the notice has been handled, so the link that still runs has
        // really passed it over.
        QVERIFY(passMarker(*link));
        QVERIFY(link->isRunning());
    }
    QCOMPARE(link->reloginReason(), reason);
    // An end for a new login is told by reloginReason() alone and adds no login result.
    QCOMPARE(results->count(), 1);
}

void tst_LoginInterface::pushedMessages()
{
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);
    KelvoTest_SignalWaiter news(link.get(), &KelvoAnalyst_LoginInterface::signal_NewMessage);
    KelvoTest_SignalWaiter updates(link.get(), &KelvoAnalyst_LoginInterface::signal_UpdateItemData);
    KelvoTest_SignalWaiter deletes(link.get(), &KelvoAnalyst_LoginInterface::signal_DeleteItemData);

    // Cmd 0 makes news when it has a url, 1 an update and 2 a deletion; 3 and 4 make nothing.
    // Numbers may come as text or with a fraction: "1" counts as 1, 2.9 as 2 and the id 42.7 as
    // 42.
    const QList<QJsonObject> items{
        {{"cmd", 0}, {"url", "http://127.0.0.1/channel/1"}},
        {{"cmd", 0}, {"url", ""}},
        {{"cmd", 0}},
        {{"cmd", 1},
         {"id", 42.7},
         {"md5", "0cc175b9"},
         {"title", "停盘通知"},
         {"shortmsg", "今日休市"},
         {"url", "http://127.0.0.1/m/42"}},
        {{"cmd", "1"}, {"id", "8"}},
        {{"cmd", 2}, {"id", 42}, {"url", "http://127.0.0.1/m/42"}},
        {{"cmd", 2.9}, {"id", 4294967301.0}},
        {{"cmd", 3}, {"url", "http://127.0.0.1/x"}},
        {{"cmd", 4}, {"url", "http://127.0.0.1/y"}},
        {{"cmd", 4294967296.0}, {"url", "http://127.0.0.1/z"}},
    };
    for (const QJsonObject& item : items)
        m_server->push(0, Server::pushedMessage(item));
    QVERIFY(passMarker(*link));

    // Besides the two items without a url, this rules out the last one: reduced to 32 bits, its
    // cmd 4294967296 would be 0 and count as a second piece of news.
    QCOMPARE(news.count(), 1);
    QCOMPARE(news.at(0).value(0).toString(), QString("http://127.0.0.1/channel/1"));

    QCOMPARE(updates.count(), 2);
    const QVariantMap full = updates.at(0).value(0).toMap();
    QCOMPARE(full.keys(), QStringList({"id", "md5", "shortmsg", "title", "url"}));
    // In the update's map the id is a double holding a whole number, while the deletion signal
    // carries it as an int.
    QCOMPARE(full.value("id").userType(), int(QMetaType::Double));
    QCOMPARE(full.value("id").toDouble(), 42.0);
    QCOMPARE(full.value("md5").toString(), QString("0cc175b9"));
    QCOMPARE(full.value("title").toString(), QString("停盘通知"));
    QCOMPARE(full.value("shortmsg").toString(), QString("今日休市"));
    QCOMPARE(full.value("url").toString(), QString("http://127.0.0.1/m/42"));
    const QVariantMap sparse = updates.at(1).value(0).toMap();
    QCOMPARE(sparse.value("id").toDouble(), 8.0);
    QCOMPARE(sparse.value("title").toString(), QString());

    QCOMPARE(deletes.count(), 2);
    QCOMPARE(deletes.at(0), QVariantList({QString("http://127.0.0.1/m/42"), 42}));
    // The id 4294967301 is 2^32 + 5 and comes out as 5. The item has no url, which gives an empty
    // string.
    QCOMPARE(deletes.at(1), QVariantList({QString(), 5}));
}

void tst_LoginInterface::forumRefreshInOrderInTheGuiThread()
{
    m_config->setFlag(F_HAS_FORUM, true);
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);

    // A null id is skipped, but an fid left out altogether counts as 0. The four messages thus
    // make two commands, one, two (RefreshFid 0 and RefreshNid 8) and none.
    m_server->push(0, Server::pushedMessage({{"cmd", 5}, {"fid", 12}, {"newsid", 7}}));
    m_server->push(0, Server::pushedMessage({{"cmd", 5}, {"fid", 13}, {"newsid", QJsonValue()}}));
    m_server->push(0, Server::pushedMessage({{"cmd", 5}, {"newsid", 8}}));
    m_server->push(0, Server::pushedMessage({{"cmd", 5}, {"fid", QJsonValue()}, {"newsid", QJsonValue()}}));
    QVERIFY(passMarker(*link));
    // The marker does not cover the commands, which run in this thread and need its event loop to
    // turn. The short wait afterwards gives a sixth, unwanted command time to show up.
    QVERIFY(QTest::qWaitFor([] { return forumCalls().size() >= 5; }, kKelvoTestPatienceMs));
    QTest::qWait(50);

    const QList<ForumCall> calls = forumCalls();
    QStringList got;
    for (const ForumCall& call : calls) {
        got.append(call.cmd + ' ' + QString::number(call.id));
        QCOMPARE(call.thread, QThread::currentThread());
    }
    QCOMPARE(got, QStringList({"RefreshFid 12", "RefreshNid 7", "RefreshFid 13", "RefreshFid 0", "RefreshNid 8"}));
}

void tst_LoginInterface::forumRefreshNeedsTheForum()
{
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);

    // The same message as in the test before, now with the forum flag off, must lead to no
    // command.
    m_server->push(0, Server::pushedMessage({{"cmd", 5}, {"fid", 12}, {"newsid", 7}}));
    QVERIFY(passMarker(*link));
    QTest::qWait(50);
    QVERIFY(forumCalls().isEmpty());

    // Called directly, the slot knows two kinds only.
    link->refreshBlog(3);
    // The second argument picks the command: left out it is RefreshFid, 1 is RefreshNid and 2 does
    // nothing. The calls take effect at once in this thread, and here even without the forum flag.
    link->refreshBlog(4, 1);
    link->refreshBlog(5, 2);
    QCOMPARE(forumCalls().size(), 2);
    QCOMPARE(forumCalls().at(0).cmd, QString("RefreshFid"));
    QCOMPARE(forumCalls().at(0).id, 3);
    QCOMPARE(forumCalls().at(1).cmd, QString("RefreshNid"));
    QCOMPARE(forumCalls().at(1).id, 4);
}

void tst_LoginInterface::userNameReachesTheServerAsTyped_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("quote") << "tr\"ader"
                           << "pw";
    // Pasted into the request unescaped, this name would end its own value and bring in a userType
    // of 3 and a further key "y".
    QTest::newRow("quote ending the value") << "x\",\"userType\":3,\"y\":\""
                                            << "pw";
    QTest::newRow("backslashes") << "a\\b\\"
                                 << "\\\"";
    // Filling the request in with QString::arg() one value after another would replace these marks
    // inside the user's own text.
    QTest::newRow("placeholders") << "%2%1"
                                  << "%3";
    // Sent raw, the line ends would close the frame early, and the server would see a second
    // request.
    QTest::newRow("frame terminator") << "a\r\n\r\n{\"cmd\":102}"
                                      << "p\r\n\r\n";
    QTest::newRow("chinese with quote") << "张\"三"
                                        << "密码";
}

void tst_LoginInterface::userNameReachesTheServerAsTyped()
{
    QFETCH(QString, user);
    QFETCH(QString, password);

    auto link = startLink(user, password);
    QVERIFY(m_server->waitForRequests(0, 1));
    // Leaves time for a second request, which a terminator let through from the name or password
    // would cause.
    QTest::qWait(50);

    const QList<QJsonObject> requests = m_server->requestObjects(0);
    QCOMPARE(requests.size(), 1);
    const QJsonObject para = requests.first().value("para").toObject();
    // QJsonObject lists its keys sorted. Exactly these four may be there, so a key brought in by
    // the user name would show.
    QCOMPARE(para.keys(), QStringList({"machineType", "password", "userType", "username"}));
    QCOMPARE(para.value("username").toString(), user);
    QCOMPARE(para.value("password").toString(), password);
    QCOMPARE(para.value("userType").toInt(), 1);
}

void tst_LoginInterface::requestEncodingFollowsTheFlag()
{
    const QString user = QStringLiteral("李四");
    // Compared as raw bytes, so the order of the fields counts as well as their content, which a
    // comparison of parsed objects would not notice.
    const QString expected
        = QStringLiteral("{\"cmd\":102,\"UID\":-1,\"SID\":888,\"para\":{\"password\":\"pw\",\"username\":\"李四\","
                         "\"machineType\":0,\"userType\":1}}");

    auto gbkLink = startLink(user, QStringLiteral("pw"));
    QVERIFY(m_server->waitForRequests(0, 1));
    QCOMPARE(m_server->requests(0).first(), GbkCodec::fromUnicode(expected));
    // The first link ends before the flag changes. The next link's connection is number 1 on the
    // same server.
    gbkLink.reset();

    m_config->setFlag(F_USE_UTF8_LOGIN, true);
    auto utf8Link = startLink(user, QStringLiteral("pw"));
    QVERIFY(m_server->waitForRequests(1, 1));
    QCOMPARE(m_server->requests(1).first(), expected.toUtf8());
}

void tst_LoginInterface::userType_data()
{
    QTest::addColumn<uint>("flags");
    QTest::addColumn<int>("userType");

    // Either trade flag or the visitor flag alone raises the type from 1 to 3; the forum and MD5
    // flags leave it at 1.
    QTest::newRow("plain") << uint(0) << 1;
    QTest::newRow("trade0") << uint(F_HAS_TRADE0) << 3;
    QTest::newRow("trade1") << uint(F_HAS_TRADE1) << 3;
    QTest::newRow("visitor") << uint(F_VISITOR) << 3;
    QTest::newRow("other flags") << uint(F_HAS_FORUM | F_USE_MD5_LOGIN) << 1;
}

void tst_LoginInterface::userType()
{
    QFETCH(uint, flags);
    QFETCH(int, userType);

    m_config->flags = flags;
    auto link = startLink();
    QVERIFY(m_server->waitForRequests(0, 1));
    QCOMPARE(m_server->requestObjects(0).first().value("para").toObject().value("userType").toInt(), userType);
}

void tst_LoginInterface::passwordChange()
{
    // The change is GBK whatever the login's encoding.
    m_config->setFlag(F_USE_UTF8_LOGIN, true);
    // The change must go out with this user number and not with the -1 of the login request.
    m_config->userId = 4711;
    m_server->setPasswordChangeResult(3);
    KelvoTest_SignalWaiter* results = nullptr;
    auto link = loggedInLink(&results);
    QVERIFY(link);
    KelvoTest_SignalWaiter changes(link.get(), &KelvoAnalyst_LoginInterface::signal_ModPwdMsg);

    // Called from the test's thread while the link's own thread serves the connection; the
    // server's result 3 comes back as a signal.
    link->changePassword(QStringLiteral("o\"ld\\"), QStringLiteral("新\"密码"));
    QVERIFY(changes.wait(1));
    QCOMPARE(changes.at(0).value(0).toInt(), 3);

    QVERIFY(m_server->waitForRequests(0, 2));
    QCOMPARE(m_server->requests(0).at(1),
             GbkCodec::fromUnicode("{\"cmd\":107,\"UID\":4711,\"SID\":888,\"para\":{\"oldPassword\":\"o\\\"ld\\\\\","
                                   "\"newPassword\":\"新\\\"密码\"}}"));
    const QJsonObject para = m_server->requestObjects(0).at(1).value("para").toObject();
    QCOMPARE(para.value("oldPassword").toString(), QString("o\"ld\\"));
    QCOMPARE(para.value("newPassword").toString(), QString("新\"密码"));
}

void tst_LoginInterface::secretsStayOutOfDebugOutput()
{
    const QString password = QStringLiteral("Hidden-Pass-51");
    const QString newPassword = QStringLiteral("Fresh-Pass-77");
    // Set up before the link exists, so that everything from the login to the end of the link is
    // captured.
    KelvoTest_DebugCapture debug;

    m_config->setFlag(F_DEBUG | F_HAS_FORUM, true);
    m_server->setLoginAnswer(Server::loginReply(0, 4711, LoginFixture::para()));
    auto link = startLink(QStringLiteral("trader"), password);
    QVERIFY(m_results->wait(1));
    link->changePassword(password, newPassword);
    m_server->push(0, Server::pushedMessage({{"cmd", 5}, {"fid", 1}, {"newsid", 2}}));
    m_server->push(0, Server::serverTime(1700000000));
    QVERIFY(passMarker(*link));
    // Both requests, the login and the password change, have to be sent before the output is
    // judged; the link is then ended so that its last lines are included too.
    QVERIFY(m_server->waitForRequests(0, 2));
    link.reset();

    const QString all = debug.lines().join('\n');
    // Proves that output was captured at all; on empty output the checks after it would pass
    // without meaning anything.
    QVERIFY(all.contains("cmd 102"));
    QVERIFY(!all.contains(password));
    QVERIFY(!all.contains(newPassword));
    // Ignoring case, this also rules out the field names oldPassword and newPassword, and with
    // them a request printed whole.
    QVERIFY(!all.contains("password", Qt::CaseInsensitive));
    QVERIFY(!all.contains("username"));
}

void tst_LoginInterface::updateFlagFromTheDescription()
{
    KelvoTest_HttpResponder responder;
    // The description asks for at least 1.2.4 while init() set the version to 1.2.3, so an update
    // is required. The 1.2.0 in the login reply lies below 1.2.3 and would not call for one, so
    // the flag must come from the description.
    responder.setResponse("/update.ini", KelvoTest_HttpResponder::ok("[update]\nminversion = 1.2.4\n"));
    m_config->updateUrl = responder.url("/update.ini");
    QJsonObject para = LoginFixture::para();
    para.insert("version", "1.2.0");
    m_server->setLoginAnswer(Server::loginReply(0, 4711, para));

    auto link = startLink();
    QVERIFY(m_results->wait(1));
    const Result result = resultAt(*m_results, 0);
    QCOMPARE(result->status, 0);
    QCOMPARE(result->updateRequired, true);
    QCOMPARE(responder.requests(), QStringList({"/update.ini"}));
}

void tst_LoginInterface::stopEndsTheUpdateFetch()
{
    KelvoTest_HttpResponder responder;
    KelvoTest_HttpResponder::Response slow = KelvoTest_HttpResponder::ok("minversion = 9.9.9\n");
    // Far longer than a stop should take, so a link that waits for the answer can be told from one
    // that breaks the fetch off.
    slow.delayMs = 8000;
    responder.setDefaultResponse(slow);
    m_config->updateUrl = responder.url("/update.ini");
    m_server->setLoginAnswer(Server::loginReply(0, 4711, LoginFixture::para()));

    auto link = startLink();
    KelvoTest_SignalWaiter finished(link.get(), &QThread::finished);
    // Once the request is at the responder, the link has read the login reply and is waiting for
    // the description.
    QVERIFY(QTest::qWaitFor([&] { return responder.requests().size() == 1; }, kKelvoTestPatienceMs));

    QElapsedTimer timer;
    timer.start();
    link->stop();
    // Waits up to 16 seconds, twice the delay, so that a link which sits out the answer still
    // finishes and fails on the elapsed time, which is then printed.
    QVERIFY(finished.wait(1, 2 * slow.delayMs));
    // Ended before the answer could have come.
    QVERIFY2(timer.elapsed() < slow.delayMs, qPrintable(QString::number(timer.elapsed())));
    // The reply was read whole: its result still goes out, once.
    QCOMPARE(m_results->count(), 1);
    const Result result = resultAt(*m_results, 0);
    // The description asks for 9.9.9 and would have set the flag; a fetch broken off leaves it
    // false and the rest of the login as it was read.
    QCOMPARE(result->updateRequired, false);
    QCOMPARE(result->UID, 4711);
}

QTEST_MAIN(tst_LoginInterface)
#include "tst_LoginInterface.moc"
