#pragma once

#include "COrderDTO.h"
#include "KelvoTrade_ColumnTable.h"

#include <QHash>
#include <QList>
#include <QVector>
#include <QWidget>

class KelvoTrade_RowWidgets;
class KelvoTrade_SlicedLoop;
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
// However long the list, a refresh is linear in the rows and the list, new
// rows come a slice at a time and cancel buttons exist only where they may
// be seen, so the GUI thread is held briefly. GUI thread only.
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

    // Scattered removals beyond this many runs make the table anew.
    static constexpr int kMaxRemovalRuns = 32;
    // A list of up to this many records is in when its refresh returns.
    static constexpr int kFirstRowSteps = 64;
    // New rows go into the table this many at a time.
    static constexpr int kRowBatch = 64;

    void loadColumns();
    // One order of the pending list: its row updated or added; false when
    // none is left.
    bool fillStep();
    // Removes the rows of the ascending list gone, or makes the table anew
    // when they lie scattered; the rows left are then pending first.
    void removeRows(const QVector<int>& gone, QList<COrderDTO>* pending);
    void indexRows();
    // Gives the orders added since the last call their table rows and cells.
    void showAddedRows();
    void writeRow(int row);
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
    // The order each row was made from, by row: cancels take its id from
    // here, whatever the first column shows.
    QVector<COrderDTO> m_rows;
    QHash<qint32, int> m_rowOfId;
    // The list being brought in, and the next of its orders.
    QList<COrderDTO> m_pending;
    int m_next = 0;
    KelvoTrade_SlicedLoop* m_fill = nullptr;
    KelvoTrade_RowWidgets* m_rowWidgets = nullptr;
};
