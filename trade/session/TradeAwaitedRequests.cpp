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
    for (const Request& request : m_requests) {
        if (request.ticket == ticket)
            return true;
    }
    return false;
}

bool TradeAwaitedRequests::setWaiter(quint64 ticket, Waiter waiter, OrderResultTexts texts)
{
    for (Request& request : m_requests) {
        if (request.ticket == ticket) {
            request.waiter = waiter;
            request.texts = texts;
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

std::optional<TradeAwaitedRequests::Request> TradeAwaitedRequests::takeAnswer(Kind kind, quint64 connection,
                                                                              const QString& clidoid, int orderId)
{
    bool isNumber = false;
    const int id = clidoid.trimmed().toInt(&isNumber);
    using Fits = std::function<bool(const Request&)>;
    const auto withKey = [](int key) -> Fits { return [key](const Request& request) { return request.key == key; }; };
    int found = -1;
    switch (kind) {
    case Kind::Cancel:
        // An answer naming its order is that order's; one without (a
        // refusal may carry 0) answers the oldest cancel.
        found = oldest(kind, connection, orderId != 0 ? withKey(orderId) : Fits());
        break;
    case Kind::Order:
        if (orderId != 0 && m_orderIds.contains(qMakePair(connection, orderId)))
            return std::nullopt;
        // The position id the request carried comes back; "0" for every
        // new order and take, which are answered in the order sent. Every
        // request carried a number: anything else echoes none of them.
        if (!isNumber && !clidoid.trimmed().isEmpty())
            return std::nullopt;
        found = oldest(kind, connection, isNumber ? withKey(id) : Fits());
        if (found >= 0 && orderId != 0) {
            m_orderIds.append(qMakePair(connection, orderId));
            if (m_orderIds.size() > maxOrderIdsKept())
                m_orderIds.removeFirst();
        }
        break;
    case Kind::StopLoss:
        // The request carries no id to echo: one is used only when it names
        // a change awaited.
        if (isNumber && id != 0)
            found = oldest(kind, connection, withKey(id));
        if (found < 0)
            found = oldest(kind, connection, Fits());
        break;
    case Kind::Delivery:
    case Kind::AccountLoad:
        // A delivery's "clidoid" is the fixed text every request carries.
        found = oldest(kind, connection, Fits());
        break;
    }
    if (found < 0)
        return std::nullopt;
    return m_requests.takeAt(found);
}

QList<TradeAwaitedRequests::Request> TradeAwaitedRequests::takeEnded(quint64 standing)
{
    QList<Request> ended;
    // No answer of an ended connection comes any more, nor a repeat.
    for (int i = 0; i < m_orderIds.size();) {
        if (standing == 0 || m_orderIds.at(i).first < standing)
            m_orderIds.removeAt(i);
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
