#include "TradeAnswerWait.h"

#include "QKelvoTrade.h"
#include "TradeLog.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

TradeAnswerWait::TradeAnswerWait(TradeAction action, QObject* parent)
    : QObject(parent)
    , m_action(action)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(defaultBoundMs());
    connect(m_timer, &QTimer::timeout, this, &TradeAnswerWait::expire);
    if (QKelvoTrade* session = QKelvoTrade::instance()) {
        connect(session, &QKelvoTrade::signal_requestAnswered, this,
                [this](quint64 ticket, int result, bool) { answerCame(ticket, result); });
        connect(session, &QKelvoTrade::signal_requestLost, this, &TradeAnswerWait::ticketLost);
    }
}

TradeAnswerWait::~TradeAnswerWait()
{
    handOver(false);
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

void TradeAnswerWait::start(quint64 ticket, TradeAction action)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (ticket == 0 || !session)
        return;
    watchWindow();
    session->awaitAnswer(ticket, m_window);
    m_awaited.insert(ticket);
    start(action);
}

void TradeAnswerWait::follow(quint64 ticket)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (session && session->awaits(ticket))
        m_late.insert(ticket);
}

bool TradeAnswerWait::answered()
{
    const bool awaited = m_waiting;
    stopWaiting();
    return awaited;
}

void TradeAnswerWait::stopWaiting()
{
    m_waiting = false;
    m_timer->stop();
}

void TradeAnswerWait::answerCame(quint64 ticket, int result)
{
    if (m_awaited.remove(ticket)) {
        if (m_awaited.isEmpty())
            stopWaiting();
        emit answer(ticket, result, false);
    } else if (m_late.remove(ticket)) {
        emit answer(ticket, result, true);
    }
}

void TradeAnswerWait::ticketLost(quint64 ticket)
{
    if (m_awaited.remove(ticket)) {
        if (m_awaited.isEmpty())
            stopWaiting();
        emit lost(ticket);
    } else if (m_late.remove(ticket)) {
        emit lost(ticket);
    }
}

void TradeAnswerWait::handOver(bool noAnswerTold)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    for (quint64 ticket : qAsConst(m_awaited)) {
        if (session)
            session->stopAwaiting(ticket, m_texts, noAnswerTold);
    }
    m_awaited.clear();
}

void TradeAnswerWait::release()
{
    handOver(false);
    m_late.clear();
    stopWaiting();
}

QWidget* TradeAnswerWait::ownerWindow() const
{
    for (QObject* owner = parent(); owner; owner = owner->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(owner))
            return widget->window();
    }
    return nullptr;
}

void TradeAnswerWait::watchWindow()
{
    if (m_window)
        return;
    m_window = ownerWindow();
    if (m_window)
        m_window->installEventFilter(this);
}

bool TradeAnswerWait::eventFilter(QObject* watched, QEvent* event)
{
    // Closed or hidden by the program (a minimised window is hidden by the
    // window system): nobody is left to show an answer there.
    if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous())
        release();
    return QObject::eventFilter(watched, event);
}

void TradeAnswerWait::expire()
{
    if (!m_waiting)
        return;
    stopWaiting();
    // Shown by the session from now on; the window still hears of them.
    const QSet<quint64> awaited = m_awaited;
    handOver(true);
    m_late.unite(awaited);
    emit expired();
    const QString text = tradeNoAnswerText(m_action);
    writeTradeLog(QStringLiteral("-->>---") + text + QStringLiteral("<<---"));
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session)
        return;
    if (tradeActionConcernsAccount(m_action))
        session->slot_loadUserInfo();
    session->showRequestMessage(text, ownerWindow());
}
