#pragma once

#include "OrderProcedure.h"
#include "PingCanForm.h"

#include <QDialog>
#include <QMap>
#include <QString>

// The close-position dialog: shows the side that closes a held position
// (the sell row for a bought one), priced at the opposite first level and
// kept in step with the quotes, and sends one close order on "确定" without
// a question or a contract; a result 1 closes it silently. The commodity is
// the position's and cannot be changed. Modal, on the opener's stack.
class QPeltClient_PingCanWindow : public QDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_PingCanWindow(QWidget* parent);

    // Shows code (chosen by name when its entry is missing); nothing here
    // uses the market number or the text.
    void setMerpInfo(const QString& code, const QString& name, int marketNumber, const QString& text);
    // Sets the kind (0 opens, 1 closes); a close hides the side that does
    // not close the position of side positionIsBuy.
    void setOrderKind(int kind);
    // Puts number into both quantity boxes, held to their range.
    void setMaxNumber(int number);

    PingCanForm& form() { return m_form; }
    OrderProcedure* procedure() const { return m_procedure; }
    bool busy() const { return m_procedure->busy(); }
    QString code() const { return merpCode; }

    // Set by the opener: the address argument (-1 unless set), 1 when the
    // position was bought (before setOrderKind), the position's id.
    int addressValue = -1;
    int positionIsBuy = 0;
    int positionId = 0;

public slots:
    void slot_sellPriceChange(double value);
    void slot_buyPriceChange(double value);
    void slot_addOrderBuy();
    void slot_addOrderSell();
    void slot_ChangeMerpCode(const QString& name);
    void slot_addOrderResult(int result);
    void slot_UpdataPrice();
    void slot_setprice(int state);

private:
    void placeOrder(int isBuy);
    void selectMerp(const QString& code, const QString& name);
    // The commodity at its quote's prices, or at 0 without one.
    void showQuoted(const QString& code);
    // Shows code with a close's prices: the buy row at q, the sell row at p.
    void showMerp(const QString& code, double p, double q);
    void setMerpCode(const QString& code);

    PingCanForm m_form;
    OrderProcedure* m_procedure = nullptr;
    QString merpCode;
    int orderKind = 0;
    double buyPrice = 0;
    double sellPrice = 0;
    QMap<int, int> varietyIds;
};
