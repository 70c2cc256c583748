#include "TradeAnswerWait.h"

#include "QKelvoTrade.h"
#include "TradeLog.h"
#include "TradeRequest.h"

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
}

TradeAnswerWait::~TradeAnswerWait()
{
    handOver();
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
    TradeRequest* request = session ? session->awaitedRequest(ticket) : nullptr;
    if (!request)
        return;
    watch(request, true);
    start(action);
}

void TradeAnswerWait::follow(quint64 ticket)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (TradeRequest* request = session ? session->awaitedRequest(ticket) : nullptr)
        watch(request, false);
}

void TradeAnswerWait::watch(TradeRequest* request, bool waits)
{
    watchWindow();
    const bool watched = request->watcher() == this;
    request->watch(this, m_window, waits);
    request->setTexts(m_texts);
    if (watched)
        return;
    connect(request, &TradeRequest::answered, this,
            [this, request](int result, bool late) { answerCame(request, result, late); });
    connect(request, &TradeRequest::lost, this, [this, request] { requestLost(request); });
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

void TradeAnswerWait::stopUnlessAwaiting()
{
    QKelvoTrade* session = QKelvoTrade::instance();
    const QList<TradeRequest*> watched = session ? session->requestsWatchedBy(this) : QList<TradeRequest*>();
    for (const TradeRequest* request : watched) {
        if (request->state() == TradeRequest::State::Awaiting)
            return;
    }
    stopWaiting();
}

void TradeAnswerWait::answerCame(TradeRequest* request, int result, bool late)
{
    if (request->watcher() != this)
        return;
    if (!late)
        stopUnlessAwaiting();
    emit answer(request, result, late);
}

void TradeAnswerWait::requestLost(TradeRequest* request)
{
    if (request->watcher() != this)
        return;
    stopUnlessAwaiting();
    emit lost(request);
}

void TradeAnswerWait::handOver()
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session)
        return;
    for (TradeRequest* request : session->requestsWatchedBy(this)) {
        request->handOver();
        disconnect(request, nullptr, this, nullptr);
    }
    // Their bound goes on in the session.
    session->boundUnattended();
}

void TradeAnswerWait::release()
{
    handOver();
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
    if (QKelvoTrade* session = QKelvoTrade::instance()) {
        for (TradeRequest* request : session->requestsWatchedBy(this))
            request->toldNoAnswer();
    }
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
