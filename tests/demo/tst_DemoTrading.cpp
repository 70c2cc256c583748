#include "DemoSettings.h"
#include "GbkCodec.h"
#include "KelvoDemo_Centre.h"
#include "KelvoDemo_Settings.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TradeConfig.h"
#include "KelvoTest_WaitFor.h"
#include "KelvoTradeSystem.h"
#include "PressWithShortBound.h"
#include "QKelvoTrade.h"
#include "QPeltClient_AddOrderRequestQ.h"
#include "TradeAccountReaders.h"
#include "TradeData.h"
#include "TradeQuit.h"
#include "TradeRequest.h"
#include "TradeSessionFixture.h"
#include "ZoneGuard.h"
#include "tOrderAnswer.h"
#include "tReplyEnvelope.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

// Orders through the plug-in's session against the demonstration centre:
// the ledger acts for the account logged in on the connection only, answers
// listing queries and takes, and tells the client at once when the walk
// fills a waiting order.
class tst_DemoTrading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ordersOfTheLoggedInAccountOnly();
    void listingsAnsweredAndTaken();
    void waitingOrderFilledByTheWalkIsPushed();
    void hkStockOrderStampedByTheQuotesClock();
    void heldAnswersGoLate_data();
    void heldAnswersGoLate();
    // Queries first: the account asked for after a held order is answered
    // before it, showing the order placed; the order's own answer comes
    // late and is paired with it.
    void heldAnswerWithQueriesFirst();
    void heldAnswerOfAClosedConnectionGoesNowhere();
    void droppedRequestIsNeitherCarriedOutNorAnswered();

private:
    // A centre (in HK-stock mode or not) and the simulation user logged in
    // through the plug-in.
    void startCentre(bool hkStock);
    // add_order through the session: code, side, quantity, price, modetype,
    // matchid; the result.
    // Sends an order and waits for its result and for the account the
    // session asks for after it, which the centre answers only for the
    // connection's own account (ownAccount). -1 when either never came.
    int order(const QString& code, int isBuy, double number, double price, int modetype = 1, int matchid = -1,
              bool ownAccount = true);

    KelvoDemo_Settings m_settings;
    std::unique_ptr<KelvoDemo_Centre> m_centre;
    std::unique_ptr<KelvoTest_TradeConfig> m_config;
    std::unique_ptr<KelvoTradeSystem> m_root;
};

void tst_DemoTrading::initTestCase()
{
    m_settings = demoSettingsOnFreePorts(50);
}

void tst_DemoTrading::init()
{
    startCentre(false);
}

void tst_DemoTrading::startCentre(bool hkStock)
{
    KelvoDemo_Settings settings = m_settings;
    settings.hkStock = hkStock;
    m_centre.reset(new KelvoDemo_Centre(settings));
    QVERIFY2(m_centre->start(), qPrintable(m_centre->errorString()));
    KelvoTest_TradeConfig::Options options;
    options.serverList = false;
    m_config.reset(new KelvoTest_TradeConfig(m_centre->tradePort(), m_centre->web(), options));
    TradeSessionFixture::clearTradeData();
    setTradeHostQuit([] {});
    m_root.reset(new KelvoTradeSystem);
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(m_config->dirBase() + "trade/SvrConfig.xml"); },
                            kKelvoTestPatienceMs));
    KelvoTest_SignalWaiter loads(m_root->session(), &QKelvoTrade::signal_bankRollChange);
    KelvoTest_SignalWaiter answers(m_root.get(), &ITradeInf::signal_LoginResponse);
    // The simulation user starts with funds alone.
    m_root->sendCommand(CmdLogin, QVariantList{"moni01", "moni123"});
    QVERIFY(answers.wait(1, kKelvoTestPatienceMs));
    QCOMPARE(answers.at(0).value(0).toInt(), 0);
    QVERIFY(loads.wait(1, kKelvoTestPatienceMs));
    QVERIFY(positionList.isEmpty());
}

void tst_DemoTrading::cleanup()
{
    m_root.reset();
    m_config.reset();
    m_centre.reset();
    setTradeHostQuit({});
    TradeSessionFixture::clearTradeData();
}

int tst_DemoTrading::order(const QString& code, int isBuy, double number, double price, int modetype, int matchid,
                           bool ownAccount)
{
    QKelvoTrade* session = m_root->session();
    KelvoTest_SignalWaiter loads(session, &QKelvoTrade::signal_bankRollChange);
    TradeRequest* sent
        = session->slot_addOrder(code, isBuy, number, price, 0, 0, 0, 0, modetype, 0, 0, 0, matchid, 1, QString(), -1);
    if (!sent)
        return -1;
    KelvoTest_SignalWaiter results(sent, &TradeRequest::answered);
    if (!results.wait(1, kKelvoTestPatienceMs))
        return -1;
    // The answer shows the funds as they were, the account asked for after
    // it as they are.
    if (ownAccount && !loads.wait(2, kKelvoTestPatienceMs))
        return -1;
    return results.at(0).value(0).toInt();
}

void tst_DemoTrading::ordersOfTheLoggedInAccountOnly()
{
    QKelvoTrade* session = m_root->session();
    // Far above the offer: filled at once.
    QCOMPARE(order("AG", 1, 2, 1e6), 1);
    QCOMPARE(positionList.size(), 1);
    QCOMPARE(positionList.at(0).mmcode, QString("AG"));
    QVERIFY(positionList.at(0).price < 1e5);
    QVERIFY(bankRoll.price < 1000000.0);

    // For another account on this connection: refused, nothing changed.
    const double balance = bankRoll.price;
    const qint32 own = session->tradeUserId;
    session->tradeUserId = own + 1;
    QCOMPARE(order("AG", 1, 2, 1e6, 1, -1, false), 2);
    session->tradeUserId = own;
    QCOMPARE(order("AG", 1, 1.5, 1e6), 27);
    QCOMPARE(order("XX", 1, 1, 1e6), 21);
    QCOMPARE(positionList.size(), 1);
    QCOMPARE(bankRoll.price, balance);

    // A connection that never logged in gets 2 for the same account.
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), m_centre->tradePort());
    QVERIFY(raw.waitForConnected(kKelvoTestPatienceMs));
    QPeltClient_AddOrderRequestQ request;
    request.setOrderInfo(own, "AG", 1, 1, 1e6, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1, "moni01", -1);
    raw.write(request.message());
    QByteArray reply;
    QVERIFY(QTest::qWaitFor(
        [&] {
            reply += raw.readAll();
            return reply.contains("\r\n\r\n");
        },
        kKelvoTestPatienceMs));
    tReplyEnvelope envelope;
    parseReplyEnvelope(envelope, GbkCodec::toUnicode(reply.left(reply.indexOf("\r\n\r\n"))));
    QCOMPARE(envelope.Bc, QString("add_order"));
    tOrderAnswer answer;
    readDeleteOrderAnswer(answer, envelope.Para);
    QCOMPARE(answer.result, 2);
}

void tst_DemoTrading::listingsAnsweredAndTaken()
{
    QKelvoTrade* session = m_root->session();
    QSharedPointer<tOrderSelectInfoResponse> response;
    bool buySide = true;
    connect(session, &QKelvoTrade::signal_OrderSelectInfoResponse, this,
            [&](QSharedPointer<tOrderSelectInfoResponse> reply, bool isBuy) {
                response = reply;
                buySide = isBuy;
            });
    session->orderSelect(QStringLiteral("select_dorder_sell"), QStringLiteral("CU"), 0);
    QVERIFY(QTest::qWaitFor([&] { return !response.isNull(); }, kKelvoTestPatienceMs));
    disconnect(session, &QKelvoTrade::signal_OrderSelectInfoResponse, this, nullptr);
    QVERIFY(!buySide);
    QCOMPARE(response->mmcode, QString("CU"));
    QCOMPARE(response->list.size(), 3);
    const QSharedPointer<tOrderSelectInfo> listing = response->list.at(0);
    QCOMPARE(listing->ip, QString("SystemAuto"));
    QCOMPARE(listing->oddnumber, 10.0);

    QCOMPARE(order("CU", 1, 3, 1.0, 2, listing->id), 1);
    QCOMPARE(positionList.size(), 1);
    QCOMPARE(positionList.at(0).price, listing->price);
    QCOMPARE(positionList.at(0).number, 3);
    // A sale cannot take a listing to sell.
    QCOMPARE(order("CU", 0, 1, 1.0, 2, listing->id), 56);
}

void tst_DemoTrading::waitingOrderFilledByTheWalkIsPushed()
{
    // SR held at 6000.00: bid 5999.99, offer 6000.01.
    m_centre->holdPrice(QStringLiteral("SR"), 6000.0);
    QCOMPARE(order("SR", 1, 1, 5999.99), 1);
    QCOMPARE(orderList.size(), 1);
    QVERIFY(positionList.isEmpty());

    // The offer comes down to the order: the client is told unasked.
    KelvoTest_SignalWaiter positions(m_root->session(), &QKelvoTrade::signal_positionListChange);
    m_centre->holdPrice(QStringLiteral("SR"), 5999.95);
    QVERIFY(positions.wait(1, kKelvoTestPatienceMs));
    QVERIFY(orderList.isEmpty());
    QCOMPARE(positionList.size(), 1);
    QCOMPARE(positionList.at(0).price, 5999.99);
}

void tst_DemoTrading::hkStockOrderStampedByTheQuotesClock()
{
    // The centre's clock runs eight hours ahead of UTC in this mode too: on
    // a machine in UTC an order placed now reads the centre's time now (it
    // waits: this mode's quotes walk no orders).
    const ZoneGuard zone("UTC");
    m_root.reset();
    m_config.reset();
    m_centre.reset();
    TradeSessionFixture::clearTradeData();
    startCentre(true);
    if (QTest::currentTestFailed())
        return;
    const QDateTime before = KelvoDemo_Centre::wallNow().addMSecs(-999);
    QCOMPARE(order("AG", 1, 1, 1e6), 1);
    const QDateTime after = KelvoDemo_Centre::wallNow();
    QCOMPARE(orderList.size(), 1);
    QDateTime placed = QDateTime::fromString(orderList.at(0).time, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    placed.setTimeSpec(Qt::UTC);
    QVERIFY2(placed.isValid() && before <= placed && placed <= after, qPrintable(orderList.at(0).time));
}

void tst_DemoTrading::heldAnswersGoLate_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::newRow("released by hand") << -1;
    QTest::newRow("released by its delay") << 50;
}

void tst_DemoTrading::heldAnswersGoLate()
{
    QFETCH(int, delayMs);
    QKelvoTrade* session = m_root->session();
    m_centre->holdAnswers({QStringLiteral("add_order")}, delayMs);
    // What the session hears, in order: the order's result, the account.
    QStringList heard;
    TradeRequest* sent = session->slot_addOrder("AG", 1, 2, 1e6, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1, QString(), -1);
    QVERIFY(sent);
    connect(sent, &TradeRequest::answered, this,
            [&heard](int result) { heard << QStringLiteral("result %1").arg(result); });
    connect(session, &QKelvoTrade::signal_accountLoaded, this, [&heard] { heard << QStringLiteral("account"); });
    // Carried out at once, in the ledger; answered in order: an account
    // load sent after it waits behind its answer.
    QVERIFY(session->slot_loadUserInfo());
    const qint64 uid = m_centre->trade().accountOf(m_centre->trade().server().connectionCount() - 1);
    QVERIFY(QTest::qWaitFor(
        [&] { return m_centre->ledger().userInfo(qint32(uid)).value("positionlist").toArray().size() == 1; }, kKelvoTestPatienceMs));
    if (delayMs < 0) {
        KelvoTest_SignalWaiter loads(session, &QKelvoTrade::signal_accountLoaded);
        QVERIFY(loads.stays(0, 200));
        QCOMPARE(m_centre->heldAnswerCount(), 1);
        QCOMPARE(m_centre->releaseHeldAnswers(), 1);
    }
    QVERIFY(QTest::qWaitFor([&] { return heard.size() >= 2; }, kKelvoTestPatienceMs));
    disconnect(session, nullptr, this, nullptr);
    // The account the result itself asks for may follow on a slow machine.
    QCOMPARE(heard.mid(0, 2), (QStringList{"result 1", "account"}));
    QCOMPARE(positionList.size(), 1);
    QCOMPARE(m_centre->heldAnswerCount(), 0);
    // Let go: the next answer comes at once.
    m_centre->holdAnswers({});
    QCOMPARE(order("AG", 1, 1, 1e6), 1);
}

void tst_DemoTrading::heldAnswerWithQueriesFirst()
{
    QKelvoTrade* session = m_root->session();
    m_centre->holdAnswers({QStringLiteral("add_order")});
    m_centre->answerQueriesFirst(true);
    QStringList heard;
    const QPointer<TradeRequest> order
        = session->slot_addOrder("AG", 1, 2, 1e6, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1, QString(), -1);
    QVERIFY(order);
    connect(order, &TradeRequest::answered, this,
            [&heard](int result) { heard << QStringLiteral("result %1").arg(result); });
    connect(session, &QKelvoTrade::signal_accountLoaded, this, [&heard] { heard << QStringLiteral("account"); });
    QSignalSpy answered(order, &TradeRequest::answered);
    QVERIFY(QTest::qWaitFor([&] { return m_centre->heldAnswerCount() == 1; }, kKelvoTestPatienceMs));
    QVERIFY(session->slot_loadUserInfo());
    QVERIFY(QTest::qWaitFor([&] { return heard.contains(QStringLiteral("account")); }, kKelvoTestPatienceMs));
    QCOMPARE(heard, QStringList{"account"});
    QCOMPARE(positionList.size(), 1);
    // The order still awaits its own answer.
    QVERIFY(order);
    QCOMPARE(order->state(), TradeRequest::State::Awaiting);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(m_centre->releaseHeldAnswers(), 1);
    QVERIFY(QTest::qWaitFor([&] { return answered.count() == 1; }, kKelvoTestPatienceMs));
    QCOMPARE(heard.mid(0, 2), (QStringList{"account", "result 1"}));
    disconnect(session, nullptr, this, nullptr);
    m_centre->holdAnswers({});
    m_centre->answerQueriesFirst(false);
    QCOMPARE(positionList.size(), 1);
}

void tst_DemoTrading::heldAnswerOfAClosedConnectionGoesNowhere()
{
    QKelvoTrade* session = m_root->session();
    m_centre->holdAnswers({QStringLiteral("add_order")});
    QVERIFY(session->slot_addOrder("AG", 1, 2, 1e6, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1, QString(), -1));
    QVERIFY(QTest::qWaitFor([&] { return m_centre->heldAnswerCount() == 1; }, kKelvoTestPatienceMs));
    m_root->sendCommand(CmdCancelLogin, QVariant());
    QVERIFY(
        QTest::qWaitFor([&] { return m_centre->trade().server().openConnections().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(m_centre->releaseHeldAnswers(), 0);
    QCOMPARE(m_centre->heldAnswerCount(), 0);
}

void tst_DemoTrading::droppedRequestIsNeitherCarriedOutNorAnswered()
{
    QKelvoTrade* session = m_root->session();
    m_centre->dropRequests(QStringLiteral("add_order"), 1);
    const int connections = m_centre->trade().server().connectionCount();
    KelvoTest_SignalWaiter loaded(session, &QKelvoTrade::signal_accountLoaded);
    TradeRequest* dropped = pressWithShortBound(session, 300, [&] {
        return session->slot_addOrder("AG", 1, 2, 1e6, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1, QString(), -1);
    });
    QVERIFY(dropped);
    KelvoTest_SignalWaiter told(dropped, &TradeRequest::unanswered);
    KelvoTest_SignalWaiter answered(dropped, &TradeRequest::answered);
    QVERIFY(QTest::qWaitFor([&] { return m_centre->droppedRequestCount() == 1; }, kKelvoTestPatienceMs));
    // Unanswered by its deadline: its connection is renewed, and the next
    // order, answered on the new one, is its own; the ledger carries out
    // that one alone.
    QVERIFY(told.wait(1));
    QVERIFY(QTest::qWaitFor([&] { return m_centre->trade().server().connectionCount() == connections + 1; },
                            kKelvoTestPatienceMs));
    // The new login's account read is in before the next order goes: the
    // account read after that order is the one that shows it.
    QVERIFY(loaded.wait(1));
    QCOMPARE(order("AG", 1, 1, 1e6), 1);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(positionList.size(), 1);
    QCOMPARE(positionList.at(0).number, 1);
    QCOMPARE(m_centre->droppedRequestCount(), 1);
}

QTEST_MAIN(tst_DemoTrading)
#include "tst_DemoTrading.moc"
