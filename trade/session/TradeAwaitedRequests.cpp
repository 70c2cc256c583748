#include "TradeAwaitedRequests.h"

quint64 TradeAwaitedRequests::add(Kind kind, int key, TradeAction action, const QString& name, quint64 connection)
{
    Request request;
    request.ticket = m_next++;
    request.connection = connection;
    request.kind = kind;
    request.key = key;
    request.action = action;
    request.name = name;
    if (kind == Kind::AccountLoad) {
        int loads = 0;
        for (const Request& each : qAsConst(m_requests))
            loads += each.kind == Kind::AccountLoad ? 1 : 0;
        if (loads >= maxAccountLoads())
            m_requests.removeAt(oldest(Kind::AccountLoad, 0, {}));
    }
    m_requests.append(request);
    return request.ticket;
}

bool TradeAwaitedRequests::contains(quint64 ticket) const
{
    return bool(find(ticket));
}

std::optional<TradeAwaitedRequests::Request> TradeAwaitedRequests::find(quint64 ticket) const
{
    for (const Request& request : m_requests) {
        if (request.ticket == ticket)
            return request;
    }
    return std::nullopt;
}

QList<TradeAwaitedRequests::Request> TradeAwaitedRequests::closesOf(int positionId) const
{
    QList<Request> closes;
    for (const Request& request : m_requests) {
        if (request.kind == Kind::Order && request.action == TradeAction::BatchClose && request.key == positionId)
            closes.append(request);
    }
    return closes;
}

bool TradeAwaitedRequests::setWaiter(quint64 ticket, Waiter waiter, OrderResultTexts texts, bool noAnswerTold)
{
    for (Request& request : m_requests) {
        if (request.ticket == ticket) {
            request.waiter = waiter;
            request.texts = texts;
            request.noAnswerTold = request.noAnswerTold || noAnswerTold;
            return true;
        }
    }
    return false;
}

int TradeAwaitedRequests::oldest(Kind kind, quint64 connection, const std::function<bool(const Request&)>& fits) const
{
    for (int i = 0; i < m_requests.size(); ++i) {
        const Request& request = m_requests.at(i);
        if (request.kind == kind && (connection == 0 || request.connection == connection) && (!fits || fits(request)))
            return i;
    }
    return -1;
}

TradeAwaitedRequests::IdState TradeAwaitedRequests::idOf(const QString& text, int* id)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return IdState::None;
    bool isNumber = false;
    *id = trimmed.toInt(&isNumber);
    return isNumber ? IdState::Number : IdState::Unreadable;
}

int TradeAwaitedRequests::orderAnswered(const Answer& answer, quint64 connection)
{
    // The position id the request carried comes back; "0" for every new
    // order and take, which are answered in the order sent. Every request
    // carried a number: anything else echoes none of them.
    int position = 0;
    const IdState named = idOf(answer.clidoid, &position);
    if (named == IdState::Unreadable)
        return -1;
    const int found = oldest(Kind::Order, connection, [named, position](const Request& request) {
        return named == IdState::None || request.key == position;
    });
    if (found < 0)
        return -1;
    // A new order's success names the order placed, a take's the position
    // it opened: each numbering on its own. A close's names the position
    // it closes, which a close sent again names as well.
    const TradeAction numbering = m_requests.at(found).action;
    int id = 0;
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

std::optional<TradeAwaitedRequests::Request> TradeAwaitedRequests::takeAnswer(const Answer& answer, quint64 connection)
{
    using Fits = std::function<bool(const Request&)>;
    const auto withKey = [](int key) -> Fits { return [key](const Request& request) { return request.key == key; }; };
    int id = 0;
    int found = -1;
    switch (answer.kind) {
    case Kind::Order:
        found = orderAnswered(answer, connection);
        break;
    case Kind::Cancel:
        // An answer naming its order is that order's; one naming none (a
        // refusal may carry 0) answers the oldest cancel.
        switch (idOf(answer.orderId, &id)) {
        case IdState::Unreadable:
            break;
        case IdState::Number:
            found = oldest(answer.kind, connection, id != 0 ? withKey(id) : Fits());
            break;
        case IdState::None:
            found = oldest(answer.kind, connection, Fits());
            break;
        }
        break;
    case Kind::StopLoss:
        // The request carries no id to echo: an answer naming a position
        // answers the change of that position alone.
        switch (idOf(answer.clidoid, &id)) {
        case IdState::Unreadable:
            break;
        case IdState::Number:
            found = oldest(answer.kind, connection, id != 0 ? withKey(id) : Fits());
            break;
        case IdState::None:
            found = oldest(answer.kind, connection, Fits());
            break;
        }
        break;
    case Kind::Delivery:
    case Kind::AccountLoad:
        // A delivery's "clidoid" is the fixed text every request carries.
        found = oldest(answer.kind, connection, Fits());
        break;
    }
    if (found < 0)
        return std::nullopt;
    return m_requests.takeAt(found);
}

QList<TradeAwaitedRequests::Request> TradeAwaitedRequests::takeOvertaken(const Request& answered)
{
    QList<Request> lost;
    for (int i = 0; i < m_requests.size();) {
        const Request& request = m_requests.at(i);
        if (request.connection == answered.connection && request.ticket < answered.ticket
            && !(request.kind == Kind::Order && answered.kind == Kind::Order))
            lost.append(m_requests.takeAt(i));
        else
            ++i;
    }
    return lost;
}

QList<TradeAwaitedRequests::Request> TradeAwaitedRequests::takeEnded(quint64 standing)
{
    QList<Request> ended;
    // No answer of an ended connection comes any more, nor a repeat.
    for (int i = 0; i < m_pairedIds.size();) {
        if (standing == 0 || m_pairedIds.at(i).connection < standing)
            m_pairedIds.removeAt(i);
        else
            ++i;
    }
    for (int i = 0; i < m_requests.size();) {
        if (standing == 0 || m_requests.at(i).connection < standing)
            ended.append(m_requests.takeAt(i));
        else
            ++i;
    }
    return ended;
}
