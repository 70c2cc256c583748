#pragma once

#include "KelvoTrade_ListingWidget.h"

class QLabel;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

// The listing tables of the order dialog: the buy listings (the newest at
// the bottom, taken by selling) over the sell listings, eight columns with
// the lister's stars, a three-level quote panel beside them, both sides
// asked again every 2000 ms once a code is set. A take asks the quantity
// in QPeltClient_OrderPutup; clicks on the variety or the lister open their
// web pages. Rows, labels and buttons are reused from fill to fill.
class QPeltClient_TradeOrderSelectWidget : public KelvoTrade_ListingWidget
{
    Q_OBJECT

public:
    explicit QPeltClient_TradeOrderSelectWidget(QWidget* parent = nullptr);

    // Makes code the shown commodity: a cached side shows at once, the
    // others are asked; the refresh starts its 2000 ms again.
    void setMerpCode(const QString& code, int varietyId, int dayOrderCount);
    // The quote panel from the current quote of merpCode, or of code.
    void updateQuotes();
    void updateQuotes(const QString& code);

    QTableWidget* buyTable() const { return buytable; }
    QTableWidget* sellTable() const { return selltable; }
    QTableWidget* buyQuotes() const { return mBuyWidget; }
    QTableWidget* sellQuotes() const { return mSellWidget; }
    QPushButton* buyRefresh() const { return m_buyPB; }
    QPushButton* sellRefresh() const { return m_sellPB; }
    QTimer* refresh() const { return refreshTimer; }

public slots:
    void slot_BtnClicked();
    void slot_getItemAndLook(QTableWidgetItem* item);
    void slot_getBuyItemAndLook(QTableWidgetItem* item);
    void slot_Update();

protected:
    void fillRows(const QSharedPointer<tOrderSelectInfoResponse>& reply, bool isBuy) override;
    // The 2-s refresh runs only while the table is shown: a collapsed or
    // hidden dialog queries nothing.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void ensureRows(QTableWidget* table, int n);
    void initQuoteTable(QTableWidget* table, const QStringList& labels);
    void writeQuoteRow(QTableWidget* table, int row, const QString& label, double price, int volume,
                       int decimals);
    void openPage(QTableWidget* table, QTableWidgetItem* item);
    QString withUnit(const QString& text) const;

    QTableWidget* buytable = nullptr;
    QTableWidget* selltable = nullptr;
    QTableWidget* mBuyWidget = nullptr;
    QTableWidget* mSellWidget = nullptr;
    int dayOrderCount = 0;
    QTimer* refreshTimer = nullptr;
};
