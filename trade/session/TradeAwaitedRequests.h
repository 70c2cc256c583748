#pragma once

#include "TradeRequest.h"

#include <QList>
#include <QString>
#include <functional>

// The requests of the trade link whose answers may still come, in the order
// sent, each a TradeRequest under a ticket and the number of the connection
// it went out on, owned here until taken out. An answer is paired with the
// request it answers on the connection it came on: by the id it carries
// where it carries one (the order id of a cancel, the position id a close or
// a stop-loss change carries back), read at the width the centre writes it
// and compared by the 32 bits the request sent; otherwise (a new order, a
// take, a delivery, an account load, an answer without an id) with the
// oldest request of its kind, as one connection answers each kind in the
// order sent. An id that is there but names nothing awaited, or reads as no
// 32-bit number, answers nothing; nor does an order's answer that repeats
// the success of one already paired on its connection in the same numbering
// (the order id of a new order, the position id of a take). No answer takes
// out another request: a request leaves at its own answer or when its
// connection ends, and the session ends a connection on which a request
// went unanswered past its deadline, so no later answer is paired by order
// with a request whose answer may never come. GUI thread only.
class TradeAwaitedRequests
{
public:
    using Kind = TradeRequest::Kind;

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
    // answers no load must not grow the list), the user's asking for it
    // passing to the load added in its place.
    static constexpr int maxAccountLoads() { return 64; }
    // The ids of paired successes kept to know repeats by.
    static constexpr int maxOrderIdsKept() { return 64; }

    TradeAwaitedRequests() = default;
    TradeAwaitedRequests(const TradeAwaitedRequests&) = delete;
    TradeAwaitedRequests& operator=(const TradeAwaitedRequests&) = delete;
    // Deletes the requests still held.
    ~TradeAwaitedRequests();

    // What a request asks and where it went.
    struct Sent
    {
        Kind kind = Kind::Order;
        quint32 id = 0;
        bool opens = false;
        TradeAction action = TradeAction::Order;
        QString name;
        quint64 connection = 0;
        qint64 sentAt = 0;
        qint64 deadline = 0;
        // An account load the user asked for.
        bool asked = false;
    };

    // Records a request that went out (see TradeRequest); its ticket counts
    // from 1 upwards, never given twice.
    TradeRequest* add(const Sent& sent);
    // The ticket the next request will get.
    quint64 nextTicket() const { return m_next; }
    // The requests awaited that watcher watches, in the order sent.
    QList<TradeRequest*> watchedBy(const QObject* watcher) const;
    // The earliest deadline of the requests held; -1 when none is held.
    qint64 earliestDeadline() const;
    // The requests whose deadline has passed at now, in the order sent.
    // Times are whole milliseconds of a clock read truncated: a deadline
    // has passed once now is past it, as at now == deadline up to a
    // millisecond of it may still be to come.
    QList<TradeRequest*> dueBy(qint64 now) const;
    // The orders awaited that close the position of positionId, in the
    // order sent.
    QList<TradeRequest*> closesOf(qint32 positionId) const;

    // The request answer answers, when it came on connection, taken out;
    // null when nothing awaited fits, or for a repeat. The caller owns it.
    TradeRequest* takeAnswer(const Answer& answer, quint64 connection);
    // Takes out the requests of connections numbered below standing, or
    // every request when standing is 0 (no connection stands): their
    // answers will never come. In the order sent; the caller owns them.
    QList<TradeRequest*> takeEnded(quint64 standing);
    // Takes out the requests of kind sent on connection, in the order sent;
    // the caller owns them.
    QList<TradeRequest*> takeKind(Kind kind, quint64 connection);

    // How an id the answer carries as text names a request: not at all
    // (empty), by a number that fits 32 bits signed or unsigned (its 32
    // bits), or unreadably (any other text).
    enum class IdState { None, Number, Unreadable };
    static IdState idOf(const QString& text, quint32* id);

private:
    // The index of the oldest request of kind on connection that fits
    // (every one fits for none); -1 when there is none.
    int oldest(Kind kind, quint64 connection, const std::function<bool(const TradeRequest&)>& fits) const;
    // Where the request an answer naming it by text (or, without a text,
    // the oldest of its kind) is; -1 for none. A named 0 is the oldest too
    // when zeroIsNone.
    int named(Kind kind, const QString& text, bool zeroIsNone, quint64 connection) const;
    // Where the request an order's answer names is; -1 for none, or for a
    // repeat.
    int orderAnswered(const Answer& answer, quint64 connection);

    // A success already paired: what numbers its id, and the id.
    struct PairedId
    {
        quint64 connection = 0;
        TradeAction numbering = TradeAction::Order;
        quint32 id = 0;
    };

    QList<TradeRequest*> m_requests;
    quint64 m_next = 1;
    QList<PairedId> m_pairedIds;
};
