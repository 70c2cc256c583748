#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QVBoxLayout;

// "申请交割": delivery of (part of) one held position. Sends through the
// session, waits for its answer with a repeating reply timer (each expiry
// re-enables the button and, still unanswered, says so) and shows the
// result; success reloads the account and closes. A request that could not
// be sent is said at once, with nothing to wait for. Application-modal,
// top-level; deletes itself when closed. GUI thread only.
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

    // The reply timer's interval, 20000 ms unless a test shortens it.
    void setReplyInterval(int msecs) { m_replyIntervalMs = msecs; }

signals:
    // Declared for the windows that connect to it; never emitted.
    void signal_deliver(QString merpCode, int m_nIsBuy, int m_nNumber);
    void signal_reloadUserInfo();

private slots:
    void slot_numberChange(int i);
    void slot_startDelive();
    void slot_timeout();

public slots:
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
    QTimer* m_timer = nullptr;
    bool m_waiting = false;
    int m_positionID = 0;
    int m_kind = 0;
    int m_replyIntervalMs = 20000;
};
