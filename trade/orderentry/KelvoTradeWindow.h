#pragma once

#include "KelvoTrade_OrderDialog.h"

class QPeltClient_OrderSelectWidget;

// The classic order dialog of builds without F_USE_MEROC: a parentless
// dialog with the kind row and the maximum quantities, orders of 0 to 99 at
// a time priced to meet the other side, no day limit, no listing-price
// check and no contract; an order of a variety without merchandise id is
// not sent.
class KelvoTradeWindow : public KelvoTrade_OrderDialog
{
    Q_OBJECT

public:
    explicit KelvoTradeWindow(QWidget* parent = nullptr);

    void setMerpInfo(const QString& code, const QString& name, int marketNumber);
    void setOrderKind(int kind) override;
    void setMaxNumber(int number) override;

    // The state new dialogs open in; false at start.
    static bool rememberedExpanded;

    QPeltClient_OrderSelectWidget* listings() const { return listingTable; }

public slots:
    void slot_ChangeMerpCode(const QString& name) override;
    void slot_merpInfoComboBox(const QString& text) override;

protected:
    void paintEvent(QPaintEvent*) override { }
    int orderAddress() const override { return 0; }
    void photoWithoutDetail() override;
    void showMerp(const QString& code, double buy, double sell) override;
    void pricesSynced() override;
    // The maxima follow a quote that makes them known or unknown.
    void quotesPushed() override;

private:
    void setMerpCode(const QString& code);
    void showMaxLots();

    QPeltClient_OrderSelectWidget* listingTable;
    bool m_maxLotsPriced = false;
};
