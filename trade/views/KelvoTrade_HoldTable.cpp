/*
 * Shows a trading account's open positions as table rows that follow the session's position list
 * and live quotes, and turns presses on the row buttons into close, delivery, stop-loss and
 * contract windows. A list enters through showPositionsList, where m_rows decides which rows go,
 * stay or come and calls back through the hooks set in the constructor to fill them. A quote
 * enters through quoteChanged, finds its rows by code and rewrites the cells that differ. The
 * row's stored record and price are the shared state: cells are compared with them, and a button
 * finds them again by position id, because row numbers shift. The constructor must have resolved
 * the column indexes before a row is written, and a subclass must then call connectSession.
 */
#include "KelvoTrade_HoldTable.h"

#include "CenterOnScreen.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "KelvoTrade_ColumnWidener.h"
#include "QKelvoTrade.h"
#include "QPeltClient_ChangePositionPrice.h"
#include "QPeltClient_IndentureDialog.h"
#include "QPeltClient_MerpDeliverWindow.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeListingReader.h"
#include "TradeLog.h"
#include "TradePriceText.h"
#include "TradeSettings.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QSet>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Indexed by Column, so the order here must follow the enum: an entry out of place would give a
// column another one's configuration key.
const char* const kColumnNames[KelvoTrade_HoldTable::ColumnCount] = {
    "ORDER_ID",      "PRODUCT_NAME",      "PRODUCT_ID",           "MERP_KIND",
    "MARKET_VALUE",  "ORDER_TYPE",        "TIME",                 "DAYS_DELIVERY",
    "USER_NAME",     "NOW_PRICE",         "BUILD_PRICE",          "AVG_PRICE",
    "HOLD_NUM",      "FLOATING_LOSS",     "PRICE_STOP_LOSS",      "CLOSE_POSITION",
    "T5_CLOSE_POSITION", "APPLY_DELIVERY_EARLY", "MODIFY_PRICE_STOP_LOSS", "VIEW_BUSSINESS_CONTRACT",
};

// The id of the position whose row a button sits in.
const char* const kPositionIdProperty = "positionId";
// A position's time must have exactly this form; other text parses to an invalid date and counts
// as 0 days held.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The current price of code: its quote's markPrice, 0 without one.
double markPriceOf(const QString& code)
{
    // Looked up with constFind so that asking for an unquoted code does not insert an empty entry,
    // and tested for null because an entry may hold no quote.
    const auto quote = priceMap.constFind(code);
    if (quote == priceMap.constEnd() || quote->isNull())
        return 0.0;
    return double((*quote)->markPrice);
}

QString general(double value)
{
    // Six significant digits without trailing zeros: 2.50 gives "2.5", and 1234567 gives
    // "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString fixed(double value)
{
    return QString::number(value, 'f', 2);
}

// The figures of the current price: a dash before the code's first quote.
QString nowPriceText(const QString& code, double mark)
{
    // The test is mark > 0 rather than mark != 0, so a NaN price also ends as the dash.
    return mark > 0 ? priceText(code, mark) : noPriceFigure();
}

QString marketValueText(double mark, double quantity, int amount)
{
    // A mark of 12.5 with quantity 2 and amount 10 gives "250.00".
    return mark > 0 ? fixed(mark * quantity * amount) : noPriceFigure();
}

// Whole hundredths, rounded half up, as a double: no integer conversion, so
// a price out of range or NaN cannot overflow.
double hundredths(double price)
{
    // 12.346 becomes 1234.6, then 1235.1 with the half added, and is cut to 1235.
    return std::trunc(price * 100.0 + 0.5);
}

// Days from opening to the server's now; 0 when either time is unreadable.
qint64 daysHeld(const QString& timeText)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    const QDateTime now = session ? session->serverNow() : QDateTime();
    const QDateTime opened = QDateTime::fromString(timeText, kTimeFormat);
    if (!now.isValid() || !opened.isValid())
        return 0;
    // Counts midnights passed, not spans of 24 hours: opened at 23:59 and asked at 00:01 the next
    // day is already 1 day.
    return opened.daysTo(now);
}

} // namespace

// The steps build on each other: the table exists before its columns are applied, the columns are
// applied before the widener measures the headers, and the indexes in m_column are resolved before
// the row hooks can use them.
KelvoTrade_HoldTable::KelvoTrade_HoldTable(const Variant& variant, QWidget* parent)
    : QWidget(parent)
    , m_variant(variant)
{
    setObjectName(variant.formName);
    resize(496, 340);
    setWindowTitle(QStringLiteral("QTradeHoldWindow"));
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    label = new QLabel(QStringLiteral("由于网络延时等原因没有及时收到返回信息，请手动刷新"), this);
    label->setObjectName(QStringLiteral("label"));
    horizontalLayout->addWidget(label);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    Btn_Refresh = new QPushButton(QStringLiteral("刷新订单信息"), this);
    Btn_Refresh->setObjectName(QStringLiteral("Btn_Refresh"));
    horizontalLayout->addWidget(Btn_Refresh);
    verticalLayout->addLayout(horizontalLayout);
    m_table = new QTableWidget(this);
    m_table->setObjectName(variant.tableName);
    m_table->setEnabled(true);
    m_table->setFocusPolicy(Qt::NoFocus);
    verticalLayout->addWidget(m_table);
    gridLayout->addLayout(verticalLayout, 0, 0);

    m_table->verticalHeader()->hide();
    // Rows are 20 pixels high, whatever the style's least section size;
    // made so, a row added costs its header nothing.
    m_table->verticalHeader()->setMinimumSectionSize(20);
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_columns.read(variant.columnTag);
    m_visibleColumnCount = m_columns.apply(m_table);
    m_widener = new KelvoTrade_ColumnWidener(m_table);
    // From here on cells are addressed through m_column, where a negative index means this table
    // has no such column; the writers and button makers skip those.
    for (int c = 0; c < ColumnCount; ++c)
        m_column[c] = variant.cache->index(key(Column(c)), m_columns);
    userNames = readMerpCodeUsers();

    // Takes the first button column the table has, in the order listed: with CLOSE_POSITION at -1
    // and T5_CLOSE_POSITION at 14 it is 14. It stays -1 for a table without button columns.
    int buttonColumn = -1;
    for (Column button :
         {CLOSE_POSITION, T5_CLOSE_POSITION, APPLY_DELIVERY_EARLY, MODIFY_PRICE_STOP_LOSS, VIEW_BUSSINESS_CONTRACT}) {
        if (buttonColumn < 0)
            buttonColumn = m_column[button];
    }
    Rows::Hooks hooks;
    // A position whose quantity is 0 gets no row. The quantity is the variant's own, so a
    // value-insured table judges by bjnumber.
    hooks.listed = [this](const CPositionsDTO& position) { return quantityOf(position) != 0; };
    hooks.make = [this](const CPositionsDTO& position, Row* state) { return makeRow(position, state); };
    hooks.write = [this](int row) { writeRow(row); };
    hooks.update = [this](const CPositionsDTO& position, int row) { listedAgain(position, row); };
    hooks.widgets = [this](int row) { addButtons(row); };
    // Moved rows make the row numbers in m_rowsOfCode wrong, but rebuilding is left to the next
    // lookup, so many moves in a row cost one rebuild.
    hooks.moved = [this] { m_rowsOfCodeStale = true; };
    m_rows.reset(new Rows(m_table, buttonColumn, hooks, this));
}

// m_rows goes with the members, before QWidget's destructor deletes the child table, so the rows
// do not outlive the table they were given.
KelvoTrade_HoldTable::~KelvoTrade_HoldTable() = default;

// With the prefix "VW_", TIME gives "VW_TIME" while BUILD_PRICE still gives "HW_BUILD_PRICE".
QString KelvoTrade_HoldTable::key(Column column) const
{
    const QString prefix = column == BUILD_PRICE ? QStringLiteral("HW_") : m_variant.keyPrefix;
    return prefix + QLatin1String(kColumnNames[column]);
}

int KelvoTrade_HoldTable::column(Column column) const
{
    return m_column[column];
}

// The SLOT strings are looked up by name in the object's meta-object when connect runs. During the
// base constructor that is still the base's, so a subclass's slots could not be found there.
// Without a session just the table's press is connected.
void KelvoTrade_HoldTable::connectSession(const char* rightMenuSlot)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (session) {
        connect(session, SIGNAL(signal_positionListChange(QList<CPositionsDTO>&)), this,
                SLOT(slot_showPositionsList(QList<CPositionsDTO>&)));
        connect(session, &QKelvoTrade::signal_accountReset, this, &KelvoTrade_HoldTable::clearTableWidget);
        connect(session, &QKelvoTrade::signal_quoteChanged, this, &KelvoTrade_HoldTable::quoteChanged);
    }
    connect(m_table, SIGNAL(itemPressed(QTableWidgetItem*)), this, rightMenuSlot);
    if (session)
        connect(Btn_Refresh, &QPushButton::clicked, session, &QKelvoTrade::slot_refreshAccount);
}

void KelvoTrade_HoldTable::addDeliverAction()
{
    QAction* action = new QAction(tr("申请提前交割"), this);
    action->setStatusTip(tr("商品交割"));
    connect(action, SIGNAL(triggered()), this, SLOT(slot_showDeliverWindow()));
}

// Both variants come out as double, so the figures, the change test and the zero test share one
// path.
double KelvoTrade_HoldTable::quantityOf(const CPositionsDTO& position) const
{
    return m_variant.valueInsured ? position.bjnumber : double(position.number);
}

// The work is done by the hooks: makeRow and writeRow for a new position, listedAgain for one that
// already has a row.
void KelvoTrade_HoldTable::showPositionsList(const QList<CPositionsDTO>& list)
{
    m_rows->show(list);
}

// The stored record is passed back unchanged, so in updatePositionRow the current price is the one
// thing that can differ. A code without rows costs one hash lookup.
void KelvoTrade_HoldTable::quoteChanged(const QString& code)
{
    const auto rows = rowsOfCode().constFind(code);
    if (rows == m_rowsOfCode.constEnd())
        return;
    for (const int row : *rows) {
        // A copy, because updatePositionRow assigns its argument to this same row's record.
        const CPositionsDTO position = m_rows->at(row).record;
        updatePositionRow(position, row);
    }
}

// Rebuilt from the stored records when stale. Callers should fetch it through here rather than
// read m_rowsOfCode directly, which may still hold old row numbers.
const QHash<QString, QVector<int>>& KelvoTrade_HoldTable::rowsOfCode()
{
    if (m_rowsOfCodeStale) {
        m_rowsOfCode.clear();
        for (int row = 0; row < m_rows->size(); ++row)
            m_rowsOfCode[m_rows->at(row).record.mmcode].append(row);
        m_rowsOfCodeStale = false;
    }
    return m_rowsOfCode;
}

// Takes the position by value so that a missing user name can be filled in before the record is
// stored. Nothing is written to the table here; writeRow does that from the state left behind.
bool KelvoTrade_HoldTable::makeRow(CPositionsDTO position, Row* state)
{
    if (!merpMap.contains(position.mmcode))
        return false;
    // The name is picked at random once and kept in the record, from where listedAgain carries it
    // over, so it does not change with each new list.
    if (position.musername.isEmpty() && !userNames.isEmpty())
        position.musername = userNames.at(int(QRandomGenerator::global()->bounded(quint32(userNames.size()))));
    state->record = position;
    state->mark = markPriceOf(position.mmcode);
    state->madeMark = state->mark;
    // The new row's number is the present size, as it goes after the existing rows: with 3 rows it
    // is 3. A stale index is left alone, since its rebuild reads the rows anyway.
    if (!m_rowsOfCodeStale)
        m_rowsOfCode[position.mmcode].append(m_rows->size());
    return true;
}

// Writes every configured cell from the stored state, for a new row and for a row whose id now
// holds another position. setCellText does not tell the widener, so the row is measured once at
// the end.
void KelvoTrade_HoldTable::writeRow(int row)
{
    const Row& state = m_rows->at(row);
    const CPositionsDTO& position = state.record;
    const CMerpDTO merp = merpMap.value(position.mmcode);
    // Taken from the state, not from priceMap, so the cells agree with the price that
    // updatePositionRow later compares against.
    const double mark = state.mark;
    const double quantity = quantityOf(position);
    QString days;
    // days stays empty, and the cell blank, when the commodity has no detail or no delivery days.
    daysToDelivery(position.time, &days, position.commodity);
    m_table->setRowHeight(row, 20);
    // The id is shown unsigned, so -1 would read 4294967295.
    setCellText(row, ORDER_ID, QString::number(quint32(position.id)));
    setCellText(row, PRODUCT_NAME, merp.mpname);
    setCellText(row, PRODUCT_ID, position.mmcode);
    setCellText(row, MERP_KIND, merpKindName(position.commodity));
    setCellText(row, MARKET_VALUE, marketValueText(mark, quantity, merp.mpamount));
    setCellText(row, NOW_PRICE, nowPriceText(position.mmcode, mark));
    setCellText(row, BUILD_PRICE, priceText(position.mmcode, position.firstprice));
    setCellText(row, ORDER_TYPE, position.Isbuy ? QStringLiteral("买") : QStringLiteral("卖"));
    setCellText(row, TIME, position.time);
    setCellText(row, DAYS_DELIVERY, days);
    setCellText(row, USER_NAME, position.musername);
    setCellText(row, AVG_PRICE, priceText(position.mmcode, position.price));
    setCellText(row, HOLD_NUM, general(quantity) + unitText);
    setCellText(row, FLOATING_LOSS, floatingText(position, mark, merp.mpamount));
    setCellText(row, PRICE_STOP_LOSS, priceText(position.mmcode, position.loss));
    m_widener->rowAdded(row);
}

void KelvoTrade_HoldTable::addButtons(int row)
{
    // Both close buttons share one slot; pingchang tells them apart by the column in which it
    // finds the button.
    addButton(row, CLOSE_POSITION, m_table, SLOT(slot_pingchang()));
    addButton(row, T5_CLOSE_POSITION, m_table, SLOT(slot_pingchang()));
    addButton(row, APPLY_DELIVERY_EARLY, this, SLOT(slot_deliver()));
    addButton(row, MODIFY_PRICE_STOP_LOSS, this, SLOT(slot_showChangePositionPrice()));
    // The contract button carries the price of the row's making, which later quotes leave alone.
    // There is no button to mark when the column is not configured.
    if (QPushButton* contract = addButton(row, VIEW_BUSSINESS_CONTRACT, this, SLOT(slot_showIndenture())))
        contract->setProperty("nowprice", m_rows->at(row).madeMark);
}

// Returns null when the table has no such column. The row's record must already be stored, because
// the button takes its quantity and id from it.
QPushButton* KelvoTrade_HoldTable::addButton(int row, Column column, QWidget* parent, const char* slot)
{
    const int index = m_column[column];
    if (index < 0)
        return nullptr;
    const CPositionsDTO& position = m_rows->at(row).record;
    QPushButton* button = new QPushButton(m_columns.columns.value(index).BtnName, parent);
    button->setFocusPolicy(Qt::NoFocus);
    if (m_variant.valueInsured)
        button->setProperty("num", position.bjnumber);
    else
        button->setProperty("num", position.number);
    // The button remembers the position's id and not its row, since rows above it may go while it
    // stays.
    button->setProperty(kPositionIdProperty, position.id);
    connect(button, SIGNAL(clicked()), this, slot);
    // The table takes ownership of the button here, so the button is deleted with its cell. The
    // widener is told afterwards because it measures the widget found in the cell.
    m_table->setCellWidget(row, index, button);
    m_widener->widgetAdded(row, index);
    return button;
}

// Brings a row in line with a record of the same position, or with a new price. When the code is
// no longer traded, both the row and its stored record stay as they were.
void KelvoTrade_HoldTable::updatePositionRow(const CPositionsDTO& position, int row)
{
    const auto merp = merpMap.constFind(position.mmcode);
    if (merp == merpMap.constEnd())
        return;
    const double mark = markPriceOf(position.mmcode);
    const double quantity = quantityOf(position);
    Row& state = (*m_rows)[row];
    // Copied before the record is overwritten, as the comparisons below need the old values. The
    // new record is stored even if no shown figure changed, so that its other fields are kept up
    // to date.
    const CPositionsDTO before = state.record;
    state.record = position;
    // Only the cells whose values changed are written again, so a quote of
    // another commodity leaves the row as it is.
    const bool markChanged = state.mark != mark;
    const bool quantityChanged = quantityOf(before) != quantity;
    const bool priceChanged = before.price != position.price;
    const bool firstChanged = before.firstprice != position.firstprice;
    const bool lossChanged = before.loss != position.loss;
    if (!markChanged && !quantityChanged && !priceChanged && !firstChanged && !lossChanged)
        return;
    // madeMark is not touched: it belongs to the making of the row.
    state.mark = mark;

    // Each cell is rewritten when something it is computed from changed. A new price alone touches
    // market value, current price and floating value; a new stop loss alone touches one cell.
    if (markChanged || quantityChanged)
        updateCellText(row, MARKET_VALUE, marketValueText(mark, quantity, merp->mpamount));
    if (markChanged)
        updateCellText(row, NOW_PRICE, nowPriceText(position.mmcode, mark));
    if (firstChanged)
        updateCellText(row, BUILD_PRICE, priceText(position.mmcode, position.firstprice));
    if (priceChanged)
        updateCellText(row, AVG_PRICE, priceText(position.mmcode, position.price));
    if (quantityChanged) {
        updateCellText(row, HOLD_NUM, general(quantity) + unitText);
        // The buttons hold their own copy of the quantity, so without this a close or delivery
        // would still ask for the old one.
        setButtonQuantities(row, m_variant.valueInsured ? QVariant(position.bjnumber) : QVariant(position.number));
    }
    if (markChanged || quantityChanged || priceChanged)
        updateCellText(row, FLOATING_LOSS, floatingText(position, mark, merp->mpamount));
    if (lossChanged)
        updateCellText(row, PRICE_STOP_LOSS, priceText(position.mmcode, position.loss));
}

void KelvoTrade_HoldTable::listedAgain(CPositionsDTO position, int row)
{
    Row& state = (*m_rows)[row];
    // A nameless record takes the name the row already shows. Otherwise it would differ from the
    // stored one below, and the whole row would be rewritten with every list.
    if (position.musername.isEmpty())
        position.musername = state.record.musername;
    const CPositionsDTO& before = state.record;
    // These fields are the ones updatePositionRow does not rewrite, so a difference in one of them
    // needs the full rewrite below.
    if (position.mmcode == before.mmcode && position.Isbuy == before.Isbuy && position.time == before.time
        && position.commodity == before.commodity && position.musername == before.musername) {
        updatePositionRow(position, row);
        return;
    }
    // The id holds another position now: every cell, and what the buttons
    // order, come from it.
    if (position.mmcode != before.mmcode)
        m_rowsOfCodeStale = true;
    // before refers to this same record, so the comparison of the codes has to come ahead of this
    // assignment.
    state.record = position;
    state.mark = markPriceOf(position.mmcode);
    state.madeMark = state.mark;
    writeRow(row);
    // writeRow renews the cells but not the buttons, so existing ones get the new quantity, and
    // the contract button the new starting price, separately.
    setButtonQuantities(row, m_variant.valueInsured ? QVariant(position.bjnumber) : QVariant(position.number));
    if (m_column[VIEW_BUSSINESS_CONTRACT] >= 0) {
        if (QWidget* contract = m_table->cellWidget(row, m_column[VIEW_BUSSINESS_CONTRACT]))
            contract->setProperty("nowprice", state.madeMark);
    }
}

void KelvoTrade_HoldTable::setButtonQuantities(int row, const QVariant& quantity)
{
    for (Column button :
         {CLOSE_POSITION, APPLY_DELIVERY_EARLY, T5_CLOSE_POSITION, MODIFY_PRICE_STOP_LOSS, VIEW_BUSSINESS_CONTRACT}) {
        if (m_column[button] < 0)
            continue;
        // A row may not have its buttons yet; addButton then reads the quantity from the stored
        // record, so nothing is lost by passing over an empty cell.
        if (QWidget* widget = m_table->cellWidget(row, m_column[button]))
            widget->setProperty("num", quantity);
    }
}

// Works in whole hundredths so that the difference matches prices rounded to two decimals. A buy
// at 12.34 with mark 12.50, amount 10 and number 2 gives 1250 - 1234 = 16, then 10 * 2 * 16 / 100
// = "3.20"; a sell gives "-3.20".
QString KelvoTrade_HoldTable::floatingText(const CPositionsDTO& position, double mark, int amount) const
{
    if (m_variant.valueInsured)
        return fixed(0);
    // Without this, that same buy would show a loss of its full 246.80 before the first quote, as
    // if the price were 0.
    if (!(mark > 0))
        return noPriceFigure();
    const double difference
        = position.Isbuy ? hundredths(mark) - hundredths(position.price) : hundredths(position.price) - hundredths(mark);
    return fixed(double(amount) * position.number * difference / 100.0);
}

void KelvoTrade_HoldTable::setCellText(int row, Column column, const QString& text)
{
    const int index = m_column[column];
    if (index < 0)
        return;
    // Always a new item: setItem takes ownership and deletes the one the cell held before.
    QTableWidgetItem* item = new QTableWidgetItem;
    item->setForeground(QColor(255, 255, 255, 255));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    item->setText(text);
    item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(text));
    m_table->setItem(row, index, item);
}

// Changes the text of the existing item, which keeps its colour and alignment. An equal text is
// passed over, so a price move too small to alter the shown figure costs neither a repaint nor a
// measurement.
void KelvoTrade_HoldTable::updateCellText(int row, Column column, const QString& text)
{
    const int index = m_column[column];
    if (index < 0)
        return;
    QTableWidgetItem* item = m_table->item(row, index);
    if (!item || item->text() == text)
        return;
    item->setText(text);
    m_widener->textChanged(row, index, text);
}

// Goes from the button's id to the row that holds it now, then checks that this very button sits
// in that row's cell of the column. The check rejects a button of another column as well as one no
// longer in the table.
int KelvoTrade_HoldTable::rowOfButton(const QObject* button, Column column) const
{
    if (!button || m_column[column] < 0)
        return -1;
    bool ok = false;
    const int id = button->property(kPositionIdProperty).toInt(&ok);
    const int row = ok ? m_rows->rowOf(id) : -1;
    if (row < 0 || m_table->cellWidget(row, m_column[column]) != button)
        return -1;
    return row;
}

void KelvoTrade_HoldTable::pingchang(QObject* button)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || session->accountState == 2)
        return;
    // A null button gives 0 here, but no order follows, because rowOfButton then finds no row in
    // either column.
    const int number = button ? button->property("num").toInt() : 0;
    bool t5Close = false;
    int row = rowOfButton(button, CLOSE_POSITION);
    if (row >= 0) {
        closeKind = 0;
    } else {
        row = rowOfButton(button, T5_CLOSE_POSITION);
        if (row < 0)
            return;
        closeKind = 1;
        QString remaining;
        // Asked of the T+5 button alone; a refusal shows the days left and opens no dialog.
        if (!isT5Reached(m_rows->at(row).record.time, &remaining)) {
            session->showMessage(QStringLiteral("没有到达平仓时间！\r\n") + remaining);
            return;
        }
        t5Close = true;
    }
    // Copied: the table may change while the modal dialog runs.
    const Row state = m_rows->at(row);
    bool flag = false;
    QString text;
    // The variant may override what the pressed button set above. Under AlwaysT5 a plain close,
    // which arrives as false and kind 0, leaves as true and kind 1. Under ValueInsured the kind
    // becomes 2, while t5Close stays as the button set it.
    switch (m_variant.closeRule) {
    case CloseKindOfButton:
        break;
    case AlwaysT5:
        t5Close = true;
        closeKind = 1;
        if (const QPushButton* pressed = qobject_cast<const QPushButton*>(button))
            text = pressed->text();
        break;
    case ValueInsured:
        closeKind = 2;
        flag = true;
        break;
    }
    session->openOrderDialog(this, t5Close, state.record.Isbuy ? 1 : 0, state.record.mmcode, 1, number, state.record.id,
                             closeKind, flag, text);
}

bool KelvoTrade_HoldTable::deliveryByHand()
{
    // A true result tells both callers to stop before they ask a question or open a window.
    if (CompanyName != QLatin1String("vq"))
        return false;
    QKelvoTrade::showTradeMessage(QStringLiteral("请联系客服手动交割!"));
    return true;
}

void KelvoTrade_HoldTable::deliver(QObject* button)
{
    if (deliveryByHand())
        return;
    // An account reply while the question is open may take the button's row,
    // and the button with it.
    const QPointer<QObject> pressed(button);
    const bool yes = QKelvoTrade::showTradeMessage(
        QStringLiteral("\r交割会先扣除货物全额资金，可能造成风险率降低到爆仓，\n请先计算是否金额足够，确定是否进行货物交割？"),
        true);
    // Session, account state and row are all read after the question, because they may have
    // changed while it was open. pressed is tested before the button itself is used.
    const QKelvoTrade* session = QKelvoTrade::instance();
    if (!yes || !session || session->accountState == 2 || !pressed)
        return;
    const int quantity = button->property("num").toInt();
    const int row = rowOfButton(button, APPLY_DELIVERY_EARLY);
    if (row >= 0)
        openDeliverWindow(m_rows->at(row), quantity);
}

void KelvoTrade_HoldTable::showDeliverWindow()
{
    if (deliveryByHand())
        return;
    const QKelvoTrade* session = QKelvoTrade::instance();
    // currentRow is -1 when no row is current, and the upper bound keeps the index within the rows
    // m_rows holds.
    const int row = m_table->currentRow();
    if (!session || session->accountState == 2 || row < 0 || row >= m_rows->size())
        return;
    // Converted through QVariant, as the button's "num" property is, so both ways to this window
    // give the same quantity.
    openDeliverWindow(m_rows->at(row), QVariant(quantityOf(m_rows->at(row).record)).toInt());
}

// row refers into m_rows and is read just while the window is constructed, so later changes to the
// table do not reach the window.
void KelvoTrade_HoldTable::openDeliverWindow(const Row& row, int quantity)
{
    QPeltClient_MerpDeliverWindow* window = new QPeltClient_MerpDeliverWindow(
        row.record.mmcode, row.record.Isbuy ? QStringLiteral("买") : QStringLiteral("卖"), quantity, row.record.id,
        m_variant.valueInsured ? 2 : 0, nullptr);
    openOver(window, this);
    window->raise();
    window->show();
}

void KelvoTrade_HoldTable::showChangePositionPrice(QObject* button)
{
    const QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || session->accountState == 2)
        return;
    // Looks in the stop-loss column alone, so a button from elsewhere or one whose row is gone
    // opens nothing.
    const int row = rowOfButton(button, MODIFY_PRICE_STOP_LOSS);
    if (row < 0)
        return;
    const Row& state = m_rows->at(row);
    QPeltClient_ChangePositionPrice* window = new QPeltClient_ChangePositionPrice(
        state.record.mmcode, merpMap.value(state.record.mmcode).mpname,
        state.record.Isbuy ? QStringLiteral("买") : QStringLiteral("卖"), state.record.loss, nullptr);
    // The id is handed over before the window is shown, so the window already has its position
    // when the user can act.
    window->setPositionID(state.record.id);
    openOver(window, this);
    window->raise();
    window->show();
}

// The row serves to find the position's id; the contract itself is filled from the entry in
// positionList, the session-wide list. If the position has left that list, nothing opens.
void KelvoTrade_HoldTable::showIndenture(QObject* button)
{
    const int row = rowOfButton(button, VIEW_BUSSINESS_CONTRACT);
    if (row < 0)
        return;
    const int id = m_rows->at(row).record.id;
    const auto position = std::find_if(positionList.cbegin(), positionList.cend(),
                                       [id](const CPositionsDTO& each) { return each.id == id; });
    if (position == positionList.cend())
        return;
    if (position->commodity < 1) {
        QKelvoTrade::showTradeMessage(QStringLiteral("该条订单没有签订合同"));
        return;
    }
    const MerpDInfo detail = merpDetail(position->commodity);
    // merpDetail answers a missing entry with SMid -100, so this test covers that case too.
    if (detail.SMid < 0) {
        writeTradeLog(QStringLiteral("查看合同出错，原因没找相关信息!"));
        QKelvoTrade::showTradeMessage(QStringLiteral("该条订单没有签订合同"));
        return;
    }
    const auto merp = merpMap.constFind(position->mmcode);
    if (merp == merpMap.constEnd()) {
        writeTradeLog(QStringLiteral("出错了！"));
        return;
    }
    const double number = quantityOf(*position);
    // The cost comes from the position's own price and not from nowPrice, and from the quantity
    // before it is cut to an integer for the dialog.
    const double dealCost = calcDealCost(number, position->price, merp->mpamount, position->Isbuy ? 1 : 0, *merp);
    // The price of the row's making; a row made before the first quote of its
    // code takes the quote of the click rather than a contract at 0.
    double nowPrice = button->property("nowprice").toDouble();
    if (nowPrice <= 0)
        nowPrice = markPriceOf(position->mmcode);
    QPeltClient_IndentureDialog* dialog = new QPeltClient_IndentureDialog(nullptr);
    // Shown for reading and never waited for: it goes when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOrderPrefix(position->Isbuy ? QStringLiteral("BL") : QStringLiteral("SL"), position->commodity);
    // int(number) drops a fraction, 2.7 giving 2, while the 0.001 share is taken of the full
    // quantity: 50 gives 0.05.
    dialog->setIndentureInfo(position->mmcode, merp->mpname, position->Isbuy, int(number), nowPrice, 0, detail.SPPack,
                             QString::number(detail.SDDays), detail.SQQuality, detail.SAAddr, detail.SMName,
                             detail.SMCost, detail.SACost, detail.SQCost, detail.SPCost, dealCost, 0.001 * number,
                             false, QString());
    openOver(dialog, this);
    dialog->show();
    dialog->raise();
}

void KelvoTrade_HoldTable::clearTableWidget()
{
    m_rows->clear();
    // Measured after the rows are gone, so the room their cells asked for is forgotten and the
    // headers alone count.
    m_widener->measureAll();
}

bool KelvoTrade_HoldTable::isT5Reached(const QString& timeText, QString* remainingText)
{
    const qint64 days = daysHeld(timeText);
    // Opened on the 1st, a position has 4 days on the 5th and is refused with 1 day left; on the
    // 6th it has 5 and passes. An unreadable time or a missing server clock counts as 0 days, so
    // it is refused with 5 left.
    if (days > 4)
        return true;
    if (remainingText)
        *remainingText = QStringLiteral("还剩%1天").arg(5 - days);
    return false;
}

// With 30 delivery days and 12 held the text is "18天"; after 40 held it stays at "0天" instead of
// going negative.
void KelvoTrade_HoldTable::daysToDelivery(const QString& timeText, QString* text, int commodity)
{
    const MerpDInfo detail = merpDetail(commodity);
    if (detail.SMid == -100) {
        // writeRow comes through here, so each row written without a detail adds a log line.
        writeTradeLog(QStringLiteral("<<-没有找到对应的商品信息->>"));
        return;
    }
    if (detail.SDDays <= 0 || !text)
        return;
    *text = QStringLiteral("%1天").arg(qMax<qint64>(0, detail.SDDays - daysHeld(timeText)));
}

QString KelvoTrade_HoldTable::merpKindName(int smid)
{
    const auto detail = merpDInfoMap.constFind(smid);
    return detail == merpDInfoMap.constEnd() ? QString() : detail->SMName;
}

// Returns a copy, so the caller may keep it whatever happens to the map. Callers must test SMid
// before they use the other fields.
MerpDInfo KelvoTrade_HoldTable::merpDetail(int smid)
{
    const auto detail = merpDInfoMap.constFind(smid);
    if (detail != merpDInfoMap.constEnd())
        return *detail;
    MerpDInfo none;
    none.SMid = -100;
    return none;
}

void KelvoTrade_HoldTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = m_table->width();
    // 17 stands in for an unknown count, so the division below cannot be by zero.
    if (m_visibleColumnCount == 0)
        m_visibleColumnCount = 17;
    const int quotient = width / m_visibleColumnCount;
    const int count = m_table->columnCount();
    if (count == 0)
        return;
    if (width > 1500) {
        // At width 1700 with 17 visible columns the quotient is 100; a wideFactor of 1.5 makes
        // each column 150, except column 6 with 100 + wideTime. The 6 is an index in the table,
        // whichever Column is configured there.
        const int each = int(m_variant.wideFactor * quotient);
        for (int i = 0; i < count; ++i)
            m_table->setColumnWidth(i, i == 6 ? quotient + m_variant.wideTime : each);
    } else if (width > 1200) {
        // A width of exactly 1500 falls here: 1360 over 17 columns gives 80, so column 6 gets 135.
        // At 1200 or less the widths are left as they are.
        for (int i = 0; i < count; ++i)
            m_table->setColumnWidth(i, i == 6 ? quotient + 55 : quotient + m_variant.narrowAdd);
    }
    // Last, because the widths just set ignore the contents; run earlier, its widening would be
    // overwritten.
    m_widener->apply();
}
