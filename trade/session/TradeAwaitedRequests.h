#pragma once

#include "OrderResultText.h"
#include "TradeNotSentText.h"

#include <QList>
#include <QPair>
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
// order's answer whose "clidoid" is no number answers nothing, nor one
// that repeats the order id of one already paired on its connection. A
// request stays until its answer comes or its connection ends: the answers
// of a connection that ended never come. GUI thread only.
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
    };

    // Account loads kept at most; the oldest goes first (a server that
    // answers no load must not grow the list).
    static constexpr int maxAccountLoads() { return 64; }
    // The order ids of paired order answers kept to know repeats by.
    static constexpr int maxOrderIdsKept() { return 64; }

    // Records a request that went out on connection; returns its ticket,
    // from 1 upwards, never given twice.
    quint64 add(Kind kind, int key, TradeAction action, const QString& name, quint64 connection);
    // The ticket the next request will get.
    quint64 nextTicket() const { return m_next; }
    bool contains(quint64 ticket) const;
    // Who shows ticket's answer from now on; false when it is not awaited.
    bool setWaiter(quint64 ticket, Waiter waiter, OrderResultTexts texts = OrderResultTexts::OrderDialog);

    // The request an answer of kind that came on connection answers, taken
    // out; none when nothing awaited fits, or for a repeat. clidoid and
    // orderId as the answer carries them (empty, 0 when it carries none).
    std::optional<Request> takeAnswer(Kind kind, quint64 connection, const QString& clidoid, int orderId);
    // Takes out the requests of connections numbered below standing, or
    // every request when standing is 0 (no connection stands): their
    // answers will never come. In the order sent.
    QList<Request> takeEnded(quint64 standing);

private:
    // The index of the oldest request of kind on connection (any connection
    // for 0) that fits (any for none); -1 when there is none.
    int oldest(Kind kind, quint64 connection, const std::function<bool(const Request&)>& fits) const;

    QList<Request> m_requests;
    quint64 m_next = 1;
    // The last order ids of paired order answers, with their connections.
    QList<QPair<quint64, int>> m_orderIds;
};
