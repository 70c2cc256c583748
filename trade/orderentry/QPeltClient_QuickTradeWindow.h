#pragma once

#include "OrderProcedure.h"
#include "QuickTradeForm.h"

#include <QDialog>
#include <QString>

class QTableWidget;

// The quick order dialog: one press in the quick zone opens a position at
// the best opposite quote (a buy at the first sell level, a sell at the
// first buy level); the listing zone places a buy or a sell at a price of
// one's own. Every order opens a position under the commodity's variety
// smId, the contract before the question. Modal, on the opener's stack.
class QPeltClient_QuickTradeWindow : public QDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_QuickTradeWindow(QWidget* parent);

    // Shows code (chosen by name when its entry is missing); comname is the
    // variety name the orders carry. The market number is not used.
    void setMerpInfo(const QString& code, const QString& name, int marketNumber, const QString& comname);
    void setSmId(int id);

    QuickTradeForm& form() { return m_form; }
    OrderProcedure* procedure() const { return m_procedure; }
    bool busy() const { return m_procedure->busy(); }
    QString code() const { return merpCode; }
    int varietyId() const { return smId; }

public slots:
    void slot_OrderBuy();
    void slot_OrderSell();
    void slot_addOrderResult(int result);
    void slot_UpdataPrice();
    void slot_ChangeMerpCode(const QString& name);
    void slot_buyPriceChange(double value);
    void slot_sellPriceChange(double value);
    void slot_setprice(int state);

private:
    void placeOrder(int isBuy);
    // The level-1 quotes and both quote tables of code; nothing changes for
    // a code without merchandise.
    void updateQuotes(const QString& code);
    void selectMerp(const QString& code, const QString& name);
    // The listing zone at code's quote, or at 0 without one.
    void showQuoted(const QString& code);
    void showMerp(const QString& code, double buy, double sell);
    // The code of the current commodity entry.
    QString chosenCode() const;
    void findSmId(const QString& code);
    void initQuoteTable(QTableWidget* table);

    QuickTradeForm m_form;
    OrderProcedure* m_procedure = nullptr;
    QString merpCode;
    int smId = -1;
    QString orderComname;
    double buyPrice = 0;
    double sellPrice = 0;
};
