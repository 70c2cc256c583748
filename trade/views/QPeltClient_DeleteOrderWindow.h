#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TradeAnswerWait;

// The question "确定撤销订单？" before a pending order is cancelled: 确定
// has the session send the cancel, and the window waits for the answer of
// its own cancel (its buttons disabled), which the session shows; then it
// closes. When no answer comes in time the user is told that the order may
// still be live, and the buttons come back; a later answer still closes the
// window. A cancel whose connection ended gives the buttons back (the
// session told the user). When the cancel could not be sent the user is
// told at once and the window stays. 取消 or the title-bar close only
// close. Application-modal, top-level; deletes itself when closed.
class QPeltClient_DeleteOrderWindow : public QWidget
{
    Q_OBJECT

public:
    // orderWindow: the table that asks (the callers' form; not used).
    QPeltClient_DeleteOrderWindow(QWidget* orderWindow, QWidget* parent = nullptr);
    ~QPeltClient_DeleteOrderWindow() override;

    void setOrderID(uint orderID) { m_orderID = orderID; }
    uint orderID() const { return m_orderID; }
    TradeAnswerWait* answerWait() const { return m_wait; }

private slots:
    void slot_deleteOrder();
    // The answer of its cancel came (shown by the session).
    void slot_deleteOrderResponse();

private:
    void showWaiting(bool waiting);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_okPushButton = nullptr;
    QPushButton* m_cancelPushButton = nullptr;
    uint m_orderID = 0;
    TradeAnswerWait* m_wait = nullptr;
};
