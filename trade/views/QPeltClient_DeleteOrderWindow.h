#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The question "确定撤销订单？" before a pending order is cancelled: 确定
// has the session send the cancel and closes; when it could not be sent
// the user is told and the window stays. 取消 or the title-bar close only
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

signals:
    // The cancel of orderID went out.
    void signal_deleteOrder(uint orderID);

private slots:
    void slot_deleteOrder();

private:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* m_okPushButton = nullptr;
    QPushButton* m_cancelPushButton = nullptr;
    uint m_orderID = 0;
};
