#include "TradeAwaitedRequests.h"

#include <QtTest>

// How the session pairs an answer with the request it answers: which of
// the requests awaited on a connection an answer of each kind takes, which
// requests sent before it the answer shows lost, and what is left when a
// connection ends.
class tst_TradeAwaitedRequests : public QObject
{
    Q_OBJECT

private slots:
    void pairing_data();
    void pairing();
    void endedConnectionsLeaveTheStandingOne();
    void accountLoadsAreBounded();
    void repeatedOrderAnswerAnswersNothing();
    void repeatsOnlyWithinTheirNumbering_data();
    void repeatsOnlyWithinTheirNumbering();
    void answerRetiresWhatWentBefore_data();
    void answerRetiresWhatWentBefore();
    void waiterFollowsTheTicket();
};

namespace {

using Kind = TradeAwaitedRequests::Kind;

// A request as a row writes it: kind, key, connection, and what it is.
struct Sent
{
    Kind kind;
    int key;
    quint64 connection;
    TradeAction action = TradeAction::Order;
};

TradeAwaitedRequests::Answer answer(Kind kind, const QString& clidoid, const QString& orderId = QString(),
                                    qint32 result = 1)
{
    return TradeAwaitedRequests::Answer{kind, clidoid, orderId, result};
}

QList<quint64> addAll(TradeAwaitedRequests& awaited, const QList<Sent>& sent)
{
    QList<quint64> tickets;
    for (const Sent& each : sent)
        tickets.append(awaited.add(each.kind, each.key, each.action, QStringLiteral("r"), each.connection));
    return tickets;
}

} // namespace

Q_DECLARE_METATYPE(QList<Sent>)

void tst_TradeAwaitedRequests::pairing_data()
{
    QTest::addColumn<QList<Sent>>("sent");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint64>("connection");
    QTest::addColumn<QString>("clidoid");
    QTest::addColumn<QString>("orderId");
    // The index in `sent` of the request paired; -1 for none.
    QTest::addColumn<int>("paired");

    const QList<Sent> orders{{Kind::Order, 0, 1}, {Kind::Order, 7, 1}, {Kind::Order, 0, 1}, {Kind::Order, 7, 1}};
    QTest::newRow("a new order's answer takes the oldest new order") << orders << int(Kind::Order) << quint64(1) << "0"
                                                                     << "" << 0;
    QTest::newRow("a close's answer takes its position's oldest close")
        << orders << int(Kind::Order) << quint64(1) << "7"
        << "" << 1;
    QTest::newRow("an answer without an id takes the oldest order")
        << QList<Sent>{{Kind::Order, 7, 1}, {Kind::Order, 0, 1}} << int(Kind::Order) << quint64(1) << ""
        << "" << 0;
    QTest::newRow("an order's answer naming no position it was sent takes nothing")
        << orders << int(Kind::Order) << quint64(1) << "null"
        << "" << -1;
    QTest::newRow("a close of a position not awaited takes nothing") << orders << int(Kind::Order) << quint64(1) << "8"
                                                                     << "" << -1;
    QTest::newRow("an answer on another connection takes nothing") << orders << int(Kind::Order) << quint64(2) << "0"
                                                                   << "" << -1;
    QTest::newRow("no order awaited") << QList<Sent>{{Kind::Cancel, 11, 1}} << int(Kind::Order) << quint64(1) << "0"
                                      << "" << -1;

    const QList<Sent> cancels{{Kind::Cancel, 11, 1}, {Kind::Cancel, 12, 1}};
    QTest::newRow("a cancel's answer takes the cancel of its order") << cancels << int(Kind::Cancel) << quint64(1) << ""
                                                                     << "12" << 1;
    QTest::newRow("a cancel's answer without an order takes the oldest cancel")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "" << 0;
    QTest::newRow("a cancel's answer of an order not awaited takes nothing")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "13" << -1;
    QTest::newRow("a cancel's answer naming order 0 (a refusal's) takes the oldest cancel")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "0" << 0;
    QTest::newRow("a cancel's answer whose order id reads as no number takes nothing")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "12x" << -1;
    QTest::newRow("a cancel's answer whose order id is null takes nothing")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "null" << -1;

    const QList<Sent> changes{{Kind::StopLoss, 7, 1}, {Kind::StopLoss, 8, 1}};
    QTest::newRow("a stop-loss answer naming an awaited position takes it")
        << changes << int(Kind::StopLoss) << quint64(1) << "8"
        << "" << 1;
    QTest::newRow("a stop-loss answer without an id takes the oldest")
        << changes << int(Kind::StopLoss) << quint64(1) << ""
        << "" << 0;
    QTest::newRow("a stop-loss answer naming no awaited position takes nothing")
        << changes << int(Kind::StopLoss) << quint64(1) << "111111"
        << "" << -1;
    QTest::newRow("a stop-loss answer naming a position as no number takes nothing")
        << changes << int(Kind::StopLoss) << quint64(1) << "pos8"
        << "" << -1;

    const QList<Sent> deliveries{{Kind::Delivery, 7, 1}, {Kind::Delivery, 111111, 1}};
    QTest::newRow("a delivery's echoed text is no position: the oldest delivery")
        << deliveries << int(Kind::Delivery) << quint64(1) << "111111"
        << "" << 0;
    QTest::newRow("a load takes the oldest load of its connection")
        << QList<Sent>{{Kind::AccountLoad, 0, 1}, {Kind::AccountLoad, 0, 2}} << int(Kind::AccountLoad) << quint64(2)
        << ""
        << "" << 1;
}

void tst_TradeAwaitedRequests::pairing()
{
    QFETCH(QList<Sent>, sent);
    QFETCH(int, kind);
    QFETCH(quint64, connection);
    QFETCH(QString, clidoid);
    QFETCH(QString, orderId);
    QFETCH(int, paired);

    TradeAwaitedRequests awaited;
    const QList<quint64> tickets = addAll(awaited, sent);
    const std::optional<TradeAwaitedRequests::Request> taken
        = awaited.takeAnswer(answer(Kind(kind), clidoid, orderId), connection);
    QCOMPARE(bool(taken), paired >= 0);
    if (paired < 0)
        return;
    QCOMPARE(taken->ticket, tickets.at(paired));
    QVERIFY(!awaited.contains(taken->ticket));
    // Taken once: the same answer again takes another request or none.
    const std::optional<TradeAwaitedRequests::Request> again
        = awaited.takeAnswer(answer(Kind(kind), clidoid, orderId), connection);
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
    const auto first = awaited.takeAnswer(answer(Kind::Order, "0"), 1);
    const auto second = awaited.takeAnswer(answer(Kind::Order, "0"), 1);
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
    const auto one = awaited.takeAnswer(answer(Kind::Order, "0", "501"), 1);
    QVERIFY(one && one->ticket == first);
    // The same order again is a repeat: the second order still waits.
    QVERIFY(!awaited.takeAnswer(answer(Kind::Order, "0", "501"), 1));
    QVERIFY(awaited.contains(second));
    const auto two = awaited.takeAnswer(answer(Kind::Order, "0", "502"), 1);
    QVERIFY(two && two->ticket == second);
    // An answer naming no order cannot be told from a repeat: it takes the
    // oldest order awaited.
    const quint64 third = awaited.add(Kind::Order, 0, TradeAction::Order, "c", 1);
    const auto three = awaited.takeAnswer(answer(Kind::Order, "0"), 1);
    QVERIFY(three && three->ticket == third);
}

void tst_TradeAwaitedRequests::repeatsOnlyWithinTheirNumbering_data()
{
    // Two requests; the answer to the first, then the same answer's id
    // (with the second's clidoid) for the second.
    QTest::addColumn<QList<Sent>>("sent");
    QTest::addColumn<int>("firstResult");
    QTest::addColumn<int>("secondResult");
    QTest::addColumn<bool>("secondPaired");

    const Sent order{Kind::Order, 0, 1, TradeAction::Order};
    const Sent take{Kind::Order, 0, 1, TradeAction::Take};
    const Sent close{Kind::Order, 501, 1, TradeAction::BatchClose};
    QTest::newRow("a new order's success again: a repeat") << QList<Sent>{order, order} << 1 << 1 << false;
    QTest::newRow("a take's success again: a repeat") << QList<Sent>{take, take} << 1 << 1 << false;
    QTest::newRow("a new order named by a take's position id") << QList<Sent>{take, order} << 1 << 1 << true;
    QTest::newRow("a take named by a new order's order id") << QList<Sent>{order, take} << 1 << 1 << true;
    QTest::newRow("a new order named by a close's position id") << QList<Sent>{close, order} << 1 << 1 << true;
    QTest::newRow("a close sent again, named by its position again") << QList<Sent>{close, close} << 4 << 1 << true;
    QTest::newRow("a close placed twice names its position twice") << QList<Sent>{close, close} << 1 << 1 << true;
    QTest::newRow("a refusal's id marks no order placed") << QList<Sent>{order, order} << 3 << 1 << true;
    QTest::newRow("a refusal with the id of a success") << QList<Sent>{order, order} << 1 << 3 << true;
}

void tst_TradeAwaitedRequests::repeatsOnlyWithinTheirNumbering()
{
    QFETCH(QList<Sent>, sent);
    QFETCH(int, firstResult);
    QFETCH(int, secondResult);
    QFETCH(bool, secondPaired);
    TradeAwaitedRequests awaited;
    const QList<quint64> tickets = addAll(awaited, sent);
    const QString first = QString::number(sent.at(0).key);
    const QString second = QString::number(sent.at(1).key);
    const auto one = awaited.takeAnswer(answer(Kind::Order, first, "501", firstResult), 1);
    QVERIFY(one && one->ticket == tickets.at(0));
    const auto two = awaited.takeAnswer(answer(Kind::Order, second, "501", secondResult), 1);
    QCOMPARE(bool(two), secondPaired);
    QCOMPARE(awaited.contains(tickets.at(1)), !secondPaired);
    // On another connection the same id is no repeat.
    if (!secondPaired) {
        const quint64 elsewhere = awaited.add(Kind::Order, sent.at(1).key, sent.at(1).action, "e", 2);
        const auto three = awaited.takeAnswer(answer(Kind::Order, second, "501", secondResult), 2);
        QVERIFY(three && three->ticket == elsewhere);
    }
}

void tst_TradeAwaitedRequests::answerRetiresWhatWentBefore_data()
{
    QTest::addColumn<QList<Sent>>("sent");
    // The index of the request an answer is paired with.
    QTest::addColumn<int>("answered");
    // The indexes of the requests it shows lost, in the order sent.
    QTest::addColumn<QList<int>>("lost");

    const Sent order{Kind::Order, 0, 1, TradeAction::Order};
    const Sent close7{Kind::Order, 7, 1, TradeAction::BatchClose};
    const Sent close8{Kind::Order, 8, 1, TradeAction::BatchClose};
    const Sent load{Kind::AccountLoad, 0, 1, TradeAction::Refresh};
    const Sent change{Kind::StopLoss, 7, 1, TradeAction::StopLoss};
    const Sent cancel{Kind::Cancel, 11, 1, TradeAction::Cancel};
    const Sent delivery{Kind::Delivery, 7, 1, TradeAction::Delivery};
    QTest::newRow("an account load's answer: the order before it") << QList<Sent>{order, load} << 1 << QList<int>{0};
    QTest::newRow("an account load's answer: every kind before it, none after")
        << QList<Sent>{change, cancel, close7, delivery, load, order} << 4 << QList<int>{0, 1, 2, 3};
    QTest::newRow("an order's answer: the stop-loss change and the load before it")
        << QList<Sent>{change, load, order} << 2 << QList<int>{0, 1};
    QTest::newRow("a close's answer: no order before it, answered in any order")
        << QList<Sent>{close7, order, close8} << 2 << QList<int>{};
    QTest::newRow("a cancel's answer: the orders before it")
        << QList<Sent>{order, close7, cancel} << 2 << QList<int>{0, 1};
    QTest::newRow("a stop-loss answer: the delivery before it") << QList<Sent>{delivery, change} << 1 << QList<int>{0};
    QTest::newRow("the first answer: nothing") << QList<Sent>{load, order, change} << 0 << QList<int>{};
    const Sent elsewhere{Kind::StopLoss, 8, 2, TradeAction::StopLoss};
    QTest::newRow("another connection's requests stay") << QList<Sent>{elsewhere, order, load} << 2 << QList<int>{1};
}

void tst_TradeAwaitedRequests::answerRetiresWhatWentBefore()
{
    QFETCH(QList<Sent>, sent);
    QFETCH(int, answered);
    QFETCH(QList<int>, lost);
    TradeAwaitedRequests awaited;
    const QList<quint64> tickets = addAll(awaited, sent);
    const std::optional<TradeAwaitedRequests::Request> request = awaited.find(tickets.at(answered));
    QVERIFY(request);
    QList<quint64> expected;
    for (int index : lost)
        expected.append(tickets.at(index));
    QList<quint64> taken;
    for (const TradeAwaitedRequests::Request& each : awaited.takeOvertaken(*request))
        taken.append(each.ticket);
    QCOMPARE(taken, expected);
    for (int i = 0; i < tickets.size(); ++i)
        QCOMPARE(awaited.contains(tickets.at(i)), !lost.contains(i));
}

QTEST_GUILESS_MAIN(tst_TradeAwaitedRequests)
#include "tst_TradeAwaitedRequests.moc"
