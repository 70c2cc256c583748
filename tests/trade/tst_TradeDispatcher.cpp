#include "KelvoTest_WaitFor.h"
#include "PressWithShortBound.h"
#include "QPeltClient_BankrollWindow.h"
#include "ReconnectCountdowns.h"
#include "TradeAnswerText.h"
#include "TradeAnswerWait.h"
#include "TradeRequest.h"
#include "TradeSessionFixture.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

class tst_TradeDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void deleteOrderResults_data();
    void deleteOrderResults();
    void fallingHeldTotal_data();
    void fallingHeldTotal();
    void secondAcceptedLoginRunsEachWebSlotOnce();
    void outOffUser_data();
    void outOffUser();
    void userStateSendsTheLoginAgain();
    void refusedLogin_data();
    void refusedLogin();
    void queuedRepliesOfAnOldLinkAreIgnored_data();
    void queuedRepliesOfAnOldLinkAreIgnored();
    // The link's thread reads an answer, then its connection ends and the
    // next stands, before this thread serves any of it: the answer still
    // reaches its request, which is not told lost.
    void answerQueuedBeforeAReconnectionAnswers_data();
    void answerQueuedBeforeAReconnectionAnswers();
    void updateUserReplacesTheAccount();
    // An account too large ends its connection: the user is told that
    // once, which says all of the account loads waiting there, the user's
    // own included; any other request waiting there is told as at a link
    // drop.
    void anAccountTooLargeIsToldOnce_data();
    void anAccountTooLargeIsToldOnce();
    void answersOfPositionsAndDeliveries();
    // Cancel and stop-loss answers naming ids of every 32-bit width reach
    // their requests through the session's own reader; the ids are named
    // as they were sent.
    void answersNamingWideIds_data();
    void answersNamingWideIds();
    // The account asked for at the login gets no answer by its deadline:
    // the connection is renewed and its login asks again; the user is told
    // once until an account is read, and the funds show no figures until
    // then. A load the user asked for is told each time.
    void accountLoadUnanswered();
    // The user's refresh ends unanswered behind the login's own load, whose
    // silence was told before: the user is told of the refresh, once.
    void refreshEndedWithItsConnection_data();
    void refreshEndedWithItsConnection();
    // A request sent the moment another's deadline passed does not go out
    // on the connection the session is ending for it.
    void nothingSentOnAConnectionBeingRenewed_data();
    void nothingSentOnAConnectionBeingRenewed();
    // Requests ended together are told in one box, which goes over their
    // window only when they share one: a line goes without its request's
    // name only when it stands alone over the window that waits for it.
    void linesOfRequestsEndedTogether_data();
    void linesOfRequestsEndedTogether();
    void senders_data();
    void senders();
    void listingReplies_data();
    void listingReplies();
    void orderCounters();
    void orderDelayOfTheLogin_data();
    void orderDelayOfTheLogin();

private:
    static std::unique_ptr<TradeSessionFixture> loggedIn(const QString& companyName = QStringLiteral("wd"))
    {
        KelvoTest_TradeConfig::Options options;
        options.companyName = companyName;
        auto f = std::make_unique<TradeSessionFixture>(options);
        if (!f->loginAndLoad())
            return nullptr;
        // The web replies of the login are in before the test goes on.
        if (!QTest::qWaitFor([] { return cpUserName == QLatin1String("Name1"); }, kKelvoTestPatienceMs)
            || !QTest::qWaitFor([&] { return f->session()->dayOrderCounts.value("AG01") == 3; }, kKelvoTestPatienceMs))
            return nullptr;
        return f;
    }
};

void tst_TradeDispatcher::deleteOrderResults_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("orderid");
    // The order whose cancel was sent.
    QTest::addColumn<int>("sentFor");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("count");

    QTest::newRow("1 cancelled: shown and counted") << 1 << 11 << 11 << "撤单成功" << 2;
    QTest::newRow("1 with orderid 0: nothing") << 1 << 0 << 11 << "" << 3;
    QTest::newRow("1 for an order not listed: shown") << 1 << 99 << 99 << "撤单成功" << 3;
    QTest::newRow("12") << 12 << 11 << 11 << "未找到对应用户" << 3;
    QTest::newRow("13") << 13 << 11 << 11 << "用户订单已经成交或者已经撤销" << 3;
    QTest::newRow("15") << 15 << 11 << 11 << "订单正在交易中" << 3;
    QTest::newRow("14: nothing") << 14 << 11 << 11 << "" << 3;
    // It would speak for the cancel of order 12, which may still be answered:
    // the account's answer that follows says nothing of it.
    QTest::newRow("1 of a cancel not asked for: not counted; the cancel asked for still awaited")
        << 1 << 11 << 12 << "" << 3;
}

void tst_TradeDispatcher::deleteOrderResults()
{
    QFETCH(int, result);
    QFETCH(int, orderid);
    QFETCH(int, sentFor);
    QFETCH(QString, shown);
    QFETCH(int, count);

    const auto f = loggedIn();
    QVERIFY(f);
    QCOMPARE(orderList.size(), 1);
    QCOMPARE(f->server.count(0, "load_userinfo"), 1);

    KelvoTest_SignalWaiter funds(f->session(), &QKelvoTrade::signal_bankRollChange);
    f->session()->slot_deleteOrder(uint(sentFor));
    QVERIFY(f->server.waitForCommand(0, "del_order"));
    const KelvoTest_TradeServer::Request request = f->server.requests(0).last();
    QVERIFY2(request.ok(), qPrintable(request.error));
    QCOMPARE(request.para, (QJsonObject{{"orderid", sentFor}, {"user", TradeSessionFixture::kUid}}));

    f->server.push(0, "del_order",
                   QJsonObject{{"user", TradeSessionFixture::kUid}, {"result", result}, {"orderid", orderid}});
    // Every answer reloads the account, and the funds are signalled first.
    QVERIFY(f->server.waitForCommand(0, "load_userinfo", 2));
    QVERIFY(funds.wait(2));
    QCOMPARE(f->messages(), shown.isEmpty() ? QStringList() : QStringList{shown});
    QCOMPARE(f->session()->dayOrderCounts.value("AG01"), count);
}

void tst_TradeDispatcher::fallingHeldTotal_data()
{
    QTest::addColumn<QString>("companyName");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("wd reports it once") << "wd" << QStringList{"保价已成功！"};
    QTest::newRow("vq does not") << "vq" << QStringList{};
}

void tst_TradeDispatcher::fallingHeldTotal()
{
    QFETCH(QString, companyName);
    QFETCH(QStringList, shown);

    const auto f = loggedIn(companyName);
    QVERIFY(f);
    // The first load rises from 0 to 5.
    QCOMPARE(heldTotal, qint64(5));
    QVERIFY(f->messages().isEmpty());

    f->server.setAnswer("load_userinfo", TradeSessionFixture::userInfo(1));
    for (int load = 2; load <= 3; ++load) {
        KelvoTest_SignalWaiter funds(f->session(), &QKelvoTrade::signal_bankRollChange);
        f->session()->slot_loadUserInfo();
        QVERIFY(funds.wait(1));
        QCOMPARE(heldTotal, qint64(3));
    }
    QCOMPARE(f->messages(), shown);
}

void tst_TradeDispatcher::secondAcceptedLoginRunsEachWebSlotOnce()
{
    const auto f = loggedIn();
    QVERIFY(f);
    f->web.setResponse(TradeSessionFixture::userNameTarget("user1"), KelvoTest_HttpResponder::ok("Name2"));
    f->web.setResponse(TradeSessionFixture::orderCountTarget("user1"),
                       KelvoTest_HttpResponder::ok(R"({"MList":[{"MPCode":"CU02","DCount":9,"CCount":1}]})"));
    merpMap.clear();

    // As after a reconnection: the server accepts the login once more.
    KelvoTest_SignalWaiter answers(f->root.get(), &ITradeInf::signal_LoginResponse);
    f->server.push(0, "login", TradeSessionFixture::accepted("李四,6222,1,2"));
    QVERIFY(answers.wait(1));
    QCOMPARE(answers.at(0), (QVariantList{0, QStringLiteral("登录成功")}));
    QVERIFY(QTest::qWaitFor([&] { return f->session()->dayOrderCounts.contains("CU02"); }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([] { return cpUserName == QLatin1String("Name2"); }, kKelvoTestPatienceMs));
    // A slot run twice for one reply would read it empty the second time.
    QVERIFY(answers.stays(1, 300));
    QCOMPARE(cpUserName, QStringLiteral("Name2"));
    QCOMPARE(f->session()->dayOrderCounts.keys(), QStringList{"CU02"});
    QCOMPARE(f->session()->dayOrderCounts.value("CU02"), 8);
    QCOMPARE(f->web.requests().count(TradeSessionFixture::userNameTarget("user1")), 2);
    QCOMPARE(f->web.requests().count(TradeSessionFixture::orderCountTarget("user1")), 2);
    QCOMPARE(merpMap.keys(), (QStringList{"AG01", "CU02"}));
    QCOMPARE(f->session()->holderName, QStringLiteral("李四"));
    QCOMPARE(f->session()->accountState, 1);
    QCOMPARE(f->session()->orderDelay, 2);
}

void tst_TradeDispatcher::outOffUser_data()
{
    QTest::addColumn<bool>("debug");
    QTest::newRow("under F_DEBUG nothing happens") << true;
    QTest::newRow("else the link goes and the program quits") << false;
}

void tst_TradeDispatcher::outOffUser()
{
    QFETCH(bool, debug);

    const auto f = loggedIn();
    QVERIFY(f);
    f->config.config().setFlag(F_DEBUG, debug);
    f->server.push(0, "outoff_user", QJsonObject());
    if (debug) {
        QVERIFY(!QTest::qWaitFor([&] { return !f->session()->link() || f->quits; }, 500));
        QVERIFY(f->messages().isEmpty());
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return f->quits > 0; }, kKelvoTestPatienceMs));
    QCOMPARE(f->quits, 1);
    QVERIFY(!f->session()->link());
    QCOMPARE(f->messages(), QStringList{"服务器主动断开连接,请查看是否用户在别的地方登录."});
    QVERIFY(f->server.server().waitForClosed(0));
}

void tst_TradeDispatcher::userStateSendsTheLoginAgain()
{
    const auto f = loggedIn();
    QVERIFY(f);
    f->server.push(0, "user_state", QJsonObject());
    QVERIFY(f->server.waitForCommand(0, "login", 2));
    // Other requests may follow either login.
    QList<KelvoTest_TradeServer::Request> logins;
    for (const KelvoTest_TradeServer::Request& request : f->server.requests(0)) {
        if (request.tag == QLatin1String("login"))
            logins << request;
    }
    QCOMPARE(logins.size(), 2);
    const KelvoTest_TradeServer::Request first = logins.first();
    const KelvoTest_TradeServer::Request again = logins.last();
    QVERIFY(again.ok());
    QCOMPARE(again.para, first.para);
    QCOMPARE(again.para.value("loginname").toString(), QStringLiteral("user1"));
}

void tst_TradeDispatcher::refusedLogin_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("quits");
    QTest::newRow("a refusal answers its reason") << "密码错误" << 0;
    QTest::newRow("禁止登录用户 also quits") << "禁止登录用户" << 1;
}

void tst_TradeDispatcher::refusedLogin()
{
    QFETCH(QString, reason);
    QFETCH(int, quits);

    TradeSessionFixture f;
    f.server.setAnswer("login", KelvoTest_TradeServer::loginRefused(reason));
    const QList<QVariantList> answers = f.login();
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0), (QVariantList{1, reason}));
    QCOMPARE(f.quits, quits);
    QVERIFY(!f.session()->loggedIn);
    QVERIFY(merpMap.isEmpty());
    QCOMPARE(f.server.count(0, "load_userinfo"), 0);
}

using Sender = std::function<bool(QKelvoTrade*)>;
Q_DECLARE_METATYPE(Sender)
// A sender of a request that awaits its answer.
using RequestSender = std::function<TradeRequest*(QKelvoTrade*)>;
Q_DECLARE_METATYPE(RequestSender)

void tst_TradeDispatcher::answerQueuedBeforeAReconnectionAnswers_data()
{
    QTest::addColumn<RequestSender>("send");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("new order") << RequestSender([](QKelvoTrade* s) {
        return s->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 0, 0, 0, 0, -1, 5, QStringLiteral("白银"));
    }) << "add_order" << QJsonObject{{"result", 1}, {"clidoid", "0"}, {"orderid", 501}};
    QTest::newRow("close") << RequestSender([](QKelvoTrade* s) {
        return s->slot_addOrder("AG01", 0, 3, 100.5, 1, 1, 0, 0, 0, 0, 0, 0, -1, 5, QStringLiteral("白银"));
    }) << "add_order" << QJsonObject{{"result", 1}, {"clidoid", "1"}};
    QTest::newRow("cancel") << RequestSender([](QKelvoTrade* s) { return s->slot_deleteOrder(11); }) << "del_order"
                            << QJsonObject{{"result", 1}, {"orderid", 11}};
    QTest::newRow("stop-loss change") << RequestSender([](QKelvoTrade* s) { return s->slot_changePositionPrice(1, 90, 0); })
                                      << "update_position" << QJsonObject{{"result", 0}, {"clidoid", "1"}};
    QTest::newRow("delivery") << RequestSender([](QKelvoTrade* s) { return s->slot_deliver("AG01", 1, 3, 1); })
                              << "delivery" << QJsonObject{{"result", 0}, {"clidoid", "111111"}};
    QTest::newRow("account load") << RequestSender([](QKelvoTrade* s) { return s->slot_loadUserInfo(); })
                                  << "load_userinfo" << TradeSessionFixture::userInfo();
}

void tst_TradeDispatcher::answerQueuedBeforeAReconnectionAnswers()
{
    QFETCH(RequestSender, send);
    QFETCH(QString, bc);
    QFETCH(QJsonObject, answer);

    // Records what the link's thread emits: it outlives the link, which the
    // fixture stops and joins as it goes, so no emission runs into it as
    // it is destroyed.
    std::optional<KelvoTest_SignalWaiter> read;
    const auto f = loggedIn();
    QVERIFY(f);
    QPeltClient_TradeInterface* link = f->session()->link();
    f->server.setAnswer(bc, answer);
    // Waits on the link's and the server's threads alone: this thread
    // serves no event meanwhile.
    const auto waitUnserved = [](const std::function<bool()>& done) {
        QDeadlineTimer deadline(kKelvoTestPatienceMs);
        while (!done() && !deadline.hasExpired())
            QThread::msleep(2);
        return done();
    };
    const auto nextConnection = [&](int serverConnection) {
        const quint64 before = link->standingConnection();
        f->server.server().drop(serverConnection);
        return waitUnserved([&] { return link->standingConnection() > before; });
    };
    read.emplace(link, &QPeltClient_TradeInterface::signal_ConnectionMessage);
    const auto answerRead = [&](quint64 connection) {
        for (int i = 0; i < read->count(); ++i) {
            const QVariantList message = read->at(i);
            if (message.value(0).value<quint64>() == connection
                && message.value(1).value<TradeReply>().envelope.Bc == bc)
                return true;
        }
        return false;
    };

    // A new connection stands; its state is not served yet when the
    // request goes out on it and its answer is read.
    QVERIFY(nextConnection(0));
    const quint64 connection = link->standingConnection();
    const QPointer<TradeRequest> request = send(f->session());
    QVERIFY(request);
    QVERIFY(waitUnserved([&] { return answerRead(connection); }));
    // That connection ends and the next stands, still unserved.
    QVERIFY(waitUnserved([&] { return f->server.server().connectionCount() == 2; }));
    QVERIFY(nextConnection(1));

    QVERIFY(request);
    QSignalSpy answered(request, &TradeRequest::answered);
    QSignalSpy lost(request, &TradeRequest::lost);
    f->responses.clear();
    QVERIFY(f->server.waitForCommand(2, "load_userinfo"));
    QVERIFY(QTest::qWaitFor([&] { return !request; }, kKelvoTestPatienceMs));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(answered.count(), 1);
    for (const QString& text : f->messages())
        QVERIFY2(!text.contains(QStringLiteral("断开重连")), qPrintable(text));
}

void tst_TradeDispatcher::queuedRepliesOfAnOldLinkAreIgnored_data()
{
    QTest::addColumn<QString>("bc");
    QTest::addColumn<bool>("replaced"); // else dropped
    QTest::newRow("a login accepted on a dropped link") << "login" << false;
    QTest::newRow("a login accepted on a replaced link") << "login" << true;
    QTest::newRow("outoff_user of a dropped link") << "outoff_user" << false;
    QTest::newRow("outoff_user of a replaced link") << "outoff_user" << true;
}

void tst_TradeDispatcher::queuedRepliesOfAnOldLinkAreIgnored()
{
    QFETCH(QString, bc);
    QFETCH(bool, replaced);

    const auto f = loggedIn();
    QVERIFY(f);
    KelvoTest_SignalWaiter answers(f->root.get(), &ITradeInf::signal_LoginResponse);
    KelvoTest_SignalWaiter read(f->session()->link(), &QPeltClient_TradeInterface::signal_DataReceived);
    const QJsonObject para = bc == QLatin1String("login") ? TradeSessionFixture::accepted() : QJsonObject();
    f->server.push(0, bc, para);
    // The link's thread reads the message and queues it while this thread
    // serves no events; the link goes before the queue is served.
    QDeadlineTimer deadline(kKelvoTestPatienceMs);
    while (read.count() < 1 && !deadline.hasExpired())
        QThread::msleep(5);
    QCOMPARE(read.count(), 1);
    if (replaced) {
        f->server.setAnswer("login", KelvoTest_TradeServer::loginRefused("其他"));
        f->root->sendCommand(CmdLogin, QVariantList{"user1", "p1"});
    } else {
        f->root->sendCommand(CmdCancelLogin, QVariant());
    }
    QCoreApplication::processEvents();
    if (replaced) {
        // Only the new link's own answer counts.
        QVERIFY(answers.wait(1));
        QCOMPARE(answers.at(0), (QVariantList{1, QStringLiteral("其他")}));
    }
    QVERIFY(answers.stays(replaced ? 1 : 0, 300));
    QCOMPARE(f->quits, 0);
    QVERIFY(f->messages().isEmpty());
    QCOMPARE(bool(f->session()->link()), replaced);
}

void tst_TradeDispatcher::updateUserReplacesTheAccount()
{
    const auto f = loggedIn();
    QVERIFY(f);
    QStringList order;
    connect(f->session(), &QKelvoTrade::signal_bankRollChange, this, [&] { order.append("funds"); });
    connect(f->session(), &QKelvoTrade::signal_orderListChange, this, [&] { order.append("orders"); });
    connect(f->session(), &QKelvoTrade::signal_positionListChange, this, [&] { order.append("positions"); });

    QJsonObject update = TradeSessionFixture::userInfo(7);
    update.insert("price", 42.0);
    update.insert("orderlist",
                  QJsonArray{QJsonObject{{"id", 21}, {"oddnumber", 0}}, QJsonObject{{"id", 22}, {"oddnumber", 1}}});
    f->server.push(0, "update_user", update);
    QVERIFY(f->server.waitForCommand(0, "load_userinfo", 2));
    QVERIFY(QTest::qWaitFor([&] { return order.size() >= 6; }, kKelvoTestPatienceMs));
    QCOMPARE(order.mid(0, 3), (QStringList{"funds", "orders", "positions"}));
    // The reload that follows lists funds, orders and positions the other way.
    QCOMPARE(order.mid(3, 3), (QStringList{"positions", "orders", "funds"}));
}

void tst_TradeDispatcher::anAccountTooLargeIsToldOnce_data()
{
    QTest::addColumn<bool>("orderWaits");
    QTest::newRow("the user's refresh") << false;
    QTest::newRow("the user's refresh, an order waiting beside it") << true;
}

void tst_TradeDispatcher::anAccountTooLargeIsToldOnce()
{
    QFETCH(bool, orderWaits);
    const auto f = loggedIn();
    QVERIFY(f);
    KelvoTest_SignalWaiter countdown(f->session(), &QKelvoTrade::signal_ReconnectTimer);
    // From now on every account the server sends is past the link's limit.
    f->server.setAnswer("load_userinfo",
                        QJsonObject{{"pad", QString(QPeltClient_TradeInterface::receiveLimit(), QLatin1Char('x'))}});
    f->responses.clear();
    QStringList expected{
        QStringLiteral("交易服务器发来的账户信息超过4MB,无法读取.交易连接将逐次延长间隔重新连接,请联系交易中心.")};
    QPointer<TradeRequest> order;
    if (orderWaits) {
        order = f->session()->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 1, 0, 0, 0, -1, 5, QStringLiteral("白银"));
        QVERIFY(order);
        expected << order->name() + QStringLiteral("：") + tradeConnectionRenewedText(TradeAction::Order);
    }
    f->session()->slot_refreshAccount();
    QVERIFY(f->server.waitForCommand(3, "load_userinfo"));

    QCOMPARE(f->messages(), expected);
    QVERIFY(!order);
    QCOMPARE(TradeSessionFixture::tradeLog().count(expected.first()), 1);
    // Each connection waits twice as long as the one before.
    const QList<int> lengths = reconnectCountdownLengths(countdown);
    QCOMPARE(lengths.mid(0, 3), (QList<int>{1, 2, 4}));
}

void tst_TradeDispatcher::answersOfPositionsAndDeliveries()
{
    const auto f = loggedIn();
    QVERIFY(f);
    f->server.clearAnswer("update_position");
    f->server.clearAnswer("delivery");
    TradeRequest* change = f->session()->slot_changePositionPrice(1, 90, 0);
    TradeRequest* delivery = f->session()->slot_deliver("AG01", 1, 3, 1);
    QVERIFY(change && delivery);
    KelvoTest_SignalWaiter changes(change, &TradeRequest::answered);
    KelvoTest_SignalWaiter deliveries(delivery, &TradeRequest::answered);
    QVERIFY(f->server.waitForCommand(0, "delivery"));
    const int loads = f->server.count(0, "load_userinfo");
    f->server.push(0, "update_position", QJsonObject{{"result", 0}});
    f->server.push(0, "delivery", QJsonObject{{"info", "x"}});
    f->server.push(0, "xt", QJsonObject{{"result", 0}});
    QVERIFY(changes.wait(1));
    QVERIFY(deliveries.wait(1));
    QCOMPARE(changes.at(0).value(0).toInt(), 0);
    // Without a result only the server's word could be success.
    QCOMPARE(deliveries.at(0).value(0).toInt(), -1);
    QVERIFY(f->server.waitForCommand(0, "load_userinfo", loads + 2));
}

void tst_TradeDispatcher::answersNamingWideIds_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<bool>("cancel");
    // The id as the centre writes it back, and whether that names the
    // request.
    QTest::addColumn<QJsonValue>("named");
    QTest::addColumn<bool>("answers");
    for (const quint32 id : {2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
        QTest::addRow("cancel of order %u", id) << id << true << QJsonValue(double(id)) << true;
        QTest::addRow("stop-loss of position %u", id) << id << false << QJsonValue(double(id)) << true;
        QTest::addRow("cancel of order %u named as text", id) << id << true << QJsonValue(QString::number(id)) << true;
        QTest::addRow("cancel of order %u named signed", id) << id << true << QJsonValue(double(qint32(id))) << true;
        QTest::addRow("stop-loss of position %u named signed", id)
            << id << false << QJsonValue(double(qint32(id))) << true;
        // The same low 32 bits of a wider number name another id.
        QTest::addRow("cancel of order %u named past 2^32", id)
            << id << true << QJsonValue(double(id) + 4294967296.0) << false;
        QTest::addRow("stop-loss of position %u named past 2^32", id)
            << id << false << QJsonValue(double(id) + 4294967296.0) << false;
    }
}

void tst_TradeDispatcher::answersNamingWideIds()
{
    QFETCH(quint32, id);
    QFETCH(bool, cancel);
    QFETCH(QJsonValue, named);
    QFETCH(bool, answers);
    const auto f = loggedIn();
    QVERIFY(f);
    // Listed as the readers read the centre's id: its 32 bits, signed.
    const qint32 listed = qint32(id);
    orderList.first().id = listed;
    CPositionsDTO held = positionList.first();
    held.id = listed;
    positionList = {held};
    const QPointer<TradeRequest> request
        = cancel ? f->session()->slot_deleteOrder(id) : f->session()->slot_changePositionPrice(listed, 90, 0);
    QVERIFY(request);
    // Named as the centre numbers them, unsigned.
    const QString name
        = cancel ? QStringLiteral("撤单 订单%1 白银 ").arg(id) : QStringLiteral("修改止损 持仓单%1 白银 ").arg(id);
    QVERIFY2(request->name().startsWith(name), qPrintable(request->name()));
    QSignalSpy answered(request, &TradeRequest::answered);
    const QString bc = cancel ? QStringLiteral("del_order") : QStringLiteral("update_position");
    QVERIFY(f->server.waitForCommand(0, bc));
    const QJsonObject sent = f->server.requests(0).last().para;
    QCOMPARE(sent.value(cancel ? "orderid" : "posid").toDouble(), cancel ? double(id) : double(listed));

    const int loads = f->server.count(0, "load_userinfo");
    if (cancel)
        f->server.push(0, bc, QJsonObject{{"user", TradeSessionFixture::kUid}, {"result", 13}, {"orderid", named}});
    else
        f->server.push(0, bc, QJsonObject{{"result", 0}, {"clidoid", named}});
    QVERIFY(f->server.waitForCommand(0, "load_userinfo", loads + 1));
    QCOMPARE(answered.count(), answers ? 1 : 0);
    QCOMPARE(request.isNull() || request->state() == TradeRequest::State::Answered, answers);
    QCOMPARE(f->messages(),
             cancel && answers ? QStringList{QStringLiteral("用户订单已经成交或者已经撤销")} : QStringList());
}

void tst_TradeDispatcher::accountLoadUnanswered()
{
    TradeSessionFixture f;
    f.server.clearAnswer("load_userinfo");
    QPeltClient_BankrollWindow funds;
    auto* table = funds.findChild<QTableWidget*>();
    QVERIFY(table);
    const auto figures = [table] {
        QStringList cells;
        for (const QPoint& cell : {QPoint(0, 0), QPoint(0, 1), QPoint(1, 0), QPoint(1, 1), QPoint(1, 2)})
            cells << (table->item(cell.x(), cell.y()) ? table->item(cell.x(), cell.y())->text() : QString());
        return cells;
    };
    const QStringList unknown{"余额:--", "可取:--", "总冻结:--", "委托冻结:--", "订单冻结:--"};
    // Each request is given a short time here; the whole 20 s is kept in
    // tst_TradeActionsUnanswered.
    f.session()->setAnswerBoundMs(200);
    const QList<QVariantList> answers = f.login();
    QCOMPARE(answers.size(), 1);
    QVERIFY(f.server.waitForCommand(0, "load_userinfo"));
    QCOMPARE(figures(), unknown);
    QVERIFY(f.session()->requestClock()->isActive());
    QCOMPARE(f.session()->requestClock()->timerType(), Qt::PreciseTimer);

    // Unanswered: the connection is renewed, and its login asks again;
    // told once, however often the renewed ones go unanswered too.
    const QString told
        = QStringLiteral("没有收到服务器回应,账户信息没有读到,持仓、委托和资金都未显示.请检查交易连接后点击刷新.");
    QVERIFY(f.server.waitForCommand(2, "load_userinfo"));
    QCOMPARE(f.server.count(0, "load_userinfo"), 1);
    QCOMPARE(f.server.count(1, "load_userinfo"), 1);
    QCOMPARE(f.messages(), QStringList{told});
    QCOMPARE(figures(), unknown);

    // The account comes at last: its figures.
    f.server.setAnswer("load_userinfo", TradeSessionFixture::userInfo());
    QVERIFY(kelvoTestWaitFor([&] { return figures().at(0) == QStringLiteral("余额:10000.50"); },
                             kKelvoTestPatienceMs));
    QCOMPARE(f.messages(), QStringList{told});

    // The user's own refresh goes unanswered: told, naming nothing else.
    f.server.clearAnswer("load_userinfo");
    const int connections = f.server.server().connectionCount();
    f.session()->slot_refreshAccount();
    QVERIFY(kelvoTestWaitFor([&] { return f.messages().size() >= 2; }, kKelvoTestPatienceMs));
    QCOMPARE(f.messages().mid(0, 2), (QStringList{told, told}));
    QVERIFY(f.server.waitForCommand(connections, "load_userinfo"));
}

void tst_TradeDispatcher::refreshEndedWithItsConnection_data()
{
    // The refresh goes on the first connection, beside the login's load
    // whose silence is not told yet, or on the next, once it was.
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("dropped");
    // The program's loads sent after it.
    QTest::addColumn<int>("loadsAfter");
    QTest::newRow("renewed at the login's load's deadline") << false << false << 0;
    QTest::newRow("the link drops while it waits") << false << true << 0;
    QTest::newRow("beside the first load, renewed at its deadline") << true << false << 0;
    QTest::newRow("beside the first load, the link drops") << true << true << 0;
    // It goes as the oldest of more loads than are kept.
    QTest::newRow("more loads than kept after it, renewed at a deadline")
        << false << false << TradeAwaitedRequests::maxAccountLoads();
    QTest::newRow("more loads than kept after it, the link drops")
        << false << true << TradeAwaitedRequests::maxAccountLoads();
}

void tst_TradeDispatcher::refreshEndedWithItsConnection()
{
    QFETCH(bool, first);
    QFETCH(bool, dropped);
    QFETCH(int, loadsAfter);
    TradeSessionFixture f;
    f.server.clearAnswer("load_userinfo");
    f.session()->setAnswerBoundMs(1000);
    QCOMPARE(f.login().size(), 1);
    const QString told
        = QStringLiteral("没有收到服务器回应,账户信息没有读到,持仓、委托和资金都未显示.请检查交易连接后点击刷新.");
    QStringList expected{told};
    const int connection = first ? 0 : 1;
    if (!first) {
        // The first login's load is told; the next connection's login asks
        // again, and the user presses 刷新 as the message says.
        QVERIFY(f.server.waitForCommand(1, "load_userinfo"));
        QCOMPARE(f.messages(), QStringList{told});
        expected.append(told);
    }
    // The refresh's deadline comes well after the login's load's.
    QVERIFY(f.server.waitForCommand(connection, "load_userinfo"));
    f.session()->setAnswerBoundMs(TradeAnswerWait::defaultBoundMs());
    f.session()->slot_refreshAccount();
    f.session()->setAnswerBoundMs(1000);
    for (int load = 0; load < loadsAfter; ++load)
        QVERIFY(f.session()->slot_loadUserInfo());
    QVERIFY(f.server.waitForCommand(connection, "load_userinfo", 2 + loadsAfter));
    if (dropped)
        f.server.server().drop(connection);
    // Its connection ends with it, unanswered: told once, in one line with
    // the login's load's silence, however often the connections after it go
    // unanswered too.
    QVERIFY(f.server.waitForCommand(connection + 2, "load_userinfo"));
    // Dropped beside the first load, which was not due: the next
    // connection's load is the program's first silence.
    if (first && dropped)
        expected.append(told);
    QCOMPARE(f.messages(), expected);
}

void tst_TradeDispatcher::nothingSentOnAConnectionBeingRenewed_data()
{
    QTest::addColumn<RequestSender>("send");
    QTest::newRow("new order") << RequestSender([](QKelvoTrade* s) {
        return s->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 1, 0, 0, 0, -1, 5, QStringLiteral("白银"));
    });
    QTest::newRow("take") << RequestSender([](QKelvoTrade* s) {
        return s->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 2, 0, 0, 0, 9, 5, QStringLiteral("白银"));
    });
    QTest::newRow("close") << RequestSender([](QKelvoTrade* s) {
        return s->slot_addOrder("AG01", 0, 3, 100.5, 1, 1, 0, 0, 1, 0, 0, 0, -1, 5, QStringLiteral("白银"));
    });
    QTest::newRow("cancel") << RequestSender([](QKelvoTrade* s) { return s->slot_deleteOrder(11); });
    QTest::newRow("stop-loss change")
        << RequestSender([](QKelvoTrade* s) { return s->slot_changePositionPrice(1, 90, 0); });
    QTest::newRow("delivery") << RequestSender([](QKelvoTrade* s) { return s->slot_deliver("AG01", 1, 3, 1); });
    QTest::newRow("account load") << RequestSender([](QKelvoTrade* s) { return s->slot_loadUserInfo(); });
}

void tst_TradeDispatcher::nothingSentOnAConnectionBeingRenewed()
{
    QFETCH(RequestSender, send);
    const auto f = loggedIn();
    QVERIFY(f);
    f->server.clearAnswer("load_userinfo");
    f->session()->setAnswerBoundMs(300);
    const QPointer<TradeRequest> first = send(f->session());
    QVERIFY(first);
    const quint64 renewed = first->connection();
    // The same press again the moment the first is told: its answer may
    // yet come on the connection being ended, and could be taken for it.
    bool pressed = false;
    quint64 secondOn = 0;
    connect(first, &TradeRequest::unanswered, this, [&] {
        pressed = true;
        if (TradeRequest* second = send(f->session()))
            secondOn = second->connection();
    });
    QVERIFY(kelvoTestWaitFor([&] { return pressed; }, kKelvoTestPatienceMs));
    QVERIFY2(secondOn == 0 || secondOn > renewed, qPrintable(QString::number(secondOn)));
    QVERIFY(f->server.waitForCommand(1, "load_userinfo"));
}

void tst_TradeDispatcher::linesOfRequestsEndedTogether_data()
{
    // Where a cancel sent after the order waits: nowhere, in the order's
    // window, or in another window.
    QTest::addColumn<int>("cancelIn");
    QTest::addColumn<bool>("orderNamed");
    QTest::newRow("the order alone") << 0 << false;
    QTest::newRow("a cancel of the same window beside it") << 1 << true;
    QTest::newRow("a cancel of another window beside it") << 2 << true;
}

void tst_TradeDispatcher::linesOfRequestsEndedTogether()
{
    QFETCH(int, cancelIn);
    QFETCH(bool, orderNamed);
    const auto f = loggedIn();
    QVERIFY(f);
    QWidget first;
    QWidget second;
    first.show();
    second.show();
    auto* firstWait = new TradeAnswerWait(&first);
    auto* secondWait = new TradeAnswerWait(&second);
    // The order's deadline comes first; the cancel goes with its connection.
    TradeRequest* order = pressWithShortBound(f->session(), 300, [&] {
        return f->session()->slot_addOrder("AG01", 1, 1, 100.5, 0, 0, 0, 0, 0, 0, 0, 0, -1, 5, "白银");
    });
    QVERIFY(order);
    firstWait->start(order);
    QStringList lines{orderNamed ? lateAnswerText(order->name(), tradeNoAnswerText(TradeAction::Order))
                                 : tradeNoAnswerText(TradeAction::Order)};
    if (cancelIn != 0) {
        TradeRequest* cancel = f->session()->slot_deleteOrder(11);
        QVERIFY(cancel);
        (cancelIn == 1 ? firstWait : secondWait)->start(cancel);
        lines << lateAnswerText(cancel->name(), tradeConnectionRenewedText(TradeAction::Cancel));
    }
    f->responses.clear();
    QVERIFY(kelvoTestWaitFor([&] { return !f->messages().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(f->messages(), QStringList{lines.join(QLatin1Char('\n'))});
}

void tst_TradeDispatcher::senders_data()
{
    QTest::addColumn<Sender>("send");
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QJsonObject>("para");
    QTest::addColumn<QString>("logLine");

    const qint64 uid = TradeSessionFixture::kUid;
    QTest::newRow("account load") << Sender([](QKelvoTrade* s) { return s->slot_loadUserInfo(); }) << "load_userinfo"
                                  << "data" << QJsonObject{{"info", 0}, {"user", uid}}
                                  << "-->>发送加载用户信息<<---";
    QTest::newRow("stop-loss change")
        << Sender([](QKelvoTrade* s) { return s->slot_changePositionPrice(8, 1.5, 9.25); }) << "update_position"
        << "data" << QJsonObject{{"loss", 1.5}, {"posid", 8}, {"profit", 9.25}}
        << "-->>---发送update_position信息<<---";
    QTest::newRow("delivery") << Sender([](QKelvoTrade* s) { return s->slot_deliver("AG01", 1, 3, 8, 2); })
                              << "delivery"
                              << "data"
                              << QJsonObject{{"Isbuy", 1},  {"address", 2}, {"clidoid", "111111"}, {"mmcode", "AG01"},
                                             {"number", 3}, {"posid", 8},   {"user", uid}}
                              << "-->>---发送delivery信息<<---";
    QTest::newRow("delivery without insurance")
        << Sender([](QKelvoTrade* s) { return s->slot_deliver("CU02", 0, 1, 9); }) << "delivery"
        << "data" << QJsonObject{{"Isbuy", 0},  {"address", 0}, {"clidoid", "111111"}, {"mmcode", "CU02"},
                                 {"number", 1}, {"posid", 9},   {"user", uid}}
        << "-->>---发送delivery信息<<---";
    QTest::newRow("cancel") << Sender([](QKelvoTrade* s) { return s->slot_deleteOrder(11); }) << "del_order"
                            << "data" << QJsonObject{{"orderid", 11}, {"user", uid}}
                            << "-->>---发送del_order信息<<---";
    QTest::newRow("listing query")
        << Sender([](QKelvoTrade* s) { return s->orderSelect("select_dorder_sell", "AG01", 0); })
        << "select_dorder_sell"
        << "diary" << QJsonObject{{"Isbuy", 0}, {"length", 8}, {"mcode", "AG01"}, {"start", 0}}
        << "---<<--发送 orderSelect-----<<-------";
    QTest::newRow("add_order without address, position 0")
        << Sender([](QKelvoTrade* s) { return s->slot_addOrder("AG01", 0, 1.0, 2.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "x"); })
        << "add_order"
        << "data"
        << QJsonObject{{"Isbuy", 0},      {"address", 0},  {"clidoid", "0"},     {"commodity", 0}, {"doadverse", 0},
                       {"errorPrice", 0}, {"loss", 0},     {"makertype", 0},     {"matchid", 0},   {"mmcode", "AG01"},
                       {"modetype", 0},   {"number", 1.0}, {"posid", 0},         {"price", 2.0},   {"profit", 0},
                       {"udtype", 0},     {"user", uid},   {"username", "user1"}}
        << "-->>发送下订单信息---->>";
    QTest::newRow("add_order with address")
        << Sender([](QKelvoTrade* s) { return s->slot_addOrder("AG01", 1, 2.0, 3.0, 0, 0, 0, 0, 1, 0, 0, 0, -1, 5, "x", 2); })
        << "add_order"
        << "data"
        << QJsonObject{{"Isbuy", 1},      {"address", 2},  {"clidoid", "0"},     {"commodity", 5}, {"doadverse", 0},
                       {"errorPrice", 0}, {"loss", 0},     {"makertype", 0},     {"matchid", -1},  {"mmcode", "AG01"},
                       {"modetype", 1},   {"number", 2.0}, {"posid", 0},         {"price", 3.0},   {"profit", 0},
                       {"udtype", 0},     {"user", uid},   {"username", "user1"}}
        << "-->>发送下订单信息---->>";
}

void tst_TradeDispatcher::senders()
{
    QFETCH(Sender, send);
    QFETCH(QString, bc);
    QFETCH(QString, tag);
    QFETCH(QJsonObject, para);
    QFETCH(QString, logLine);

    const auto f = loggedIn();
    QVERIFY(f);
    const int sentBefore = f->server.count(0, bc);
    const int loggedBefore = TradeSessionFixture::tradeLog().count(logLine);
    QVERIFY(send(f->session()));
    QVERIFY(f->server.waitForCommand(0, bc, sentBefore + 1));
    KelvoTest_TradeServer::Request request;
    for (const KelvoTest_TradeServer::Request& each : f->server.requests(0)) {
        if (each.bc == bc)
            request = each;
    }
    QVERIFY2(request.ok(), qPrintable(request.error));
    QCOMPARE(request.tag, tag);
    QCOMPARE(request.para, para);
    QCOMPARE(TradeSessionFixture::tradeLog().count(logLine), loggedBefore + 1);

    // Without a link nothing is sent, the sender says so and the log names
    // no send.
    f->root->sendCommand(CmdCancelLogin, QVariant());
    QVERIFY(!send(f->session()));
    QVERIFY(f->server.server().waitForClosed(0));
    QCOMPARE(f->server.count(0, bc), sentBefore + 1);
    QCOMPARE(TradeSessionFixture::tradeLog().count(logLine), loggedBefore + 1);
    QVERIFY(TradeSessionFixture::tradeLog().contains(QStringLiteral("未发送")));
}

void tst_TradeDispatcher::listingReplies_data()
{
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QJsonObject>("para");
    QTest::addColumn<int>("emitted"); // -1: nothing; else the isBuy flag
    const QJsonObject listing{{"orderlist", QJsonArray{QJsonObject{{"mmcode", "AG01"}, {"ip", "1.2.3.4"}}}}};
    QTest::newRow("buy listings with true") << "select_dorder_buy" << listing << 1;
    QTest::newRow("sell listings with false") << "select_dorder_sell" << listing << 0;
    QTest::newRow("an empty list is a list") << "select_dorder_sell" << QJsonObject{{"orderlist", QJsonArray()}} << 0;
    QTest::newRow("no list: nothing") << "select_dorder_buy" << QJsonObject{{"orderlist", 3}} << -1;
}

void tst_TradeDispatcher::listingReplies()
{
    QFETCH(QString, bc);
    QFETCH(QJsonObject, para);
    QFETCH(int, emitted);

    const auto f = loggedIn();
    QVERIFY(f);
    QList<QPair<QSharedPointer<tOrderSelectInfoResponse>, bool>> responses;
    connect(f->session(), &QKelvoTrade::signal_OrderSelectInfoResponse, this,
            [&](QSharedPointer<tOrderSelectInfoResponse> response, bool isBuy) {
                responses.append({response, isBuy});
            });
    KelvoTest_SignalWaiter loaded(f->session(), &QKelvoTrade::signal_accountLoaded);
    f->server.push(0, bc, para);
    // A later message shows when the listing has been handled.
    f->server.push(0, "load_userinfo", TradeSessionFixture::userInfo());
    QVERIFY(loaded.wait(1));
    if (emitted < 0) {
        QVERIFY(responses.isEmpty());
        return;
    }
    QCOMPARE(responses.size(), 1);
    QVERIFY(responses.at(0).first);
    QCOMPARE(responses.at(0).second, emitted == 1);
    QCOMPARE(responses.at(0).first->list.size(), para.value("orderlist").toArray().size());
}

void tst_TradeDispatcher::orderCounters()
{
    const auto f = loggedIn();
    QVERIFY(f);
    QKelvoTrade* session = f->session();
    session->currentOrderCode = "AG01";
    session->whenEstablish();
    QCOMPARE(session->dayOrderCounts.value("AG01"), 4);
    session->currentOrderCode = "CU02";
    session->whenEstablish();
    QVERIFY(!session->dayOrderCounts.contains("CU02"));
    session->whenCancel(11);
    QCOMPARE(session->dayOrderCounts.value("AG01"), 3);
    session->whenCancel(12);
    QCOMPARE(session->dayOrderCounts, (QMap<QString, qint32>{{"AG01", 3}}));
}

void tst_TradeDispatcher::orderDelayOfTheLogin_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("logged");
    QTest::newRow("in range") << "a,b,0,7" << 7 << false;
    QTest::newRow("a minute") << "a,b,0,600" << 600 << false;
    QTest::newRow("past a minute") << "a,b,0,601" << 600 << true;
    QTest::newRow("largest int") << "a,b,0,2147483647" << 600 << true;
    QTest::newRow("negative") << "a,b,0,-5" << 0 << true;
}

void tst_TradeDispatcher::orderDelayOfTheLogin()
{
    // A server's delay no press could sit out is bounded to a minute, and
    // the log says so.
    QFETCH(QString, reason);
    QFETCH(int, delay);
    QFETCH(bool, logged);
    TradeSessionFixture f;
    f.server.setAnswer("login", TradeSessionFixture::accepted(reason));
    QVERIFY(f.loginAndLoad());
    QCOMPARE(f.session()->orderDelay, delay);
    QCOMPARE(TradeSessionFixture::tradeLog().contains(QStringLiteral("超出范围,按%1计").arg(delay)), logged);
}

QTEST_MAIN(tst_TradeDispatcher)
#include "tst_TradeDispatcher.moc"
