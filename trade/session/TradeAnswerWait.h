#pragma once

#include "TradeNotSentText.h"

#include <QObject>

class QTimer;

// A trade request that went out and awaits its answer, for a bounded time.
// The sender starts the wait when its request went out and calls
// answered() when the answer comes. When the time runs out first, the wait
// ends once: expired() lets the sender give its controls back, the account
// (orders, positions, funds) is asked for again where the action concerns
// it, and the user is told, once, that no answer came and what that means.
// An answer after that is late: answered() returns false and the sender
// still applies and shows it. GUI thread only.
class TradeAnswerWait : public QObject
{
    Q_OBJECT

public:
    TradeAnswerWait(TradeAction action, QObject* parent);

    // The bound of one wait unless a test sets another.
    static constexpr int defaultBoundMs() { return 20000; }
    void setBoundMs(int ms);
    int boundMs() const;

    // A request went out: the wait starts, or starts again from its full
    // bound when one was on.
    void start();
    // start() for a request of action, which the wait then tells about.
    void start(TradeAction action);
    // The answer came: ends the wait. True when it was awaited; false when
    // it comes late (after the time-out) or unasked.
    bool answered();
    bool waiting() const { return m_waiting; }
    QTimer* timer() const { return m_timer; }

signals:
    // The time ran out without an answer; emitted once per wait, before the
    // user is told.
    void expired();

private:
    void expire();

    TradeAction m_action;
    QTimer* m_timer;
    bool m_waiting = false;
};
