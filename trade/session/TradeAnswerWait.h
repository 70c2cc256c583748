#pragma once

#include "OrderResultText.h"

#include <QObject>
#include <QPointer>

class QWidget;
class TradeRequest;

// What a window sent on the trade link and waits for: the wait watches the
// TradeRequests the session's senders returned, and passes on, to this
// window alone, how each ends. The session's one clock decides when a
// request has waited long enough and tells the user so (over this window
// while it is shown); the wait has no clock of its own. When the window
// closes (or is hidden) first, the session shows each answer when it
// comes, naming its request. GUI thread only.
class TradeAnswerWait : public QObject
{
    Q_OBJECT

public:
    explicit TradeAnswerWait(QObject* parent);
    ~TradeAnswerWait() override;

    // The time a request of the trade link is given to be answered.
    static constexpr int defaultBoundMs() { return 20000; }

    // Waits for request (nothing for null, a request not sent), which may
    // have been handed over by a window since closed.
    void start(TradeRequest* request);
    // The words in which the session shows an order's result once the
    // window closed.
    void setOrderTexts(OrderResultTexts texts) { m_texts = texts; }
    // True while a request it waits for awaits its answer.
    bool waiting() const;
    // What is awaited goes to the session, and the wait ends without a
    // word; done when the window closes.
    void release();

signals:
    // A request it waits for got no answer by its deadline; the user has
    // been told. The request goes after the call.
    void expired(TradeRequest* request);
    // The answer of request came. The request goes after the call.
    void answer(TradeRequest* request, int result);
    // request gets no answer (its connection ended); the user has been
    // told. The request goes after the call.
    void lost(TradeRequest* request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window of the wait's owner; null when it has none.
    QWidget* ownerWindow() const;
    void watchWindow();

    OrderResultTexts m_texts = OrderResultTexts::OrderDialog;
    QPointer<QWidget> m_window;
};
