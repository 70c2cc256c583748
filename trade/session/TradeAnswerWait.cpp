/*
 * Links a window to the requests it sent by making itself their watcher and forwarding their
 * signals. It keeps no list of its own: waiting() and release() ask the session which requests
 * name it as watcher. The event filter on the owner's window calls release() when that window goes
 * away.
 */
#include "TradeAnswerWait.h"

#include "QKelvoTrade.h"
#include "TradeRequest.h"

#include <QEvent>
#include <QWidget>

TradeAnswerWait::TradeAnswerWait(QObject* parent)
    : QObject(parent)
{
}

TradeAnswerWait::~TradeAnswerWait()
{
    release();
}

void TradeAnswerWait::start(TradeRequest* request)
{
    if (!request)
        return;
    watchWindow();
    // Must be read before watch() makes this the watcher. A second start() for the same request
    // then only renews the window and texts, and its signals are not connected twice, which would
    // report each ending twice.
    const bool watched = request->watcher() == this;
    request->watch(this, m_window, true);
    request->setTexts(m_texts);
    if (watched)
        return;
    connect(request, &TradeRequest::answered, this, [this, request](int result) { emit answer(request, result); });
    connect(request, &TradeRequest::unanswered, this, [this, request] { emit expired(request); });
    connect(request, &TradeRequest::lost, this, [this, request] { emit lost(request); });
}

bool TradeAnswerWait::waiting() const
{
    QKelvoTrade* session = QKelvoTrade::instance();
    const QList<TradeRequest*> watched = session ? session->requestsWatchedBy(this) : QList<TradeRequest*>();
    for (const TradeRequest* request : watched) {
        if (request->state() == TradeRequest::State::Awaiting)
            return true;
    }
    return false;
}

void TradeAnswerWait::release()
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session)
        return;
    // The session may already be gone at shutdown, hence the check above; with it present, each
    // request is handed over first and then cut off, so later endings no longer reach this window.
    for (TradeRequest* request : session->requestsWatchedBy(this)) {
        request->handOver();
        disconnect(request, nullptr, this, nullptr);
    }
}

QWidget* TradeAnswerWait::ownerWindow() const
{
    // The owner need not be a widget itself: the search climbs the parents to the first widget and
    // takes its top-level window.
    for (QObject* owner = parent(); owner; owner = owner->parent()) {
        if (auto* widget = qobject_cast<QWidget*>(owner))
            return widget->window();
    }
    return nullptr;
}

void TradeAnswerWait::watchWindow()
{
    // The filter is installed once. The QPointer turns null if the window is destroyed, and the
    // next start() looks for a window again.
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
    // The event is passed on, so the window still handles its own hiding.
    return QObject::eventFilter(watched, event);
}
