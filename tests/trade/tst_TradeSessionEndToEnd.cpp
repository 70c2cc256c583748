/*
 * Runs a whole trade session against a test server and follows it from login through loading,
 * ordering, reconnecting and heartbeats. The server numbers its connections from 0 and records the
 * requests of each, so a test drops connection n and then looks for the new login on n + 1. Work
 * goes on in the event loop, so a test first waits for a command, signal or log line and only then
 * compares what was recorded. Global data such as orderList and bankRoll is checked after the
 * signal that announces it. A message handler collects the Qt log output, which is searched for
 * secrets.
 */
#include "KelvoTest_WaitFor.h"
#include "TradeRequest.h"
#include "TradeSessionFixture.h"

#include "Md5.h"

#include <QMutex>
#include <QtTest>
#include <memory>

class tst_TradeSessionEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loginLoadsTheAccount();
    void orderPlacedAndAnswered();
    void droppedConnectionLogsInAgain();
    // After the password changed, every login the link sends again, on a
    // connection made after a cut, carries the new one.
    void changedPasswordLogsInAgain();
    // A login of a later connection refused: told once however often it is
    // refused, and the link shows not connected until one is accepted.
    void refusedReloginToldOnce();
    void heartbeatsAreNoRequests();

private:
    std::unique_ptr<TradeSessionFixture> m_f;
};

namespace {

// The logs are searched for this text, so it must be one that does not occur in them for another
// reason.
const QString kPassword = QStringLiteral("Secret-9密");

// Guards debugLines, because Qt calls the message handler on whichever thread logs.
QMutex debugMutex;
QStringList debugLines;

// Keeps messages of every type and prints none. It must not log anything itself while it holds the
// mutex, since QMutex is not recursive.
void recordDebug(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&debugMutex);
    debugLines.append(text);
}

} // namespace

void tst_TradeSessionEndToEnd::init()
{
    // Needs no lock, as recordDebug is not installed at this point. Handler and filter rule are
    // set before the fixture is built, so the output of its construction is collected too.
    debugLines.clear();
    qInstallMessageHandler(recordDebug);
    // Switches on the debug output of the kelvo categories; with it off, the search for secrets
    // would have less to look through.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
    m_f.reset(new TradeSessionFixture);
}

void tst_TradeSessionEndToEnd::cleanup()
{
    // The fixture goes first, so what it logs on its way out still reaches recordDebug.
    m_f.reset();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(nullptr);
}

void tst_TradeSessionEndToEnd::loginLoadsTheAccount()
{
    // Created before the login so that no early signal is missed.
    KelvoTest_SignalWaiter positions(m_f->session(), &QKelvoTrade::signal_positionListChange);
    QList<QList<int>> shownIds;
    connect(m_f->session(), &QKelvoTrade::signal_positionListChange, this, [&](QList<CPositionsDTO>& list) {
        // The ids are copied during the signal, because the list arrives by reference and may have
        // changed by the time of the comparison.
        QList<int> ids;
        for (const CPositionsDTO& position : list)
            ids.append(position.id);
        shownIds.append(ids);
    });

    const QList<QVariantList> answers = m_f->login("user1", kPassword);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0), (QVariantList{0, QStringLiteral("登录成功")}));

    // The server read the login with the password's digest, then the load.
    QVERIFY(m_f->server.waitForCommand(0, "load_userinfo"));
    const QList<KelvoTest_TradeServer::Request> requests = m_f->server.requests(0);
    QCOMPARE(m_f->server.commands(0), (QStringList{"login", "load_userinfo"}));
    QVERIFY2(requests.at(0).ok(), qPrintable(requests.at(0).error));
    QCOMPARE(requests.at(0).tag, QStringLiteral("login"));
    // The whole object is compared, so an additional field, such as the plain password, would fail
    // as well.
    QCOMPARE(requests.at(0).para, (QJsonObject{{"loginname", "user1"}, {"loginpwd", md5HexDashed(kPassword)}}));
    QVERIFY(requests.at(1).ok());
    QCOMPARE(requests.at(1).tag, QStringLiteral("data"));
    QCOMPARE(requests.at(1).para, (QJsonObject{{"info", 0}, {"user", TradeSessionFixture::kUid}}));

    QVERIFY(positions.wait(1));
    // One inner list means that the positions were announced exactly once, with both entries
    // already in place.
    QCOMPARE(shownIds, QList<QList<int>>{(QList<int>{1, 3})});
    QCOMPARE(orderList.size(), 1);
    QCOMPARE(orderList.at(0).id, 11);
    QCOMPARE(bankRoll.price, 10000.5);
    QCOMPARE(bankRoll.positionsfreezing, 3.5);

    // The session keeps the login's values.
    QKelvoTrade* session = m_f->session();
    QVERIFY(session->loggedIn);
    QCOMPARE(session->tradeUserId, int(TradeSessionFixture::kUid));
    QCOMPARE(session->userId, int(TradeSessionFixture::kUid));
    QCOMPARE(session->holderName, QStringLiteral("张三"));
    QCOMPARE(session->cardNumber, QStringLiteral("6222000011112222"));
    QCOMPARE(session->accountState, 0);
    QCOMPARE(session->orderDelay, 3);
    QCOMPARE(session->serverTimeText, QStringLiteral("2026-12-12 10:00:00"));
    QCOMPARE(session->userName(), QStringLiteral("user1"));
    QCOMPARE(merpMap.keys(), (QStringList{"AG01", "CU02"}));
    QCOMPARE(martMap.keys(), QList<qint32>{3});

    // Neither the password nor its digest reach the debug output or the log.
    const QString log = TradeSessionFixture::tradeLog();
    // Finding these lines first shows that the log is really written; otherwise the search for
    // secrets below would pass on an empty text.
    QVERIFY(log.contains(QStringLiteral("-->>登录成功<<---")));
    QVERIFY(log.contains(QStringLiteral("-->>发送加载用户信息<<---")));
    // Held until the function returns, so nothing below may log through Qt on this thread:
    // recordDebug would wait for the same mutex forever.
    QMutexLocker lock(&debugMutex);
    const QString debug = debugLines.join('\n');
    // The account holder's name must stay out of both outputs as well.
    for (const QString& secret : {kPassword, md5HexDashed(kPassword), QString("张三")}) {
        QVERIFY2(!log.contains(secret), qPrintable(secret));
        QVERIFY2(!debug.contains(secret), qPrintable(secret));
    }
}

void tst_TradeSessionEndToEnd::orderPlacedAndAnswered()
{
    QVERIFY(m_f->loginAndLoad());
    QKelvoTrade* session = m_f->session();
    QStringList order;
    QList<QVariantList> results;
    // Connected after the first load, so the funds signalled by that load are not in the list.
    connect(session, &QKelvoTrade::signal_bankRollChange, this, [&] { order.append("funds"); });

    m_f->server.setAnswer(
        "add_order",
        QJsonObject{
            {"user", TradeSessionFixture::kUid}, {"result", 1}, {"orderid", 501}, {"clidoid", "1234"}, {"info", "ok"}});
    // The number 1234 is sent twice, as the text clidoid and as the number posid. The last
    // argument appears in none of the fields, while address, user and username are filled in
    // without an argument.
    TradeRequest* sent = session->slot_addOrder("AG01", 1, 2.0, 101.5, 1, 1234, 90.0, 120.0, 2, 3, 4, 0.5, -1, 5, "公司");
    QVERIFY(sent);
    // Connected before the first wait, or the answer could arrive unobserved.
    connect(sent, &TradeRequest::answered, this, [&](int result) {
        order.append("result");
        results.append({result});
    });
    QVERIFY(m_f->server.waitForCommand(0, "add_order"));
    // Indexes 0 and 1 are the login and the load, so the order is the third request.
    const KelvoTest_TradeServer::Request request = m_f->server.requests(0).at(2);
    QVERIFY2(request.ok(), qPrintable(request.error));
    QCOMPARE(request.bc, QStringLiteral("add_order"));
    QCOMPARE(request.tag, QStringLiteral("data"));
    const QJsonObject para = request.para;
    QCOMPARE(para.size(), 18);
    QCOMPARE(para,
             (QJsonObject{{"Isbuy", 1},
                          {"address", 0},
                          {"clidoid", "1234"},
                          {"commodity", 5},
                          {"doadverse", 1},
                          {"errorPrice", 0.5},
                          {"loss", 90.0},
                          {"makertype", 3},
                          {"matchid", -1},
                          {"mmcode", "AG01"},
                          {"modetype", 2},
                          {"number", 2.0},
                          {"posid", 1234},
                          {"price", 101.5},
                          {"profit", 120.0},
                          {"udtype", 4},
                          {"user", TradeSessionFixture::kUid},
                          {"username", "user1"}}));

    // The answer: the funds, the request's result, and a second load.
    QVERIFY(m_f->server.waitForCommand(0, "load_userinfo", 2));
    // The reload's answer brings the funds once more.
    QVERIFY(QTest::qWaitFor([&] { return order.size() >= 3; }, kKelvoTestPatienceMs));
    // The funds are updated before the request reports its result, so a receiver of answered
    // already finds the new values.
    QCOMPARE(order, (QStringList{"funds", "result", "funds"}));
    QCOMPARE(results, (QList<QVariantList>{{1}}));
    QVERIFY(TradeSessionFixture::tradeLog().contains(QStringLiteral("-->>收到下单 add_order<<---")));
}

void tst_TradeSessionEndToEnd::droppedConnectionLogsInAgain()
{
    KelvoTradeSystem* root = m_f->root.get();
    // The waiters exist before the first login, so its answer is number 0 and the one after the
    // drop is number 1.
    KelvoTest_SignalWaiter states(root, &ITradeInf::signal_NetStateChanged);
    KelvoTest_SignalWaiter reconnects(root, &ITradeInf::signal_Reconnect);
    KelvoTest_SignalWaiter answers(root, &ITradeInf::signal_LoginResponse);
    QVERIFY(m_f->loginAndLoad());
    QVERIFY(states.wait(1));

    m_f->server.server().drop(0);
    QVERIFY(m_f->server.server().waitForConnections(2, kKelvoTestPatienceMs));
    QVERIFY(m_f->server.waitForCommand(1, "login"));
    // The repeated login carries the same name and digest, without the host being asked again.
    QCOMPARE(m_f->server.requests(1).at(0).para, m_f->server.requests(0).at(0).para);
    QVERIFY(answers.wait(2, kKelvoTestPatienceMs));
    QCOMPARE(answers.at(1), (QVariantList{0, QStringLiteral("登录成功")}));
    QVERIFY(m_f->server.waitForCommand(1, "load_userinfo"));
    QVERIFY(reconnects.count() >= 1);
    QVERIFY(states.count() >= 2);
    // State changes must be emitted on the root's own thread, whatever causes them.
    for (int i = 0; i < states.count(); ++i)
        QCOMPARE(states.threadOf(i), root->thread());
}

void tst_TradeSessionEndToEnd::changedPasswordLogsInAgain()
{
    const QList<QVariantList> answers = m_f->login("user1", kPassword);
    QCOMPARE(answers.size(), 1);
    QVERIFY(m_f->server.waitForCommand(0, "load_userinfo"));
    const QString changed = QStringLiteral("New-7新");
    m_f->session()->passwordChanged(changed);
    // The host remembers it too.
    QCOMPARE(m_f->responses.last(), (QPair<int, QVariantList>{RespPasswordChanged, {"user1", changed}}));

    QVERIFY(m_f->cutLink());
    QVERIFY(m_f->linkBack());
    // The last connection is taken rather than number 1, since the link may need more than one
    // attempt to come back.
    const int connection = m_f->server.server().connectionCount() - 1;
    QVERIFY(connection > 0);
    QCOMPARE(m_f->server.requests(connection).at(0).para,
             (QJsonObject{{"loginname", "user1"}, {"loginpwd", md5HexDashed(changed)}}));
    // A user_state push asks for the login again: the new one too.
    m_f->server.push(connection, "user_state", QJsonObject());
    QVERIFY(m_f->server.waitForCommand(connection, "login", 2));
    // Other requests, such as the load after a login, lie between the two logins, so these are
    // picked out by command.
    QList<QJsonObject> logins;
    for (const KelvoTest_TradeServer::Request& request : m_f->server.requests(connection)) {
        if (request.bc == QLatin1String("login"))
            logins.append(request.para);
    }
    QCOMPARE(logins.size(), 2);
    QCOMPARE(logins.at(1), logins.at(0));
    const QString log = TradeSessionFixture::tradeLog();
    QVERIFY(!log.contains(md5HexDashed(changed)));
}

void tst_TradeSessionEndToEnd::refusedReloginToldOnce()
{
    KelvoTradeSystem* root = m_f->root.get();
    QList<int> states;
    connect(root, &ITradeInf::signal_NetStateChanged, this, [&states](int state) { states.append(state); });
    QVERIFY(m_f->loginAndLoad());
    QVERIFY(kelvoTestWaitFor([&] { return states.contains(1); }, kKelvoTestPatienceMs));
    // The password was changed elsewhere: the next two connections are
    // refused.
    const QString told = QStringLiteral("交易连接重新登录失败:密码错误\n交易已中断,请重新登录后再交易.");
    // Both rounds are refused and both are logged, so the log count goes from 1 to 2, while the
    // messages stay at the single one from the first round.
    for (int connection : {1, 2}) {
        // The refusal is set for a connection that does not exist yet; it must be in place before
        // the drop makes the link open it.
        m_f->server.setAnswer(connection, "login", KelvoTest_TradeServer::loginRefused(QStringLiteral("密码错误")));
        m_f->server.server().drop(connection - 1);
        QVERIFY(m_f->server.server().waitForConnections(connection + 1, kKelvoTestPatienceMs));
        QVERIFY(m_f->server.waitForCommand(connection, "login"));
        QVERIFY(kelvoTestWaitFor(
            [&] { return TradeSessionFixture::tradeLog().count(QStringLiteral("-->>登录失败<<---")) == connection; },
            kKelvoTestPatienceMs));
        QCOMPARE(m_f->messages(), QStringList{told});
        QCOMPARE(states.last(), 0);
        // However the link's connection stands, it is shown not connected.
        states.clear();
    }
    // The link itself is up although the login was refused, so the state shown to the host follows
    // the login and not the connection.
    QVERIFY(m_f->session()->link()->isConnected());
    QVERIFY(!states.contains(1));

    // Accepted again: connected, and a later refusal is told again.
    m_f->server.server().drop(2);
    // No refusal was set for connection 3, and the load is sent only after an accepted login. That
    // acceptance is what allows the next refusal to be told.
    QVERIFY(m_f->server.waitForCommand(3, "load_userinfo"));
    QVERIFY(kelvoTestWaitFor([&] { return !states.isEmpty() && states.last() == 1; }, kKelvoTestPatienceMs));
    m_f->server.setAnswer(4, "login", KelvoTest_TradeServer::loginRefused(QStringLiteral("密码错误")));
    m_f->server.server().drop(3);
    QVERIFY(kelvoTestWaitFor([&] { return m_f->messages().size() == 2; }, kKelvoTestPatienceMs));
    QCOMPARE(m_f->messages(), (QStringList{told, told}));
}

void tst_TradeSessionEndToEnd::heartbeatsAreNoRequests()
{
    QVERIFY(m_f->loginAndLoad());
    const int before = m_f->server.server().received(0).size();
    m_f->session()->link()->setHeartSecs(1);
    // A heartbeat is the four characters of two empty lines, so four more than before means that
    // at least one has arrived.
    QVERIFY(m_f->server.server().waitForReceived(0, before + 4, kKelvoTestPatienceMs));
    // A real request after the heartbeats shows that the server still finds where it begins; the
    // command list must then hold just one more load.
    m_f->session()->slot_loadUserInfo();
    QVERIFY(m_f->server.waitForCommand(0, "load_userinfo", 2));
    QVERIFY(m_f->server.server().received(0).mid(before).startsWith("\r\n\r\n"));
    QCOMPARE(m_f->server.commands(0), (QStringList{"login", "load_userinfo", "load_userinfo"}));
    for (const KelvoTest_TradeServer::Request& request : m_f->server.requests(0))
        QVERIFY2(request.ok(), qPrintable(request.error));
}

// This macro defines main, so each of the two test sources has to be built as a program of its
// own.
QTEST_MAIN(tst_TradeSessionEndToEnd)
#include "tst_TradeSessionEndToEnd.moc"
