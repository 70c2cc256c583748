/*
 * Keeps the state of one sent request and lets it end once. It starts as Awaiting, can move to
 * HandedOver and back through handOver() and watch(), and closes as Answered, Unanswered or Lost,
 * which it does not leave again. The closing methods share one pattern: check open(), set the
 * state, then emit.
 */
#include "TradeRequest.h"

TradeRequest::TradeRequest(quint64 ticket, Kind kind, TradeAction action, quint32 id, bool opens, const QString& name,
                           quint64 connection, qint64 sentAt, qint64 deadline, bool asked)
    : m_ticket(ticket)
    , m_kind(kind)
    , m_action(action)
    , m_id(id)
    , m_opens(opens)
    , m_name(name)
    , m_connection(connection)
    , m_sentAt(sentAt)
    , m_deadline(deadline)
    , m_asked(asked)
{
}

void TradeRequest::watch(QObject* watcher, QWidget* window, bool waits)
{
    m_watcher = watcher;
    m_window = window;
    // With waits false the watcher and window are attached, but a request handed over stays so.
    if (waits && m_state == State::HandedOver)
        m_state = State::Awaiting;
}

void TradeRequest::handOver()
{
    if (m_state == State::Awaiting)
        m_state = State::HandedOver;
    // m_window is kept, so a box shown later can still go over that window while it exists.
    m_watcher = nullptr;
}

bool TradeRequest::unattended() const
{
    // A QPointer turns null when its object is destroyed, so a watcher that goes away without
    // calling handOver() also leaves the request unattended.
    return m_state == State::HandedOver || (m_state == State::Awaiting && !m_watcher);
}

void TradeRequest::answer(int result)
{
    if (!open())
        return;
    // Set before the signal, so a slot that calls back in finds the request closed and cannot end
    // it twice.
    m_state = State::Answered;
    emit answered(result);
}

void TradeRequest::tellUnanswered()
{
    if (!open())
        return;
    m_state = State::Unanswered;
    emit unanswered();
}

void TradeRequest::lose()
{
    if (!open())
        return;
    m_state = State::Lost;
    emit lost();
}
