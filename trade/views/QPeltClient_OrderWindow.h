#pragma once

#include "COrderDTO.h"
#include "KelvoTrade_ColumnTable.h"
#include "KelvoTrade_ListedRows.h"

#include <QList>
#include <QWidget>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The pending-order page "挂牌信息": one row per pending order of the
// session's order list, columns from the column table "ordertable", a
// cancel button per row and a refresh button. Rows keep the order in which
// their orders first came and are updated in place. A cancel asks first
// (QPeltClient_DeleteOrderWindow); the session sends it and shows the answer.
// However long the list, the GUI thread is held briefly: the rows are
// KelvoTrade_ListedRows. GUI thread only.
class QPeltClient_OrderWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QPeltClient_OrderWindow(QWidget* parent = nullptr);
    ~QPeltClient_OrderWindow() override;

    // The configured index of key; -1 when the table has none.
    int columnIndex(const QString& key) const { return m_columns.columnIndex(key); }
    QTableWidget* table() const { return m_orderTableWidget; }
    // The order id kept with row; 0 for no row.
    quint32 orderIdOfRow(int row) const;

signals:
    void signal_loadUserInfo();

public slots:
    // The rows of orders that left go at once, the others show their open
    // quantity, and new ones are added, at once for a short list, else a
    // slice at a time (the window keeps a copy of the list).
    void slot_showOrderList(QList<COrderDTO>& order_list);

private slots:
    void slot_showDeleteOrderWindow();
    void slot_cancelOrder();
    void slot_clearTableWidget();

private:
    enum Column {
        ORDER_ID,
        PRODUCT_NAME,
        PRODUCT_ID,
        MERP_KIND,
        PROCESS_TIME,
        ORDER_TYPE,
        ORDER_PRICE,
        ORDER_NUM,
        LEFT_NUM,
        TRADE_INFO,
        CANCLE_ORDER,
        ColumnCount
    };

    // The order a row was made from: cancels take its id from here, the
    // row's order whatever else a record of its id brings.
    struct OrderRow
    {
        COrderDTO record;
    };
    using Rows = KelvoTrade_ListedRows<COrderDTO, OrderRow>;

    void loadColumns();
    void writeRow(int row);
    // A listed order's open quantity.
    void updateRow(const COrderDTO& order, int row);
    // The row's cancel button, made once the row may be seen.
    void addCancelButton(int row);
    void setCellText(int row, Column column, const QString& text);
    // "禁止操作" when the account may not trade (state 2); true then.
    bool refusedToAccount() const;
    // Asks before cancelling the order of row.
    void confirmCancel(int row);

    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* label = nullptr;
    QPushButton* pushButton = nullptr;
    QTableWidget* m_orderTableWidget = nullptr;

    KelvoTrade_ColumnTable m_columns;
    int m_column[ColumnCount];
    std::unique_ptr<Rows> m_rows;
};
