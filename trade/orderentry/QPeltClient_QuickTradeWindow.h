#pragma once

#include "KelvoTrade_OrderEntryDialog.h"
#include "QuickTradeForm.h"

#include <QString>

class QTableWidget;

// The quick order dialog: one press in the quick zone opens a position at
// the best opposite quote (a buy at the first sell level, a sell at the
// first buy level); the listing zone places a buy or a sell at a price of
// one's own, priced beside the best listing of its own side. Every order
// opens a position under the commodity's variety smId, the contract before
// the question. Modal, on the opener's stack.
class QPeltClient_QuickTradeWindow : public KelvoTrade_OrderEntryDialog
{
    Q_OBJECT

public:
    explicit QPeltClient_QuickTradeWindow(QWidget* parent);

    // Shows code (chosen by name when its entry is missing); comname is the
    // variety name the orders carry. The market number is not used.
    void setMerpInfo(const QString& code, const QString& name, int marketNumber, const QString& comname);
    void setSmId(int id);

    QuickTradeForm& form() { return m_form; }
    int varietyId() const { return smId; }

public slots:
    void slot_OrderBuy();
    void slot_OrderSell();
    void slot_ChangeMerpCode(const QString& name);
    void slot_setprice(int state);

protected:
    int orderQuantity(int isBuy, bool atBestQuote) const override;
    double orderPrice(int isBuy) const override;
    int orderAddress() const override { return -1; }
    int orderVarietyId() const override { return smId; }
    QString orderVarietyName() const override { return orderComname; }
    // The listing zone at the prices given; nothing changes for a code
    // without merchandise.
    void showMerp(const QString& code, double buy, double sell) override;
    void quotesPushed() override;

private:
    // The order of the pressed button, at the best quote from the quick zone.
    void placePressed(int isBuy);
    // The level-1 quotes and both quote tables of code; nothing changes for
    // a code without merchandise.
    void updateQuotes(const QString& code);
    void selectMerp(const QString& code, const QString& name);
    void findSmId(const QString& code);
    void initQuoteTable(QTableWidget* table);

    QuickTradeForm m_form;
    int smId = -1;
    QString orderComname;
};
