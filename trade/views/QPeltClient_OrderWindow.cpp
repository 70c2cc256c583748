/*
 * Shows the session's orders in a table and starts the cancelling of one of them. The constructor
 * reads the column layout, then gives m_rows a set of hooks. Each order list passes through
 * slot_showOrderList to m_rows, which calls back to writeRow, updateRow and addCancelButton for
 * the table's content. A row button and a double click both pass refusedToAccount and end in
 * confirmCancel, which opens the question window with the row's order id. m_column, filled by
 * loadColumns, is what all cell access goes through, and a negative entry there means the column
 * is absent.
 */
#include "QPeltClient_OrderWindow.h"

#include "CenterOnScreen.h"
#include "QKelvoTrade.h"
#include "QPeltClient_DeleteOrderWindow.h"
#include "TradeData.h"
#include "TradePriceText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Must stay in the order of the Column enum, since loadColumns uses one counter for both:
// kKeys[8], "OW_LEFT_NUM", fills m_column[LEFT_NUM]. A key added in one place only would shift the
// later columns.
const char* const kKeys[] = {
    "OW_ORDER_ID",     "OW_PRODUCT_NAME", "OW_PRODUCT_ID", "OW_MERP_KIND",  "OW_PROCESS_TIME", "OW_ORDER_TYPE",
    "OW_ORDER_PRICE",  "OW_ORDER_NUM",    "OW_LEFT_NUM",   "OW_TRADE_INFO", "OW_CANCLE_ORDER",
};

// The class's cached column indexes, resolved once for the run.
KelvoTrade_ColumnCache& columnCache()
{
    static KelvoTrade_ColumnCache cache;
    return cache;
}

// Number and unit joined without a separator. writeRow and updateRow both use it, so updateRow can
// detect a changed quantity by comparing texts.
QString quantityText(qint32 number)
{
    return QString::number(number) + unitText;
}

} // namespace

QPeltClient_OrderWindow::QPeltClient_OrderWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QPeltClient_OrderWindow"));
    resize(402, 300);
    setWindowTitle(QStringLiteral("Form"));
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(2, 0, 2, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    label = new QLabel(QStringLiteral("由于网络延时等原因没有及时收到返回信息，请手动刷新"), this);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout_2->addWidget(label);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(QStringLiteral("刷新挂牌信息"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    horizontalLayout_2->addWidget(pushButton);
    verticalLayout->addLayout(horizontalLayout_2);
    m_orderTableWidget = new QTableWidget(this);
    m_orderTableWidget->setObjectName(QStringLiteral("m_orderTableWidget"));
    m_orderTableWidget->setFocusPolicy(Qt::NoFocus);
    m_orderTableWidget->horizontalHeader()->setDefaultSectionSize(50);
    verticalLayout->addWidget(m_orderTableWidget);
    horizontalLayout->addLayout(verticalLayout);

    m_orderTableWidget->verticalHeader()->hide();
    // Rows are 20 pixels high, whatever the style's least section size;
    // made so, a row added costs its header nothing.
    m_orderTableWidget->verticalHeader()->setMinimumSectionSize(20);
    m_orderTableWidget->verticalHeader()->setDefaultSectionSize(20);
    m_orderTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_orderTableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    m_orderTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_orderTableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_orderTableWidget->resizeColumnsToContents();
    m_orderTableWidget->resizeRowsToContents();
    // Has to come before m_rows is made: m_column has no initial values, and the cancel column's
    // index is handed to the Rows constructor below.
    loadColumns();
    Rows::Hooks hooks;
    // No order is filtered out here; whatever the session lists gets a row.
    hooks.listed = [](const COrderDTO&) { return true; };
    // The row keeps its own copy of the order, which writeRow, addCancelButton and orderIdOfRow
    // read later.
    hooks.make = [](const COrderDTO& order, OrderRow* row) {
        row->record = order;
        return true;
    };
    hooks.write = [this](int row) { writeRow(row); };
    hooks.update = [this](const COrderDTO& order, int row) { updateRow(order, row); };
    hooks.widgets = [this](int row) { addCancelButton(row); };
    // Made before the session's signals are connected, because the slots they run use m_rows
    // without testing it.
    m_rows.reset(new Rows(m_orderTableWidget, m_column[CANCLE_ORDER], hooks, this));

    QKelvoTrade* session = QKelvoTrade::instance();
    if (session) {
        connect(session, &QKelvoTrade::signal_orderListChange, this, &QPeltClient_OrderWindow::slot_showOrderList);
        connect(session, &QKelvoTrade::signal_accountReset, this, &QPeltClient_OrderWindow::slot_clearTableWidget);
    }
    connect(m_orderTableWidget, &QTableWidget::cellDoubleClicked, this,
            &QPeltClient_OrderWindow::slot_showDeleteOrderWindow);
    if (session) {
        // The refresh button goes straight to the session, without a slot here. If no session
        // exists at construction, it stays unconnected and a press does nothing.
        connect(pushButton, &QPushButton::clicked, session, &QKelvoTrade::slot_refreshAccount);
        connect(this, &QPeltClient_OrderWindow::signal_loadUserInfo, session, &QKelvoTrade::slot_loadUserInfo);
    }
}

QPeltClient_OrderWindow::~QPeltClient_OrderWindow() = default;

// Reads the layout, applies it to the table, then looks up an index for each key. The order
// matters, as the lookup uses the m_columns just read.
void QPeltClient_OrderWindow::loadColumns()
{
    m_columns.read(QStringLiteral("ordertable"));
    m_columns.apply(m_orderTableWidget);
    for (int c = 0; c < ColumnCount; ++c)
        m_column[c] = columnCache().index(QLatin1String(kKeys[c]), m_columns);
}

quint32 QPeltClient_OrderWindow::orderIdOfRow(int row) const
{
    // The server's ids are unsigned; one above 2^31 arrives as a negative int.
    return row >= 0 && row < m_rows->size() ? quint32(m_rows->at(row).record.id) : 0;
}

void QPeltClient_OrderWindow::slot_showOrderList(QList<COrderDTO>& order_list)
{
    m_rows->show(order_list);
}

// Touches only the open quantity cell and leaves the row's stored record as it is. The item is
// null when the column is absent or nothing has been set in that cell yet, and then nothing is
// done. An unchanged text is not set again, which spares the table a change signal and a repaint.
void QPeltClient_OrderWindow::updateRow(const COrderDTO& order, int row)
{
    const int column = m_column[LEFT_NUM];
    QTableWidgetItem* item = column < 0 ? nullptr : m_orderTableWidget->item(row, column);
    const QString text = quantityText(order.oddnumber);
    if (item && item->text() != text)
        item->setText(text);
}

// Takes the order from m_rows, not from an argument, so the row's record must already be stored
// when this runs.
void QPeltClient_OrderWindow::writeRow(int row)
{
    const COrderDTO& order = m_rows->at(row).record;
    m_orderTableWidget->setRowHeight(row, 20);

    // The class name is looked up by commodity, while the product name and the price text use
    // mmcode. constFind adds no entry for an unknown commodity; its cell is just left empty.
    const auto detail = merpDInfoMap.constFind(order.commodity);
    QString type;
    if (order.isbuy == 0)
        type = QStringLiteral("卖");
    else if (order.isbuy == 1)
        type = QStringLiteral("买");
    // As with the type above, a value other than 0 or 1 leaves the cell empty instead of guessing
    // a side.
    QString tradeInfo;
    if (order.adverse == 0)
        tradeInfo = QStringLiteral("建仓");
    else if (order.adverse == 1)
        tradeInfo = QStringLiteral("平仓");

    // Unsigned, so the number shown equals the one orderIdOfRow returns: a stored -1 reads
    // 4294967295.
    setCellText(row, ORDER_ID, QString::number(quint32(order.id)));
    // A code the account may not trade has no name.
    setCellText(row, PRODUCT_NAME, merpMap.value(order.mmcode).mpname);
    setCellText(row, PRODUCT_ID, order.mmcode);
    setCellText(row, MERP_KIND, detail == merpDInfoMap.constEnd() ? QString() : detail->SMName);
    setCellText(row, PROCESS_TIME, order.time);
    setCellText(row, ORDER_TYPE, type);
    setCellText(row, ORDER_PRICE, priceText(order.mmcode, order.price));
    setCellText(row, ORDER_NUM, quantityText(order.number));
    setCellText(row, LEFT_NUM, quantityText(order.oddnumber));
    setCellText(row, TRADE_INFO, tradeInfo);
}

// The button does not remember its row, because a row's number changes when rows above it go;
// slot_cancelOrder finds the row again at the click. setCellWidget passes ownership of the button
// to the table.
void QPeltClient_OrderWindow::addCancelButton(int row)
{
    const int cancel = m_column[CANCLE_ORDER];
    if (cancel < 0)
        return;
    QPushButton* button = new QPushButton(m_columns.columns.value(cancel).BtnName, this);
    button->setProperty("num", QVariant(int(m_rows->at(row).record.number)));
    connect(button, &QPushButton::clicked, this, &QPeltClient_OrderWindow::slot_cancelOrder);
    m_orderTableWidget->setCellWidget(row, cancel, button);
}

void QPeltClient_OrderWindow::setCellText(int row, Column column, const QString& text)
{
    const int index = m_column[column];
    if (index < 0)
        return;
    // A new item for each call: setItem takes ownership and deletes the item it replaces, so
    // rewriting a row leaks nothing.
    QTableWidgetItem* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_orderTableWidget->setItem(row, index, item);
}

void QPeltClient_OrderWindow::slot_showDeleteOrderWindow()
{
    // The current row is -1 when there is none. That is tested before the account, so the refusal
    // message cannot appear without a row.
    const int row = m_orderTableWidget->currentRow();
    // The double click is held to the account's right as the button is.
    if (row >= 0 && !refusedToAccount())
        confirmCancel(row);
}

// Finds the clicked button's present row by comparing cell widgets: a button made in row 4 is
// found in row 3 once a row above has gone. It has to be run by a button's signal, since sender()
// is null in a plain call and so is cellWidget for a row without a button.
void QPeltClient_OrderWindow::slot_cancelOrder()
{
    if (refusedToAccount())
        return;
    const int cancel = m_column[CANCLE_ORDER];
    for (int row = 0; cancel >= 0 && row < m_orderTableWidget->rowCount(); ++row) {
        if (m_orderTableWidget->cellWidget(row, cancel) == sender()) {
            confirmCancel(row);
            return;
        }
    }
}

// Also shows the message, so it should be called once per user action. Without a session it
// returns false and the question window still opens.
bool QPeltClient_OrderWindow::refusedToAccount() const
{
    const QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || session->accountState != 2)
        return false;
    QKelvoTrade::showTradeMessage(QStringLiteral("禁止操作"));
    return true;
}

// Checks only the upper bound; both callers pass a row of zero or more.
void QPeltClient_OrderWindow::confirmCancel(int row)
{
    if (row >= m_rows->size())
        return;
    QPeltClient_DeleteOrderWindow* window = new QPeltClient_DeleteOrderWindow(this, nullptr);
    // The id is read now, so rows that move while the question is open do not change which order
    // was picked.
    window->setOrderID(orderIdOfRow(row));
    openOver(window, this);
    window->show();
    window->raise();
}

// Runs on the session's account reset. Clearing goes through m_rows so that the stored records and
// the table's rows go together.
void QPeltClient_OrderWindow::slot_clearTableWidget()
{
    m_rows->clear();
}
