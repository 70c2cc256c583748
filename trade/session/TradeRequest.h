#pragma once

#include "OrderResultText.h"
#include "TradeNotSentText.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// One request of the trade link that went out and awaits its answer, the
// one place its life is kept: what it asks, the id it carries at the width
// it was sent, the connection it went out on, how the user knows it, the
// window that waits for it, its deadline and where it stands. A sender of
// the session returns it; the session's TradeAwaitedRequests owns it until
// it ends, which it does once: answered, told that no answer came by its
// deadline, or lost with its connection. GUI thread only.
class TradeRequest : public QObject
{
    Q_OBJECT

public:
    // What a request asks; its answer has the same Bc.
    enum class Kind {
        Order,       // add_order
        Cancel,      // del_order
        StopLoss,    // update_position
        Delivery,    // delivery
        AccountLoad, // load_userinfo
    };
    enum class State {
        // Sent; the window watching it (if any) shows its answer.
        Awaiting,
        // Its window stopped waiting (closed, hidden): the session shows its
        // answer, naming it.
        HandedOver,
        Answered,
        // Its deadline passed without an answer; the user was told.
        Unanswered,
        // Its connection ended before its answer came.
        Lost,
    };

    // id: the 32 bits of the order id of a cancel, or of the position id of
    // a close, a stop-loss change or a delivery; 0 for a new order or a
    // take. opens: an order that opens a position (a new order, a take).
    // sentAt and deadline: on QKelvoTrade::steadyMsecs(). asked: an account
    // load the user asked for, whose silence is told.
    TradeRequest(quint64 ticket, Kind kind, TradeAction action, quint32 id, bool opens, const QString& name,
                 quint64 connection, qint64 sentAt, qint64 deadline, bool asked = false);

    quint64 ticket() const { return m_ticket; }
    Kind kind() const { return m_kind; }
    TradeAction action() const { return m_action; }
    quint32 id() const { return m_id; }
    bool opens() const { return m_opens; }
    // The request as the user knows it: commodity, side, quantity, price.
    QString name() const { return m_name; }
    quint64 connection() const { return m_connection; }
    qint64 sentAt() const { return m_sentAt; }
    qint64 deadline() const { return m_deadline; }
    bool asked() const { return m_asked; }
    State state() const { return m_state; }
    // Awaiting or handed over: its answer may still come.
    bool open() const { return m_state == State::Awaiting || m_state == State::HandedOver; }

    // The wait that watches it and the window its boxes go over. A watcher
    // that waits for it makes one handed over awaited again.
    QObject* watcher() const { return m_watcher; }
    QWidget* window() const { return m_window; }
    void watch(QObject* watcher, QWidget* window, bool waits);
    // The words of an order's result when the session shows it.
    OrderResultTexts texts() const { return m_texts; }
    void setTexts(OrderResultTexts texts) { m_texts = texts; }

    // Its window stops waiting and watching (it closed): its answer, when it
    // comes, is shown by the session.
    void handOver();
    // Nobody waits for its answer: handed over, or sent without a window.
    bool unattended() const;
    // Each ends an open request, once.
    void answer(int result);
    void tellUnanswered();
    void lose();

signals:
    void answered(int result);
    void unanswered();
    void lost();

private:
    const quint64 m_ticket;
    const Kind m_kind;
    const TradeAction m_action;
    const quint32 m_id;
    const bool m_opens;
    const QString m_name;
    const quint64 m_connection;
    const qint64 m_sentAt;
    const qint64 m_deadline;
    const bool m_asked;
    State m_state = State::Awaiting;
    QPointer<QObject> m_watcher;
    QPointer<QWidget> m_window;
    OrderResultTexts m_texts = OrderResultTexts::OrderDialog;
};
