#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TradeAnswerWait;

// "申请交割": delivery of (part of) one held position. Sends through the
// session and waits, its button disabled, for the answer of its own
// request, which is shown; success reloads the account and closes. When no
// answer comes in time the user is told so once and the button comes back;
// a later answer is still shown (by the session, naming the delivery), and
// a success still closes; a request whose connection ended gives the
// button back. A request that could not be sent is said at once, with
// nothing to wait for. Application-modal, top-level; deletes itself when
// closed. GUI thread only.
class QPeltClient_MerpDeliverWindow : public QWidget
{
    Q_OBJECT

public:
    // direction: "买"/"Buy" for a buy, else a sell; number: the held
    // quantity, the most that may be delivered; kind: 0 ordinary, 2
    // value-insured.
    QPeltClient_MerpDeliverWindow(const QString& merpCode, const QString& direction, int number, int positionID,
                                  int kind, QWidget* parent = nullptr);
    ~QPeltClient_MerpDeliverWindow() override;

    TradeAnswerWait* answerWait() const { return m_wait; }

signals:
    // Declared for the windows that connect to it; never emitted.
    void signal_deliver(QString merpCode, int m_nIsBuy, int m_nNumber);
    void signal_reloadUserInfo();

private slots:
    void slot_numberChange(int i);
    void slot_startDelive();

public slots:
    // The answer of its delivery in time: shown; success reloads and closes.
    void slot_merpDeliverResponse(int result);

private:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QLabel* m_merpCodeLabel = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* m_isBuyLabel = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_5 = nullptr;
    QSpinBox* m_numberSpinBox = nullptr;
    QLabel* label_2 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* label_6 = nullptr;
    QPushButton* m_deliverPushButton = nullptr;

    QString m_merpCode;
    QString m_direction;
    int m_number = 0;
    TradeAnswerWait* m_wait = nullptr;
    int m_positionID = 0;
    int m_kind = 0;
};
