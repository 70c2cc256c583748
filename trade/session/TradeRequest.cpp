#include "TradeRequest.h"

TradeRequest::TradeRequest(quint64 ticket, Kind kind, TradeAction action, quint32 id, bool opens, const QString& name,
                           quint64 connection, qint64 sentAt)
    : m_ticket(ticket)
    , m_kind(kind)
    , m_action(action)
    , m_id(id)
    , m_opens(opens)
    , m_name(name)
    , m_connection(connection)
    , m_sentAt(sentAt)
{
}

void TradeRequest::watch(QObject* watcher, QWidget* window, bool waits)
{
    m_watcher = watcher;
    m_window = window;
    if (waits && m_state == State::HandedOver)
        m_state = State::Awaiting;
}

void TradeRequest::handOver()
{
    if (m_state == State::Awaiting)
        m_state = State::HandedOver;
    m_watcher = nullptr;
}

void TradeRequest::toldNoAnswer()
{
    if (m_state == State::Awaiting || m_state == State::HandedOver)
        m_state = State::Late;
}

bool TradeRequest::unattended() const
{
    return m_state == State::HandedOver || (m_state == State::Awaiting && !m_watcher);
}

void TradeRequest::answer(int result)
{
    const bool late = shownBySession();
    m_state = State::Answered;
    emit answered(result, late);
}

void TradeRequest::lose()
{
    m_state = State::Lost;
    emit lost();
}
