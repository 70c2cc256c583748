/*
 * Exercises the store of requests awaiting an answer directly, with no server and no windows.
 * Requests are added with a kind, a key, a connection and a deadline, and are recognised
 * afterwards by their ticket. Answers, ended connections or a whole kind then take requests out,
 * and held() tells which ones are left. A request that has been taken belongs to the test, which
 * deletes it through Taken or qDeleteAll(). The later tests follow a single request through its
 * states and through its deadline.
 */
#include "TradeAwaitedRequests.h"

#include <QSignalSpy>
#include <QtTest>
#include <limits>
#include <memory>

// How the session pairs an answer with the request it answers: which of
// the requests awaited on a connection an answer of each kind takes (by
// ids of every 32-bit width), that it takes no other, and what is left when
// a connection ends; where a request stands as its window waits.
class tst_TradeAwaitedRequests : public QObject
{
    Q_OBJECT

private slots:
    void pairing_data();
    void pairing();
    void endedConnectionsLeaveTheStandingOne();
    // The requests of one kind on one connection, taken together, leave
    // every other.
    void kindTakenOnItsConnectionAlone();
    void accountLoadsAreBounded();
    void repeatedOrderAnswerAnswersNothing();
    void repeatsOnlyWithinTheirNumbering_data();
    void repeatsOnlyWithinTheirNumbering();
    void answerTakesNoOther_data();
    void answerTakesNoOther();
    // Each request keeps its own deadline: the earliest is the next one due,
    // and every request whose deadline has come is due, whatever its kind.
    void eachRequestHasItsDeadline();
    void stateFollowsItsWindow();
};

namespace {

using Kind = TradeAwaitedRequests::Kind;
using Taken = std::unique_ptr<TradeRequest>;

// A request as a row writes it: kind, id, connection, and what it is.
struct Sent
{
    // Rows that give only kind, key and connection leave the action at Order, even for a cancel or
    // a stop-loss. Rows where the action decides the outcome write it out.
    Kind kind;
    quint32 key;
    quint64 connection;
    TradeAction action = TradeAction::Order;
};

// The result defaults to 1, the value the repeat rows use for a success, so only tests about
// repeats and refusals need to pass another.
TradeAwaitedRequests::Answer answer(Kind kind, const QString& clidoid, const QString& orderId = QString(),
                                    qint32 result = 1)
{
    return TradeAwaitedRequests::Answer{kind, clidoid, orderId, result};
}

TradeRequest* addRequest(TradeAwaitedRequests& awaited, Kind kind, quint32 key, TradeAction action, const QString& name,
                         quint64 connection, qint64 deadline = 0)
{
    // The flag after the key is worked out from it: key 0 gives true, key 7 gives false, so a row
    // cannot state the two differently. The returned pointer may be used while the request is
    // held; after a take it is the taker's to delete.
    return awaited.add({kind, key, key == 0, action, name, connection, 0, deadline});
}

quint64 add(TradeAwaitedRequests& awaited, Kind kind, quint32 key, TradeAction action, const QString& name,
            quint64 connection)
{
    return addRequest(awaited, kind, key, action, name, connection)->ticket();
}

// The request of ticket is still held.
bool held(const TradeAwaitedRequests& awaited, quint64 ticket)
{
    // Asking for what is due at the largest time lists the held requests without taking them.
    // dueBy() leaves out a deadline equal to its argument, so this works as long as deadlines stay
    // below that maximum, as the 0 set by add() does.
    for (const TradeRequest* request : awaited.dueBy(std::numeric_limits<qint64>::max())) {
        if (request->ticket() == ticket)
            return true;
    }
    return false;
}

// Tickets come back in the order of sent, so an index into a row's list is also the index of its
// ticket.
QList<quint64> addAll(TradeAwaitedRequests& awaited, const QList<Sent>& sent)
{
    QList<quint64> tickets;
    for (const Sent& each : sent)
        tickets.append(add(awaited, each.kind, each.key, each.action, QStringLiteral("r"), each.connection));
    return tickets;
}

} // namespace

// QtTest needs this to carry the list in a data column. It has to stand at global scope, outside
// the unnamed namespace, and before the first addColumn() that uses the type.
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

    // New orders (key 0) at 0 and 2 alternate with closes of position 7 at 1 and 3. An answer "0"
    // must therefore give 0 and an answer "7" must give 1: the key is matched first, then the
    // oldest wins.
    const QList<Sent> orders{{Kind::Order, 0, 1}, {Kind::Order, 7, 1}, {Kind::Order, 0, 1}, {Kind::Order, 7, 1}};
    QTest::newRow("a new order's answer takes the oldest new order") << orders << int(Kind::Order) << quint64(1) << "0"
                                                                     << "" << 0;
    QTest::newRow("a close's answer takes its position's oldest close")
        << orders << int(Kind::Order) << quint64(1) << "7"
        << "" << 1;
    // The close stands first here on purpose: if an empty id were read as 0, the answer would take
    // the new order at 1 instead of the oldest at 0.
    QTest::newRow("an answer without an id takes the oldest order")
        << QList<Sent>{{Kind::Order, 7, 1}, {Kind::Order, 0, 1}} << int(Kind::Order) << quint64(1) << ""
        << "" << 0;
    // Text that is no number differs from an empty id: it does not fall back to the oldest order,
    // nor does it count as 0.
    QTest::newRow("an order's answer naming no position it was sent takes nothing")
        << orders << int(Kind::Order) << quint64(1) << "null"
        << "" << -1;
    QTest::newRow("a close of a position not awaited takes nothing") << orders << int(Kind::Order) << quint64(1) << "8"
                                                                     << "" << -1;
    QTest::newRow("an answer on another connection takes nothing") << orders << int(Kind::Order) << quint64(2) << "0"
                                                                   << "" << -1;
    QTest::newRow("an answer of no connection takes nothing") << orders << int(Kind::Order) << quint64(0) << "0"
                                                              << "" << -1;
    // Order id 0 would take the oldest cancel on its own connection, but the answer comes with
    // connection 0 while the cancels wait on 1 and 2, so the fallback finds nothing.
    QTest::newRow("a cancel's answer on another connection takes nothing")
        << QList<Sent>{{Kind::Cancel, 11, 1}, {Kind::Cancel, 0, 2}} << int(Kind::Cancel) << quint64(0) << ""
        << "0" << -1;
    QTest::newRow("no order awaited") << QList<Sent>{{Kind::Cancel, 11, 1}} << int(Kind::Order) << quint64(1) << "0"
                                      << "" << -1;

    // Cancels are matched by the answer's order id, not by its clidoid, which stays empty in these
    // rows.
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
    // The whole text must be a number. Reading only the leading digits would give 12 and wrongly
    // take the cancel at 1.
    QTest::newRow("a cancel's answer whose order id reads as no number takes nothing")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "12x" << -1;
    QTest::newRow("a cancel's answer whose order id is null takes nothing")
        << cancels << int(Kind::Cancel) << quint64(1) << ""
        << "null" << -1;

    // Stop-loss changes are matched by clidoid, which names the position. Only an empty one falls
    // back to the oldest; an unknown number or a text such as "pos8" takes nothing.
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

    // The second key equals the text in the answer, yet the first delivery must be taken. This
    // shows that a delivery's clidoid is not compared with the keys at all.
    const QList<Sent> deliveries{{Kind::Delivery, 7, 1}, {Kind::Delivery, 111111, 1}};
    QTest::newRow("a delivery's echoed text is no position: the oldest delivery")
        << deliveries << int(Kind::Delivery) << quint64(1) << "111111"
        << "" << 0;
    QTest::newRow("a load takes the oldest load of its connection")
        << QList<Sent>{{Kind::AccountLoad, 0, 1}, {Kind::AccountLoad, 0, 2}} << int(Kind::AccountLoad) << quint64(2)
        << ""
        << "" << 1;

    // Order ids go out unsigned, position ids signed: each id as the centre
    // may write its 32 bits back.
    const struct
    {
        quint32 id;
        const char* asSent;
        // The same 32 bits read as a signed number, which is the id minus 4294967296: 3000000000
        // becomes -1294967296. It is null for 2147483647, where both readings are the same.
        const char* otherForm;
    } ids[] = {{2147483647u, "2147483647", nullptr},
               {2147483648u, "2147483648", "-2147483648"},
               {3000000000u, "3000000000", "-1294967296"},
               {4294967295u, "4294967295", "-1"}};
    for (const auto& id : ids) {
        // Each wide id comes second within its kind, after 11 or 7. A match that failed and fell
        // back to the oldest would give 0 or 2 and not the expected 1 or 3.
        const QList<Sent> both{
            {Kind::Cancel, 11, 1}, {Kind::Cancel, id.id, 1}, {Kind::StopLoss, 7, 1}, {Kind::StopLoss, id.id, 1}};
        QTest::addRow("a cancel's answer naming order %s", id.asSent)
            << both << int(Kind::Cancel) << quint64(1) << "" << id.asSent << 1;
        QTest::addRow("a stop-loss answer naming position %s", id.asSent)
            << both << int(Kind::StopLoss) << quint64(1) << id.asSent << "" << 3;
        if (id.otherForm) {
            QTest::addRow("a cancel's answer naming order %s signed", id.asSent)
                << both << int(Kind::Cancel) << quint64(1) << "" << id.otherForm << 1;
            QTest::addRow("a stop-loss answer naming position %s signed", id.asSent)
                << both << int(Kind::StopLoss) << quint64(1) << id.otherForm << "" << 3;
        }
    }
    // Cut to 32 bits, 4294967296 would become 0 and hit the cancel with key 0, which is why that
    // cancel is in the list. An id out of range has to be refused before it is narrowed.
    const QList<Sent> wide{{Kind::Cancel, 0u, 1}, {Kind::Cancel, 4294967295u, 1}};
    QTest::newRow("a cancel's answer naming an id past 32 bits takes nothing")
        << wide << int(Kind::Cancel) << quint64(1) << ""
        << "4294967296" << -1;
    QTest::newRow("a cancel's answer naming an id below 32 bits signed takes nothing")
        << wide << int(Kind::Cancel) << quint64(1) << ""
        << "-2147483649" << -1;
}

// Each row runs on a fresh store, so neither tickets nor remembered answers carry over from one
// row to the next.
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
    const Taken taken(awaited.takeAnswer(answer(Kind(kind), clidoid, orderId), connection));
    // Settles whether anything was taken before the ticket is read, since taken is null in the
    // rows that expect -1.
    QCOMPARE(bool(taken), paired >= 0);
    if (paired < 0)
        return;
    QCOMPARE(taken->ticket(), tickets.at(paired));
    QVERIFY(!held(awaited, taken->ticket()));
    // Taken once: the same answer again takes another request or none.
    const Taken again(awaited.takeAnswer(answer(Kind(kind), clidoid, orderId), connection));
    QVERIFY(!again || again->ticket() != taken->ticket());
}

void tst_TradeAwaitedRequests::endedConnectionsLeaveTheStandingOne()
{
    TradeAwaitedRequests awaited;
    const quint64 first = add(awaited, Kind::Order, 0, TradeAction::Order, "a", 1);
    const quint64 second = add(awaited, Kind::Cancel, 11, TradeAction::Cancel, "b", 2);
    const quint64 third = add(awaited, Kind::Order, 0, TradeAction::Order, "c", 3);
    QVERIFY(first < second && second < third);
    // nextTicket() is one past the newest ticket, so a caller can tell which ticket the next
    // request will get.
    QCOMPARE(awaited.nextTicket(), third + 1);

    // The argument is the connection that still stands: requests of connections 1 and 2 are handed
    // out, oldest first, and the one on 3 stays.
    const QList<TradeRequest*> ended = awaited.takeEnded(3);
    QCOMPARE(ended.size(), 2);
    QCOMPARE(ended.at(0)->ticket(), first);
    QCOMPARE(ended.at(1)->ticket(), second);
    QCOMPARE(ended.at(1)->name(), QStringLiteral("b"));
    qDeleteAll(ended);
    QVERIFY(held(awaited, third));
    // What was handed out is gone from the store, so asking again gives nothing and no request is
    // deleted twice.
    QVERIFY(awaited.takeEnded(3).isEmpty());
    // No connection standing: the last one ended too.
    const QList<TradeRequest*> last = awaited.takeEnded(0);
    QCOMPARE(last.size(), 1);
    qDeleteAll(last);
    QVERIFY(!held(awaited, third));
    // Tickets are never given twice.
    QVERIFY(add(awaited, Kind::Order, 0, TradeAction::Order, "d", 4) > third);
}

void tst_TradeAwaitedRequests::kindTakenOnItsConnectionAlone()
{
    // The order and the load of connection 2 stand between the two wanted loads, so the take has
    // to skip over both and still keep the order of sending.
    TradeAwaitedRequests awaited;
    const quint64 first = add(awaited, Kind::AccountLoad, 0, TradeAction::Refresh, QString(), 1);
    const quint64 order = add(awaited, Kind::Order, 0, TradeAction::Order, "o", 1);
    const quint64 elsewhere = add(awaited, Kind::AccountLoad, 0, TradeAction::Refresh, QString(), 2);
    const quint64 second = add(awaited, Kind::AccountLoad, 0, TradeAction::Refresh, QString(), 1);

    const QList<TradeRequest*> taken = awaited.takeKind(Kind::AccountLoad, 1);
    QCOMPARE(taken.size(), 2);
    QCOMPARE(taken.at(0)->ticket(), first);
    QCOMPARE(taken.at(1)->ticket(), second);
    qDeleteAll(taken);
    QVERIFY(held(awaited, order));
    QVERIFY(held(awaited, elsewhere));
    QVERIFY(awaited.takeKind(Kind::AccountLoad, 1).isEmpty());
    // Passing 0 takes what is left on every connection, here the order and the load elsewhere, so
    // that both are deleted.
    qDeleteAll(awaited.takeEnded(0));
}

void tst_TradeAwaitedRequests::accountLoadsAreBounded()
{
    TradeAwaitedRequests awaited;
    // Added before the loads, the order is the oldest request of all. A limit that dropped the
    // oldest of any kind would lose it first.
    const quint64 order = add(awaited, Kind::Order, 0, TradeAction::Order, "o", 1);
    QList<quint64> loads;
    // Five more than the limit are added, so loads 0 to 4 must make room and the load at index 5
    // is the oldest one kept.
    for (int i = 0; i < TradeAwaitedRequests::maxAccountLoads() + 5; ++i)
        loads.append(add(awaited, Kind::AccountLoad, 0, TradeAction::Refresh, QString(), 1));
    // The oldest loads went; the order stays.
    QVERIFY(held(awaited, order));
    for (int i = 0; i < 5; ++i)
        QVERIFY(!held(awaited, loads.at(i)));
    for (int i = 5; i < loads.size(); ++i)
        QVERIFY(held(awaited, loads.at(i)));
    // The limit's worth of loads plus the one order, which shows that dropped loads are not handed
    // out a second time.
    const QList<TradeRequest*> ended = awaited.takeEnded(0);
    QCOMPARE(ended.size(), TradeAwaitedRequests::maxAccountLoads() + 1);
    qDeleteAll(ended);
    // Carries out deletes that are still deferred, as the test body runs no event loop that would
    // do so.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_TradeAwaitedRequests::stateFollowsItsWindow()
{
    TradeAwaitedRequests awaited;
    QObject window;
    QList<TradeRequest*> sent;
    // All four are watched by one window; the names say what happens to each, and the checks below
    // reach them by index. The raw pointers stay valid because nothing is taken from the store
    // until the end.
    for (const char* name : {"closed", "told", "closed then opened again", "lost"}) {
        sent.append(addRequest(awaited, Kind::Order, 0, TradeAction::Order, name, 1));
        sent.last()->watch(&window, nullptr, true);
    }
    QCOMPARE(awaited.watchedBy(&window).size(), 4);
    sent.at(0)->handOver();
    sent.at(2)->handOver();
    // Watching again after handOver() brings the request back to Awaiting. Request 0 is handed
    // over and not watched again, so it alone ends up unattended.
    sent.at(2)->watch(&window, nullptr, true);
    const QList<TradeRequest::State> states{TradeRequest::State::HandedOver, TradeRequest::State::Awaiting,
                                            TradeRequest::State::Awaiting, TradeRequest::State::Awaiting};
    for (int i = 0; i < sent.size(); ++i)
        QCOMPARE(sent.at(i)->state(), states.at(i));
    // A closed window hears no more; nobody waits for the one handed over.
    QCOMPARE(awaited.watchedBy(&window), (QList<TradeRequest*>{sent.at(1), sent.at(2), sent.at(3)}));
    QVERIFY(sent.at(0)->unattended());
    QVERIFY(!sent.at(2)->unattended());

    // A request ends once: told, lost or answered, nothing after that
    // speaks for it.
    QSignalSpy toldAnswered(sent.at(1), &TradeRequest::answered);
    QSignalSpy told(sent.at(1), &TradeRequest::unanswered);
    QSignalSpy lostTold(sent.at(3), &TradeRequest::unanswered);
    QSignalSpy lost(sent.at(3), &TradeRequest::lost);
    // The first call settles the request as Unanswered. The repeat, the answer and the loss that
    // follow must neither send a signal nor change the state.
    sent.at(1)->tellUnanswered();
    sent.at(1)->tellUnanswered();
    sent.at(1)->answer(1);
    sent.at(1)->lose();
    sent.at(3)->lose();
    sent.at(3)->tellUnanswered();
    sent.at(3)->answer(1);
    QCOMPARE(told.size(), 1);
    QCOMPARE(toldAnswered.size(), 0);
    QCOMPARE(sent.at(1)->state(), TradeRequest::State::Unanswered);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lostTold.size(), 0);
    QCOMPARE(sent.at(3)->state(), TradeRequest::State::Lost);
    // Request 0 has no window waiting and request 2 has one again; both still take an answer. The
    // first result, 3, is the one reported, and the 1 after it is ignored.
    for (int i : {0, 2}) {
        QSignalSpy answered(sent.at(i), &TradeRequest::answered);
        sent.at(i)->answer(3);
        sent.at(i)->answer(1);
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.at(0).at(0).toInt(), 3);
        QCOMPARE(sent.at(i)->state(), TradeRequest::State::Answered);
    }
    qDeleteAll(awaited.takeEnded(0));
}

void tst_TradeAwaitedRequests::repeatedOrderAnswerAnswersNothing()
{
    TradeAwaitedRequests awaited;
    // Both orders have key 0, so clidoid "0" fits either one. Only the order id in the answer can
    // show that 501 has been used already.
    const quint64 first = add(awaited, Kind::Order, 0, TradeAction::Order, "a", 1);
    const quint64 second = add(awaited, Kind::Order, 0, TradeAction::Order, "b", 1);
    const Taken one(awaited.takeAnswer(answer(Kind::Order, "0", "501"), 1));
    QVERIFY(one && one->ticket() == first);
    // The same order again is a repeat: the second order still waits.
    QVERIFY(!awaited.takeAnswer(answer(Kind::Order, "0", "501"), 1));
    QVERIFY(held(awaited, second));
    const Taken two(awaited.takeAnswer(answer(Kind::Order, "0", "502"), 1));
    QVERIFY(two && two->ticket() == second);
    // An answer naming no order cannot be told from a repeat: it takes the
    // oldest order awaited.
    const quint64 third = add(awaited, Kind::Order, 0, TradeAction::Order, "c", 1);
    const Taken three(awaited.takeAnswer(answer(Kind::Order, "0"), 1));
    QVERIFY(three && three->ticket() == third);
}

void tst_TradeAwaitedRequests::repeatsOnlyWithinTheirNumbering_data()
{
    // Two requests; the answer to the first, then the same answer's id
    // (with the second's clidoid) for the second.
    QTest::addColumn<QList<Sent>>("sent");
    QTest::addColumn<int>("firstResult");
    QTest::addColumn<int>("secondResult");
    QTest::addColumn<bool>("secondPaired");

    // Order and take share the kind and the key and differ only in their action, so the action has
    // to decide whether two equal ids come from the same numbering.
    const Sent order{Kind::Order, 0, 1, TradeAction::Order};
    const Sent take{Kind::Order, 0, 1, TradeAction::Take};
    // The key 501 is the id that the test puts in both answers, so a close's position has the same
    // number as an order or a take answered before or after it.
    const Sent close{Kind::Order, 501, 1, TradeAction::BatchClose};
    QTest::newRow("a new order's success again: a repeat") << QList<Sent>{order, order} << 1 << 1 << false;
    QTest::newRow("a take's success again: a repeat") << QList<Sent>{take, take} << 1 << 1 << false;
    QTest::newRow("a new order named by a take's position id") << QList<Sent>{take, order} << 1 << 1 << true;
    QTest::newRow("a take named by a new order's order id") << QList<Sent>{order, take} << 1 << 1 << true;
    QTest::newRow("a new order named by a close's position id") << QList<Sent>{close, order} << 1 << 1 << true;
    // Two closes with the same key are no repeat, whether the first result is 4 or 1: a position's
    // number may come back with each close, so the second close is answered too.
    QTest::newRow("a close sent again, named by its position again") << QList<Sent>{close, close} << 4 << 1 << true;
    QTest::newRow("a close placed twice names its position twice") << QList<Sent>{close, close} << 1 << 1 << true;
    // An id is remembered only from a success and compared only with a success. With results 3
    // then 1 nothing was remembered; with 1 then 3 the refusal is not held against the stored 501.
    // The second order is paired both times.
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
    // The clidoid repeats the key of each request: "0" for an order or a take, "501" for a close.
    const QString first = QString::number(sent.at(0).key);
    const QString second = QString::number(sent.at(1).key);
    const Taken one(awaited.takeAnswer(answer(Kind::Order, first, "501", firstResult), 1));
    QVERIFY(one && one->ticket() == tickets.at(0));
    const Taken two(awaited.takeAnswer(answer(Kind::Order, second, "501", secondResult), 1));
    QCOMPARE(bool(two), secondPaired);
    // A repeat must leave the second request waiting, while a pairing must remove it.
    QCOMPARE(bool(held(awaited, tickets.at(1))), !secondPaired);
    // On another connection the same id is no repeat.
    if (!secondPaired) {
        // The request with the same key on connection 1 is still held at this point, so the ticket
        // also proves that the answer went to connection 2.
        const quint64 elsewhere = add(awaited, Kind::Order, sent.at(1).key, sent.at(1).action, "e", 2);
        const Taken three(awaited.takeAnswer(answer(Kind::Order, second, "501", secondResult), 2));
        QVERIFY(three && three->ticket() == elsewhere);
    }
}

void tst_TradeAwaitedRequests::answerTakesNoOther_data()
{
    QTest::addColumn<QList<Sent>>("sent");
    // The index of the request an answer is paired with.
    QTest::addColumn<int>("answered");

    const Sent order{Kind::Order, 0, 1, TradeAction::Order};
    const Sent close7{Kind::Order, 7, 1, TradeAction::BatchClose};
    const Sent load{Kind::AccountLoad, 0, 1, TradeAction::Refresh};
    const Sent change{Kind::StopLoss, 7, 1, TradeAction::StopLoss};
    const Sent cancel{Kind::Cancel, 11, 1, TradeAction::Cancel};
    const Sent delivery{Kind::Delivery, 7, 1, TradeAction::Delivery};
    // In each row the answered request is the last one sent. Taking the oldest without regard to
    // kind would give index 0 and fail.
    QTest::newRow("an account load's answer, every kind sent before it")
        << QList<Sent>{change, cancel, close7, delivery, order, load} << 5;
    QTest::newRow("a cancel's answer, an order before it") << QList<Sent>{order, close7, cancel} << 2;
    QTest::newRow("an order's answer, a stop-loss change and a load before it")
        << QList<Sent>{change, load, order} << 2;
    QTest::newRow("a stop-loss answer, a delivery before it") << QList<Sent>{delivery, change} << 1;
}

void tst_TradeAwaitedRequests::answerTakesNoOther()
{
    QFETCH(QList<Sent>, sent);
    QFETCH(int, answered);
    TradeAwaitedRequests awaited;
    const QList<quint64> tickets = addAll(awaited, sent);
    const Sent& which = sent.at(answered);
    // A cancel is named by its order id and the other kinds by their clidoid, so the key goes into
    // the one field that fits. The change, the close and the delivery all have key 7, which leaves
    // the kind to tell them apart.
    const QString id = which.kind == Kind::Cancel ? QString() : QString::number(which.key);
    const QString orderId = which.kind == Kind::Cancel ? QString::number(which.key) : QString();
    const Taken taken(awaited.takeAnswer(answer(which.kind, id, orderId), 1));
    QVERIFY(taken);
    QCOMPARE(taken->ticket(), tickets.at(answered));
    // The others may still be answered, each by its own.
    for (int i = 0; i < tickets.size(); ++i)
        QCOMPARE(bool(held(awaited, tickets.at(i))), i != answered);
}

void tst_TradeAwaitedRequests::eachRequestHasItsDeadline()
{
    TradeAwaitedRequests awaited;
    // With nothing awaited the earliest deadline is -1 and not 0, as 0 is a deadline that a
    // request can have.
    QCOMPARE(awaited.earliestDeadline(), qint64(-1));
    QVERIFY(awaited.dueBy(std::numeric_limits<qint64>::max()).isEmpty());
    // Sent in this order, due in another: a load, an order, a cancel.
    TradeRequest* load = addRequest(awaited, Kind::AccountLoad, 0, TradeAction::Refresh, QString(), 2, 30000);
    TradeRequest* order = addRequest(awaited, Kind::Order, 0, TradeAction::Order, "o", 2, 20000);
    TradeRequest* cancel = addRequest(awaited, Kind::Cancel, 11, TradeAction::Cancel, "c", 1, 20000);
    QCOMPARE(awaited.earliestDeadline(), qint64(20000));
    // Sent within the millisecond read as 0, a request has had its 20 s
    // only once the clock reads past 20000.
    QVERIFY(awaited.dueBy(20000).isEmpty());
    // The lists follow the order of sending, not of deadline: at 30001 the load comes first
    // although it falls due last.
    QCOMPARE(awaited.dueBy(20001), (QList<TradeRequest*>{order, cancel}));
    QCOMPARE(awaited.dueBy(30001), (QList<TradeRequest*>{load, order, cancel}));
    // Answered, the order no longer counts; ended with its connection, nor
    // does the cancel.
    const Taken taken(awaited.takeAnswer(answer(Kind::Order, "0"), 2));
    QCOMPARE(taken.get(), order);
    // The order is gone, but the cancel on connection 1 has the same deadline, so the earliest
    // does not move yet.
    QCOMPARE(awaited.earliestDeadline(), qint64(20000));
    // Connection 2 still stands, so only the cancel is taken. That leaves the load, and the
    // earliest deadline moves to 30000.
    qDeleteAll(awaited.takeEnded(2));
    QCOMPARE(awaited.earliestDeadline(), qint64(30000));
    QCOMPARE(awaited.dueBy(30001), QList<TradeRequest*>{load});
    qDeleteAll(awaited.takeEnded(0));
    QCOMPARE(awaited.earliestDeadline(), qint64(-1));
}

// No widgets are used, and the watching window is a plain QObject, so a core application without a
// display is enough.
QTEST_GUILESS_MAIN(tst_TradeAwaitedRequests)
#include "tst_TradeAwaitedRequests.moc"
