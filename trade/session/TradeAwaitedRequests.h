#pragma once

#include "OrderResultText.h"
#include "TradeNotSentText.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The requests of the trade link that await an answer, in the order sent,
// each under a ticket and the number of the connection it went out on. An
// answer is paired with the request it answers on its own connection: a
// cancel by its order id, an order or a close by the position id it
// carries back ("clidoid"; "0" for a new order or a take), a stop-loss
// change by the position id where the answer carries one, and otherwise
// (a new order, a delivery, an account load, an answer without an id) with
// the oldest request of its kind, as one connection answers in order. An
// id that is there but names nothing awaited, or reads as no number,
// answers nothing; nor does an order's answer that repeats the success of
// one already paired on its connection in the same numbering (the order
// id of a new order, the position id of a take). A request stays until
// its answer comes, until an answer to a later request of its connection
// shows its answer lost (overtaken()), or until its connection ends.
// GUI thread only.
class TradeAwaitedRequests
{
public:
    // What a request asks; its answer has the same Bc.
    enum class Kind {
        Order,       // add_order
        Cancel,      // del_order
        StopLoss,    // update_position
        Delivery,    // delivery
        AccountLoad, // load_userinfo
    };
    // Who shows the answer when it comes.
    enum class Waiter {
        // The sender does not wait: only what the session always shows.
        Nobody,
        // A window waits and shows it.
        Window,
        // Its window stopped waiting (its wait ran out, or it closed): the
        // session shows it, naming the request.
        Session,
    };

    struct Request
    {
        quint64 ticket = 0;
        quint64 connection = 0;
        Kind kind = Kind::Order;
        // The order id of a cancel; the position id of a close, a stop-loss
        // change or a delivery; 0 for a new order or a take.
        int key = 0;
        // What the user is told when its connection ends.
        TradeAction action = TradeAction::Order;
        // The request as the user knows it: commodity, side, quantity, price.
        QString name;
        Waiter waiter = Waiter::Nobody;
        // The words of an order's result when the session shows it.
        OrderResultTexts texts = OrderResultTexts::OrderDialog;
        // Its window's wait ran out: the user was told that no answer came.
        bool noAnswerTold = false;
    };

    // An answer as it names what it answers.
    struct Answer
    {
        Kind kind = Kind::Order;
        // "clidoid" as text; empty when the answer carries none.
        QString clidoid;
        // "orderid" as text; empty when the answer carries none.
        QString orderId;
        qint32 result = 0;
    };

    // Account loads kept at most; the oldest goes first (a server that
    // answers no load must not grow the list).
    static constexpr int maxAccountLoads() { return 64; }
    // The ids of paired successes kept to know repeats by.
    static constexpr int maxOrderIdsKept() { return 64; }

    // Records a request that went out on connection; returns its ticket,
    // from 1 upwards, never given twice.
    quint64 add(Kind kind, int key, TradeAction action, const QString& name, quint64 connection);
    // The ticket the next request will get.
    quint64 nextTicket() const { return m_next; }
    bool contains(quint64 ticket) const;
    // The request of ticket; none when it is not awaited.
    std::optional<Request> find(quint64 ticket) const;
    // The orders awaited that close the position of positionId, in the
    // order sent.
    QList<Request> closesOf(int positionId) const;
    // Who shows ticket's answer from now on; false when it is not awaited.
    bool setWaiter(quint64 ticket, Waiter waiter, OrderResultTexts texts = OrderResultTexts::OrderDialog,
                   bool noAnswerTold = false);

    // The request answer answers, when it came on connection, taken out;
    // none when nothing awaited fits, or for a repeat.
    std::optional<Request> takeAnswer(const Answer& answer, quint64 connection);
    // Takes out the requests that answered's answer shows lost: those still
    // awaited that went out before it on its connection. Orders may be
    // answered in any order among themselves (the rows of a batch close
    // each by its own position id), so an order's answer takes no order
    // out; an answer of any other kind, the account load every answer asks
    // for, does. In the order sent.
    QList<Request> takeOvertaken(const Request& answered);
    // Takes out the requests of connections numbered below standing, or
    // every request when standing is 0 (no connection stands): their
    // answers will never come. In the order sent.
    QList<Request> takeEnded(quint64 standing);

    // How an id the answer carries as text names a request: not at all
    // (empty), by a number, or unreadably (any other text).
    enum class IdState { None, Number, Unreadable };
    static IdState idOf(const QString& text, int* id);

private:
    // The index of the oldest request of kind on connection (any connection
    // for 0) that fits (any for none); -1 when there is none.
    int oldest(Kind kind, quint64 connection, const std::function<bool(const Request&)>& fits) const;
    // Where the request an order's answer names is; -1 for none, or for a
    // repeat.
    int orderAnswered(const Answer& answer, quint64 connection);

    // A success already paired: what numbers its id, and the id.
    struct PairedId
    {
        quint64 connection = 0;
        TradeAction numbering = TradeAction::Order;
        int id = 0;
    };

    QList<Request> m_requests;
    quint64 m_next = 1;
    QList<PairedId> m_pairedIds;
};
