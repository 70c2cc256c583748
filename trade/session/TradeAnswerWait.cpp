#include "TradeAnswerWait.h"

#include "QKelvoTrade.h"
#include "TradeLog.h"

#include <QTimer>

TradeAnswerWait::TradeAnswerWait(TradeAction action, QObject* parent)
    : QObject(parent)
    , m_action(action)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(defaultBoundMs());
    connect(m_timer, &QTimer::timeout, this, &TradeAnswerWait::expire);
}

void TradeAnswerWait::setBoundMs(int ms)
{
    m_timer->setInterval(ms);
}

int TradeAnswerWait::boundMs() const
{
    return m_timer->interval();
}

void TradeAnswerWait::start()
{
    m_waiting = true;
    m_timer->start();
}

void TradeAnswerWait::start(TradeAction action)
{
    m_action = action;
    start();
}

bool TradeAnswerWait::answered()
{
    const bool awaited = m_waiting;
    m_waiting = false;
    m_timer->stop();
    return awaited;
}

void TradeAnswerWait::expire()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_timer->stop();
    emit expired();
    const QString text = tradeNoAnswerText(m_action);
    writeTradeLog(QStringLiteral("-->>---") + text + QStringLiteral("<<---"));
    QKelvoTrade* session = QKelvoTrade::instance();
    if (session && tradeActionConcernsAccount(m_action))
        session->slot_loadUserInfo();
    QKelvoTrade::showTradeMessage(text);
}
