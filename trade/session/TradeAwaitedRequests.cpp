#include "TradeAwaitedRequests.h"

TradeAwaitedRequests::~TradeAwaitedRequests()
{
    qDeleteAll(m_requests);
}

TradeRequest* TradeAwaitedRequests::add(const Sent& sent)
{
    bool asked = sent.asked;
    if (sent.kind == Kind::AccountLoad) {
        int loads = 0;
        for (const TradeRequest* each : qAsConst(m_requests))
            loads += each->kind() == Kind::AccountLoad ? 1 : 0;
        if (loads >= maxAccountLoads()) {
            for (int i = 0; i < m_requests.size(); ++i) {
                if (m_requests.at(i)->kind() == Kind::AccountLoad) {
                    TradeRequest* dropped = m_requests.takeAt(i);
                    // The user who asked for it waits for the load that
                    // takes its place.
                    asked = asked || dropped->asked();
                    dropped->lose();
                    dropped->deleteLater();
                    break;
                }
            }
        }
    }
    auto* request = new TradeRequest(m_next++, sent.kind, sent.action, sent.id, sent.opens, sent.name,
                                     sent.connection, sent.sentAt, sent.deadline, asked);
    m_requests.append(request);
    return request;
}

QList<TradeRequest*> TradeAwaitedRequests::watchedBy(const QObject* watcher) const
{
    QList<TradeRequest*> watched;
    for (TradeRequest* request : m_requests) {
        if (watcher && request->watcher() == watcher)
            watched.append(request);
    }
    return watched;
}

qint64 TradeAwaitedRequests::earliestDeadline() const
{
    qint64 earliest = -1;
    for (const TradeRequest* request : m_requests)
        earliest = earliest < 0 ? request->deadline() : qMin(earliest, request->deadline());
    return earliest;
}

QList<TradeRequest*> TradeAwaitedRequests::dueBy(qint64 now) const
{
    QList<TradeRequest*> due;
    for (TradeRequest* request : m_requests) {
        if (request->deadline() < now)
            due.append(request);
    }
    return due;
}

QList<TradeRequest*> TradeAwaitedRequests::closesOf(qint32 positionId) const
{
    QList<TradeRequest*> closes;
    for (TradeRequest* request : m_requests) {
        if (request->kind() == Kind::Order && request->action() == TradeAction::BatchClose
            && request->id() == quint32(positionId))
            closes.append(request);
    }
    return closes;
}

int TradeAwaitedRequests::oldest(Kind kind, quint64 connection,
                                 const std::function<bool(const TradeRequest&)>& fits) const
{
    for (int i = 0; i < m_requests.size(); ++i) {
        const TradeRequest& request = *m_requests.at(i);
        if (request.kind() == kind && request.connection() == connection
            && (!fits || fits(request)))
            return i;
    }
    return -1;
}

TradeAwaitedRequests::IdState TradeAwaitedRequests::idOf(const QString& text, quint32* id)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return IdState::None;
    // Ids go out as 32-bit numbers, an order id unsigned, a position id
    // signed: a centre may write either form of the same bits back.
    bool isNumber = false;
    const qlonglong number = trimmed.toLongLong(&isNumber, 10);
    if (!isNumber || number < -2147483648LL || number > 4294967295LL)
        return IdState::Unreadable;
    *id = quint32(number);
    return IdState::Number;
}

int TradeAwaitedRequests::named(Kind kind, const QString& text, bool zeroIsNone, quint64 connection) const
{
    quint32 id = 0;
    switch (idOf(text, &id)) {
    case IdState::Unreadable:
        return -1;
    case IdState::Number:
        if (id != 0 || !zeroIsNone)
            return oldest(kind, connection, [id](const TradeRequest& request) { return request.id() == id; });
        break;
    case IdState::None:
        break;
    }
    return oldest(kind, connection, {});
}

int TradeAwaitedRequests::orderAnswered(const Answer& answer, quint64 connection)
{
    // The position id the request carried comes back; "0" for every new
    // order and take, which are answered in the order sent. Every request
    // carried a number: anything else echoes none of them.
    const int found = named(Kind::Order, answer.clidoid, false, connection);
    if (found < 0)
        return -1;
    // A new order's success names the order placed, a take's the position
    // it opened: each numbering on its own. A close's names the position
    // it closes, which a close sent again names as well.
    const TradeAction numbering = m_requests.at(found)->action();
    quint32 id = 0;
    if (answer.result != 1 || idOf(answer.orderId, &id) != IdState::Number || id == 0
        || (numbering != TradeAction::Order && numbering != TradeAction::Take))
        return found;
    for (const PairedId& paired : qAsConst(m_pairedIds)) {
        if (paired.connection == connection && paired.numbering == numbering && paired.id == id)
            return -1;
    }
    m_pairedIds.append({connection, numbering, id});
    if (m_pairedIds.size() > maxOrderIdsKept())
        m_pairedIds.removeFirst();
    return found;
}

TradeRequest* TradeAwaitedRequests::takeAnswer(const Answer& answer, quint64 connection)
{
    int found = -1;
    switch (answer.kind) {
    case Kind::Order:
        found = orderAnswered(answer, connection);
        break;
    case Kind::Cancel:
        // An answer naming its order is that order's; one naming none (a
        // refusal may carry 0) answers the oldest cancel.
        found = named(answer.kind, answer.orderId, true, connection);
        break;
    case Kind::StopLoss:
        // The request carries no id to echo: an answer naming a position
        // answers the change of that position alone.
        found = named(answer.kind, answer.clidoid, true, connection);
        break;
    case Kind::Delivery:
    case Kind::AccountLoad:
        // A delivery's "clidoid" is the fixed text every request carries.
        found = oldest(answer.kind, connection, {});
        break;
    }
    return found < 0 ? nullptr : m_requests.takeAt(found);
}

QList<TradeRequest*> TradeAwaitedRequests::takeEnded(quint64 standing)
{
    QList<TradeRequest*> ended;
    // No answer of an ended connection comes any more, nor a repeat.
    for (int i = 0; i < m_pairedIds.size();) {
        if (standing == 0 || m_pairedIds.at(i).connection < standing)
            m_pairedIds.removeAt(i);
        else
            ++i;
    }
    for (int i = 0; i < m_requests.size();) {
        if (standing == 0 || m_requests.at(i)->connection() < standing)
            ended.append(m_requests.takeAt(i));
        else
            ++i;
    }
    return ended;
}

QList<TradeRequest*> TradeAwaitedRequests::takeKind(Kind kind, quint64 connection)
{
    QList<TradeRequest*> taken;
    for (int i = 0; i < m_requests.size();) {
        if (m_requests.at(i)->kind() == kind && m_requests.at(i)->connection() == connection)
            taken.append(m_requests.takeAt(i));
        else
            ++i;
    }
    return taken;
}
