#include "TradeAwaitedRequests.h"

#include <QtTest>

// How the session pairs an answer with the request it answers: which of
// the requests awaited on a connection an answer of each kind takes, and
// what is left when a connection ends.
class tst_TradeAwaitedRequests : public QObject
{
    Q_OBJECT

private slots:
    void pairing_data();
    void pairing();
    void endedConnectionsLeaveTheStandingOne();
    void accountLoadsAreBounded();
    void repeatedOrderAnswerAnswersNothing();
    void waiterFollowsTheTicket();
};

namespace {

using Kind = TradeAwaitedRequests::Kind;

// A request as a row writes it: kind, key, connection.
struct Sent
{
    Kind kind;
    int key;
    quint64 connection;
};

} // namespace

Q_DECLARE_METATYPE(QList<Sent>)

void tst_TradeAwaitedRequests::pairing_data()
{
    QTest::addColumn<QList<Sent>>("sent");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("connection");
    QTest::addColumn<QString>("clidoid");
    QTest::addColumn<int>("orderId");
    // The index in `sent` of the request paired; -1 for none.
    QTest::addColumn<int>("paired");

    const QList<Sent> orders{{Kind::Order, 0, 1}, {Kind::Order, 7, 1}, {Kind::Order, 0, 1}, {Kind::Order, 7, 1}};
    QTest::newRow("a new order's answer takes the oldest new order")
        << orders << int(Kind::Order) << quint64(1) << "0" << 0 << 0;
    QTest::newRow("a close's answer takes its position's oldest close")
        << orders << int(Kind::Order) << quint64(1) << "7" << 0 << 1;
    QTest::newRow("an answer without an id takes the oldest order")
        << QList<Sent>{{Kind::Order, 7, 1}, {Kind::Order, 0, 1}} << int(Kind::Order) << quint64(1) << "" << 0 << 0;
    QTest::newRow("an order's answer naming no position it was sent takes nothing")
        << orders << int(Kind::Order) << quint64(1) << "null" << 0 << -1;
    QTest::newRow("a close of a position not awaited takes nothing")
        << orders << int(Kind::Order) << quint64(1) << "8" << 0 << -1;
    QTest::newRow("an answer on another connection takes nothing")
        << orders << int(Kind::Order) << quint64(2) << "0" << 0 << -1;
    QTest::newRow("no order awaited") << QList<Sent>{{Kind::Cancel, 11, 1}} << int(Kind::Order) << quint64(1) << "0"
                                      << 0 << -1;

    const QList<Sent> cancels{{Kind::Cancel, 11, 1}, {Kind::Cancel, 12, 1}};
    QTest::newRow("a cancel's answer takes the cancel of its order")
        << cancels << int(Kind::Cancel) << quint64(1) << "" << 12 << 1;
    QTest::newRow("a cancel's answer without an order takes the oldest cancel")
        << cancels << int(Kind::Cancel) << quint64(1) << "" << 0 << 0;
    QTest::newRow("a cancel's answer of an order not awaited takes nothing")
        << cancels << int(Kind::Cancel) << quint64(1) << "" << 13 << -1;

    const QList<Sent> changes{{Kind::StopLoss, 7, 1}, {Kind::StopLoss, 8, 1}};
    QTest::newRow("a stop-loss answer naming an awaited position takes it")
        << changes << int(Kind::StopLoss) << quint64(1) << "8" << 0 << 1;
    QTest::newRow("a stop-loss answer without an id takes the oldest")
        << changes << int(Kind::StopLoss) << quint64(1) << "" << 0 << 0;
    QTest::newRow("a stop-loss answer naming no awaited position takes the oldest")
        << changes << int(Kind::StopLoss) << quint64(1) << "111111" << 0 << 0;

    const QList<Sent> deliveries{{Kind::Delivery, 7, 1}, {Kind::Delivery, 111111, 1}};
    QTest::newRow("a delivery's echoed text is no position: the oldest delivery")
        << deliveries << int(Kind::Delivery) << quint64(1) << "111111" << 0 << 0;
    QTest::newRow("a load takes the oldest load of its connection")
        << QList<Sent>{{Kind::AccountLoad, 0, 1}, {Kind::AccountLoad, 0, 2}} << int(Kind::AccountLoad) << quint64(2)
        << "" << 0 << 1;
}

void tst_TradeAwaitedRequests::pairing()
{
    QFETCH(QList<Sent>, sent);
    QFETCH(int, kind);
    QFETCH(quint64, connection);
    QFETCH(QString, clidoid);
    QFETCH(int, orderId);
    QFETCH(int, paired);

    TradeAwaitedRequests awaited;
    QList<quint64> tickets;
    for (const Sent& each : sent)
        tickets.append(awaited.add(each.kind, each.key, TradeAction::Order, QStringLiteral("r"), each.connection));
    const std::optional<TradeAwaitedRequests::Request> taken
        = awaited.takeAnswer(Kind(kind), connection, clidoid, orderId);
    QCOMPARE(bool(taken), paired >= 0);
    if (paired < 0)
        return;
    QCOMPARE(taken->ticket, tickets.at(paired));
    QVERIFY(!awaited.contains(taken->ticket));
    // Taken once: the same answer again takes another request or none.
    const std::optional<TradeAwaitedRequests::Request> again
        = awaited.takeAnswer(Kind(kind), connection, clidoid, orderId);
    QVERIFY(!again || again->ticket != taken->ticket);
}

void tst_TradeAwaitedRequests::endedConnectionsLeaveTheStandingOne()
{
    TradeAwaitedRequests awaited;
    const quint64 first = awaited.add(Kind::Order, 0, TradeAction::Order, "a", 1);
    const quint64 second = awaited.add(Kind::Cancel, 11, TradeAction::Cancel, "b", 2);
    const quint64 third = awaited.add(Kind::Order, 0, TradeAction::Order, "c", 3);
    QVERIFY(first < second && second < third);
    QCOMPARE(awaited.nextTicket(), third + 1);

    const QList<TradeAwaitedRequests::Request> ended = awaited.takeEnded(3);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.at(0).ticket, first);
    QCOMPARE(ended.at(1).ticket, second);
    QCOMPARE(ended.at(1).name, QStringLiteral("b"));
    QVERIFY(awaited.contains(third));
    QVERIFY(awaited.takeEnded(3).isEmpty());
    // No connection standing: the last one ended too.
    QCOMPARE(awaited.takeEnded(0).size(), 1);
    QVERIFY(!awaited.contains(third));
    // Tickets are never given twice.
    QVERIFY(awaited.add(Kind::Order, 0, TradeAction::Order, "d", 4) > third);
}

void tst_TradeAwaitedRequests::accountLoadsAreBounded()
{
    TradeAwaitedRequests awaited;
    const quint64 order = awaited.add(Kind::Order, 0, TradeAction::Order, "o", 1);
    QList<quint64> loads;
    for (int i = 0; i < TradeAwaitedRequests::maxAccountLoads() + 5; ++i)
        loads.append(awaited.add(Kind::AccountLoad, 0, TradeAction::Refresh, QString(), 1));
    // The oldest loads went; the order stays.
    QVERIFY(awaited.contains(order));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!awaited.contains(loads.at(i)));
    for (int i = 5; i < loads.size(); ++i)
        QVERIFY(awaited.contains(loads.at(i)));
    QCOMPARE(awaited.takeEnded(0).size(), TradeAwaitedRequests::maxAccountLoads() + 1);
}

void tst_TradeAwaitedRequests::waiterFollowsTheTicket()
{
    TradeAwaitedRequests awaited;
    const quint64 a = awaited.add(Kind::Order, 0, TradeAction::Order, "a", 1);
    const quint64 b = awaited.add(Kind::Order, 0, TradeAction::Order, "b", 1);
    QVERIFY(awaited.setWaiter(b, TradeAwaitedRequests::Waiter::Session, OrderResultTexts::ClassicDialog));
    QVERIFY(awaited.setWaiter(a, TradeAwaitedRequests::Waiter::Window));
    QVERIFY(!awaited.setWaiter(b + 1, TradeAwaitedRequests::Waiter::Window));
    const auto first = awaited.takeAnswer(Kind::Order, 1, "0", 0);
    const auto second = awaited.takeAnswer(Kind::Order, 1, "0", 0);
    QVERIFY(first && second);
    QCOMPARE(first->waiter, TradeAwaitedRequests::Waiter::Window);
    QCOMPARE(second->waiter, TradeAwaitedRequests::Waiter::Session);
    QCOMPARE(second->texts, OrderResultTexts::ClassicDialog);
}

void tst_TradeAwaitedRequests::repeatedOrderAnswerAnswersNothing()
{
    TradeAwaitedRequests awaited;
    const quint64 first = awaited.add(Kind::Order, 0, TradeAction::Order, "a", 1);
    const quint64 second = awaited.add(Kind::Order, 0, TradeAction::Order, "b", 1);
    const auto one = awaited.takeAnswer(Kind::Order, 1, "0", 501);
    QVERIFY(one && one->ticket == first);
    // The same order again is a repeat: the second order still waits.
    QVERIFY(!awaited.takeAnswer(Kind::Order, 1, "0", 501));
    QVERIFY(awaited.contains(second));
    const auto two = awaited.takeAnswer(Kind::Order, 1, "0", 502);
    QVERIFY(two && two->ticket == second);
    // An answer naming no order cannot be told from a repeat: it takes the
    // oldest order awaited.
    const quint64 third = awaited.add(Kind::Order, 0, TradeAction::Order, "c", 1);
    const auto three = awaited.takeAnswer(Kind::Order, 1, "0", 0);
    QVERIFY(three && three->ticket == third);
}

QTEST_GUILESS_MAIN(tst_TradeAwaitedRequests)
#include "tst_TradeAwaitedRequests.moc"
