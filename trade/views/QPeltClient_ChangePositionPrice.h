#pragma once

#include <QString>
#include <QWidget>

class QDoubleValidator;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TradeAnswerWait;

// "修改止损价格": a new stop-loss price for one held position. A price
// closer to the current price than the commodity's span is refused here;
// otherwise the session sends it and 修改 waits, disabled, for the answer
// of its own change, which is shown, reloads the account and closes the
// window. When no answer comes in time the user is told so once and 修改
// comes back; a later answer is still shown (by the session, naming the
// change) and closes the window; a change whose connection ended gives 修改
// back. A price that could not be sent is said at once and may be sent
// again. Application-modal, top-level; deletes itself when closed. GUI
// thread only.
class QPeltClient_ChangePositionPrice : public QWidget
{
    Q_OBJECT

public:
    // direction: "买" for a buy, else a sell; lowePrice: the current stop-loss.
    QPeltClient_ChangePositionPrice(const QString& code, const QString& name, const QString& direction,
                                    double lowePrice, QWidget* parent = nullptr);
    ~QPeltClient_ChangePositionPrice() override;

    void setPositionID(int positionID) { m_positionID = positionID; }
    TradeAnswerWait* answerWait() const { return m_wait; }

    // The refusal of stop-loss price for a position of isBuy whose commodity
    // is at current with span and precision decimals; empty when it may be
    // sent. Compared in whole steps of the commodity's decimals, so a price
    // exactly span away passes although the quote came as a float.
    static QString spanRefusal(bool isBuy, double price, double current, double span, int precision);

signals:
    void signal_loadUserInfo();
    // Declared for the windows that connect to it; never emitted.
    void signal_changeLowePrice(int, QString, double);

private slots:
    void slot_changeLowePrice();

public slots:
    // The answer of its change in time: shown, the account reloaded, the
    // window closed.
    void slot_changeResponse(int result);

private:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* m_merpCodeLabel = nullptr;
    QLabel* m_merpNameLabel = nullptr;
    QLabel* m_isBuyLabel = nullptr;
    QLineEdit* m_lowePriceLineEdit = nullptr;
    QPushButton* m_cancelPushButton = nullptr;
    QPushButton* m_changePushButton = nullptr;

    QString m_code;
    int m_isBuy = 0;
    double m_span = 0;
    int m_precision = 0;
    QDoubleValidator* m_validator = nullptr;
    int m_positionID = 0;
    TradeAnswerWait* m_wait = nullptr;
};
