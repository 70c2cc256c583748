#pragma once

#include "OrderResultText.h"
#include "TradeNotSentText.h"

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;
class TradeRequest;

// A trade request that went out and awaits its answer, for a bounded time.
// The sender starts the wait when its request went out and calls
// answered() when the answer comes. When the time runs out first, the wait
// ends once: expired() lets the sender give its controls back, the account
// (orders, positions, funds) is asked for again where the action concerns
// it, and the user is told, once, that no answer came and what that means.
// An answer after that is late: answered() returns false and the sender
// still applies and shows it. GUI thread only.
//
// A request of the trade link is awaited by its ticket (the session's
// lastTicket() after the send): the wait watches the session's TradeRequest
// of it, whose answer comes as answer(), to this window alone. When the
// time runs out, or the window closes (or is hidden) first, the session
// shows each answer when it comes, naming its request; while the window
// stays open after the time ran out, it still hears of them, late. A
// request whose answer will not come (its connection ended) is lost(): the
// session has told the user. What the wait and the session say of its
// requests goes over the wait's window while it is shown, else over the
// main window.
class TradeAnswerWait : public QObject
{
    Q_OBJECT

public:
    TradeAnswerWait(TradeAction action, QObject* parent);
    ~TradeAnswerWait() override;

    // The bound of one wait unless a test sets another.
    static constexpr int defaultBoundMs() { return 20000; }
    void setBoundMs(int ms);
    int boundMs() const;

    // A request went out: the wait starts, or starts again from its full
    // bound when one was on.
    void start();
    // start() for a request of action, which the wait then tells about.
    void start(TradeAction action);
    // start(action) for the trade request of ticket (nothing for a ticket
    // not awaited).
    void start(quint64 ticket, TradeAction action);
    // Hears of the answer or the loss of ticket, whose user was told that
    // no answer came, late, without waiting: the session shows it (nothing
    // for a ticket not awaited).
    void follow(quint64 ticket);
    // The words in which the session shows an order's late result.
    void setOrderTexts(OrderResultTexts texts) { m_texts = texts; }
    // The answer came: ends the wait. True when it was awaited; false when
    // it comes late (after the time-out) or unasked.
    bool answered();
    bool waiting() const { return m_waiting; }
    QTimer* timer() const { return m_timer; }
    // What is awaited goes to the session, and the wait ends without a
    // word; done when the window closes.
    void release();

signals:
    // The time ran out without an answer; emitted once per wait, before the
    // user is told.
    void expired();
    // The answer of request came; late when it came after the time ran out
    // (the session has shown it). The request goes after the call.
    void answer(TradeRequest* request, int result, bool late);
    // request gets no answer (its connection ended); the user has been
    // told. The request goes after the call.
    void lost(TradeRequest* request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void expire();
    // The wait watches request from now on, waiting for it or not.
    void watch(TradeRequest* request, bool waits);
    void answerCame(TradeRequest* request, int result, bool late);
    void requestLost(TradeRequest* request);
    // Ends the wait once no request it watches awaits its answer.
    void stopUnlessAwaiting();
    // The session shows and bounds what is awaited from now on; the wait
    // hears of it no more.
    void handOver();
    // The window of the wait's owner; null when it has none.
    QWidget* ownerWindow() const;
    void stopWaiting();
    void watchWindow();

    TradeAction m_action;
    QTimer* m_timer;
    bool m_waiting = false;
    OrderResultTexts m_texts = OrderResultTexts::OrderDialog;
    QPointer<QWidget> m_window;
};
