#pragma once

#include "KelvoTrade_ListingWidget.h"

class QTableWidget;

// The listing tables of the classic order dialog: buy listings over sell
// listings in the server's order, six columns, asked on demand. A take
// goes out at once for the open quantity the row shows; its button then
// stays disabled until the table is filled again.
class QPeltClient_OrderSelectWidget : public KelvoTrade_ListingWidget
{
    Q_OBJECT

public:
    explicit QPeltClient_OrderSelectWidget(QWidget* parent = nullptr);

    // Makes code the shown commodity: a cached side shows at once, the
    // others are emptied and asked.
    void setMerpCode(const QString& code, int varietyId);

    QTableWidget* buyTable() const { return buytable; }
    QTableWidget* sellTable() const { return selltable; }
    QPushButton* buyRefresh() const { return m_buyPB; }
    QPushButton* sellRefresh() const { return m_sellPB; }

public slots:
    void slot_BtnClicked();

protected:
    void fillRows(const QSharedPointer<tOrderSelectInfoResponse>& reply, bool isBuy) override;

private:
    static void clearTable(QTableWidget* table);

    QTableWidget* buytable = nullptr;
    QTableWidget* selltable = nullptr;
};
