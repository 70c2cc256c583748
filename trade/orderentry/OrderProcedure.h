#pragma once

#include "OrderResultText.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QDialog;
class QTimer;
class TradeAnswerWait;
class TradeRequest;

// The order procedure of one order dialog: the checks of a press, the
// confirmation, the contract, the send, the bounded wait and the result.
// Each dialog states its differences in Rules and hands in the order read
// once at the press, so the checks, the contract and the send see the same
// price and quantity. GUI thread only.
//
// A dialog awaits the answers of its own requests (its sends and the takes
// of its listing table), the TradeRequests the session's senders return.
// Each has until its deadline: when it passes, the session tells the user
// once and renews the connection, and the buttons come back, as they do for
// a request whose connection ended (the session told the user too).
class OrderProcedure : public QObject
{
    Q_OBJECT

public:
    struct Rules
    {
        // "vq": at most 4 opening orders per code and day.
        bool dayLimit = true;
        // Refuse an order an existing listing already satisfies.
        bool listingCheck = true;
        bool contract = true;
        // Ask "是否确定买入?" / "是否确定卖出?"; with contractFirst after the
        // contract instead of before it.
        bool confirm = true;
        bool contractFirst = false;
        // Without a variety id: log this line (none when empty), then go on
        // without a contract or, with stopWithoutVariety, stop. With
        // contractWithoutVariety the contract step runs with the id anyway
        // and tells the user there is no contract.
        QString noVarietyLog = QStringLiteral("GetMerpDInfoFrom 没有找到商品编号ID");
        bool stopWithoutVariety = false;
        bool contractWithoutVariety = false;
        // Show "下单成功" on a result 1 (a close-position dialog closes silently).
        bool successMessage = true;
        // Store the code as the session's currentOrderCode before sending.
        bool setCurrentOrderCode = true;
        // A result 1 for an opening order raises the day's order count.
        bool countDayOrder = true;
        OrderResultTexts texts = OrderResultTexts::OrderDialog;
    };

    struct Order
    {
        QString code;
        int isBuy = 1;
        int quantity = 0;
        double price = 0;
        int kind = 0; // 0 opens, 1 closes; others skip the kind checks
        int positionId = 0;
        int address = -1;
        int varietyId = -1; // -1 when the chosen variety has none
        QString varietyName;
        // An order at the best opposite quote: no listing-price check, and
        // the contract numbers "BD"/"SD" instead of "BL"/"SL".
        bool atBestQuote = false;
    };

    // The procedure works for dialog, whose order buttons it disables while
    // an order is out; they all outlive it (they are its parents).
    OrderProcedure(QDialog* dialog, const QList<QAbstractButton*>& buttons, const Rules& rules);

    // Runs the procedure for one press; true when the order was sent at
    // once. With the session's order delay the press only starts the wait
    // (waiting(): buttons disabled, a busy cursor on the dialog) and false
    // is returned; the procedure goes on when the delay has passed, unless
    // the dialog was closed meanwhile, which drops the order. A press while
    // an order waits does nothing.
    bool place(const Order& order);
    // A take the dialog's listing table sent; its result is awaited here.
    void expectAnswer(TradeRequest* take);

    // An answer is awaited and its deadline has not passed.
    bool busy() const;
    // The order delay's timer; active while an order waits.
    QTimer* delayTimer() const { return m_delay; }
    bool waiting() const;
    // From the press until the order went out or stopped (the delay, the
    // question, the contract): the dialog's boxes that make up the order
    // are disabled and must not be moved, so what is shown is what is
    // asked about, agreed to and sent.
    bool holding() const { return m_holding; }

signals:
    // The hold ended: the dialog may show the quotes that came meanwhile.
    void released();

private:
    // The procedure after the order delay.
    bool proceed(const Order& order);
    void delayPassed();
    void endDelay();
    // The answer of request, one of this dialog's.
    void takeAnswer(const TradeRequest* request, int result);
    // The check at the press refuses a price beyond the first level of its
    // own side; the check once the question and the contract are answered,
    // a price that a listing of the other side now meets.
    enum class ListingRule { BeyondOwnSide, MetByOtherSide };
    bool refusedByListing(const Order& order, ListingRule rule) const;
    bool confirmed(const Order& order) const;
    bool contractAgreed(const Order& order) const;
    bool dialogClosed() const;
    void setButtonsEnabled(bool on);
    void holdForm(bool on);
    void tell(const QString& text) const;

    QPointer<QDialog> m_dialog;
    QList<QAbstractButton*> m_buttons;
    Rules m_rules;
    TradeAnswerWait* m_wait;
    QTimer* m_delay;
    Order m_delayed;
    bool m_closed = false;
    bool m_holding = false;
    QList<QPointer<QWidget>> m_held;
};
