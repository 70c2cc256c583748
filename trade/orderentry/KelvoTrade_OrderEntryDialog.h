#pragma once

#include "OrderProcedure.h"

#include <QDialog>
#include <QList>
#include <QString>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QTimer;

// What every order dialog shares: the order procedure with its buttons and
// results, the code and the two prices of the order, the order of one
// press and the commodity shown at its quote. The order, classic, quick and
// close-position dialogs state their differences. GUI thread only.
class KelvoTrade_OrderEntryDialog : public QDialog
{
    Q_OBJECT

public:
    // Which first level of a quote each price box takes.
    enum class QuotePricing {
        // The buy box at the bid (the first buy level), the sell box at the
        // ask: a listing placed beside the best one of its own side.
        OwnSide,
        // The buy box at the ask (the first sell level), the sell box at the
        // bid: an order priced to meet the best listing of the other side.
        OtherSide,
    };

    OrderProcedure* procedure() const { return m_procedure; }
    bool busy() const;
    QString code() const { return merpCode; }

    // Set by the opener before setOrderKind: 1 when the position to close
    // was bought.
    int positionIsBuy = 0;
    // Id of the position to close, sent as postionID.
    int positionId = 0;

public slots:
    void slot_buyPriceChange(double value);
    void slot_sellPriceChange(double value);
    // Every price push of the session: the dialog's quote views, then, with
    // "同步最新价格" ticked, the shown commodity's prices in the boxes;
    // nothing while an order is being placed.
    void slot_UpdataPrice();

protected:
    KelvoTrade_OrderEntryDialog(QWidget* parent, QuotePricing pricing);

    // The commodity combo (each entry carrying its code), the sync box and
    // the price boxes of the dialog's form; connects the boxes to buyPrice
    // and sellPrice and the session's price pushes to slot_UpdataPrice.
    void setOrderWidgets(QComboBox* commodities, QCheckBox* sync, QDoubleSpinBox* buyBox, QDoubleSpinBox* sellBox);

    // Makes the procedure that disables buttons while an order is out and
    // takes the answers of the dialog's own orders.
    void startProcedure(const QList<QAbstractButton*>& buttons, const OrderProcedure::Rules& rules);

    // Reads the order of one press once (the quote sync may move the boxes
    // while the user answers) and runs the procedure. An order at the best
    // quote goes at the other side's first level as the commodity shows it.
    void placeOrder(int isBuy, bool atBestQuote = false);
    virtual int orderQuantity(int isBuy, bool atBestQuote) const = 0;
    // The price of an order at a price of one's own.
    virtual double orderPrice(int isBuy) const { return isBuy == 1 ? buyPrice : sellPrice; }
    // The address argument of an order.
    virtual int orderAddress() const = 0;
    // The variety id (-1 without one) and name an order carries.
    virtual int orderVarietyId() const = 0;
    virtual QString orderVarietyName() const = 0;

    // The prices code's quote gives the buy and the sell box, by the
    // dialog's pricing; false, both 0, without a quote.
    bool quotedPrices(const QString& code, double* buy, double* sell) const;
    // Shows code at its quote's prices, or at 0 without one: never one code
    // at another's prices.
    void showQuoted(const QString& code);
    virtual void showMerp(const QString& code, double buy, double sell) = 0;
    // The code of the current commodity entry.
    QString chosenCode() const;
    // Makes code's entry current when it is listed.
    void showCode(const QString& code);
    // Decimals, step and width of code's merchandise on both price boxes,
    // then the prices as the boxes show them: buyPrice and sellPrice hold
    // what is shown, never a quote's unrounded float.
    void setPrices(const QString& code, double buy, double sell);
    // Both price boxes wide enough for a price a digit longer than highest
    // (at least five whole digits) at their decimals.
    void fitPriceBoxes(double highest);
    // Widens both boxes when value, typed or shown, has as many whole
    // digits as they have room for.
    void fitTypedPrice(double value);
    // A price push reached the dialog, or an order's hold ended: its quote
    // views follow.
    virtual void quotesPushed() { }
    // The synced prices are shown.
    virtual void pricesSynced() { }

    OrderProcedure* m_procedure = nullptr;
    QString merpCode;
    int orderKind = 0;
    double buyPrice = 0;
    double sellPrice = 0;

private:
    QuotePricing m_pricing;
    QComboBox* m_commodities = nullptr;
    QCheckBox* m_sync = nullptr;
    QDoubleSpinBox* m_buyBox = nullptr;
    QDoubleSpinBox* m_sellBox = nullptr;
    int m_fittedDigits = 0;
};
