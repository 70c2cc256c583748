/*
 * Closes several positions of one code and direction in a single press and follows the answers
 * back into the table rows. setCloseInfo copies the matching positions, builds the rows and picks
 * up closes the session still awaits. RequestEqOder sends the orders and hands them to m_wait,
 * whose signals come back through slot_addOrderResult or answerLost. A row left without an answer
 * is settled by accountLoaded, once a load with a late enough ticket arrives. The table, positions
 * and m_rows are addressed by one row number, so setCloseInfo has to run before the dialog is of
 * use.
 */
#include "QPeltClient_BatCloseOutWindow.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "OrderResultText.h"
#include "QKelvoTrade.h"
#include "TradeAnswerWait.h"
#include "TradeData.h"
#include "TradeNotSentText.h"
#include "TradePriceText.h"
#include "TradeRequest.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Index of the last of the seven columns setupUi creates; the header labels there and the cells in
// addRow must keep to the same order.
const int kStatusColumn = 6;

// The item has no owner yet; the table takes it over when addRow passes it to setItem.
QTableWidgetItem* centred(const QString& text)
{
    QTableWidgetItem* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

QPeltClient_BatCloseOutWindow::QPeltClient_BatCloseOutWindow(QWidget* parent)
    : QDialog(parent)
{
    // Runs before setupUi, which already names an image by resource path; resources linked in from
    // a static library are not registered without this call.
    Q_INIT_RESOURCE(trade0Images);
    setupUi();
    table_Eqoder->verticalHeader()->hide();
    table_Eqoder->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_Eqoder->setSelectionMode(QAbstractItemView::SingleSelection);
    table_Eqoder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_Eqoder->horizontalHeader()->setStretchLastSection(true);
    new KelvoAnalystUi_HelperSelfDialog(this);
    setWindowTitle(tr("批量平仓"));
    // The dialog is the parent, so the wait object is destroyed with it. Both expired and lost
    // lead to answerLost: a passed deadline and an ended connection leave the row in the same
    // doubt.
    m_wait = new TradeAnswerWait(this);
    m_wait->setOrderTexts(OrderResultTexts::ClassicDialog);
    connect(m_wait, &TradeAnswerWait::expired, this, &QPeltClient_BatCloseOutWindow::answerLost);
    connect(m_wait, &TradeAnswerWait::answer, this, &QPeltClient_BatCloseOutWindow::slot_addOrderResult);
    connect(m_wait, &TradeAnswerWait::lost, this, &QPeltClient_BatCloseOutWindow::answerLost);
    // Without a session at construction neither signal is connected: the price label is then set
    // by setCloseInfo and not refreshed by later quotes.
    if (QKelvoTrade* session = QKelvoTrade::instance()) {
        connect(session, &QKelvoTrade::signal_UpPriceData, this, &QPeltClient_BatCloseOutWindow::slot_UpdataPrice);
        connect(session, &QKelvoTrade::signal_accountLoaded, this, &QPeltClient_BatCloseOutWindow::accountLoaded);
    }
}

void QPeltClient_BatCloseOutWindow::setupUi()
{
    setObjectName(QStringLiteral("QPeltClient_BatCloseOutWindow"));
    resize(711, 338);
    QVBoxLayout* verticalLayout_4 = new QVBoxLayout(this);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);

    QWidget* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("widget"));
    strip->setFixedHeight(27);
    strip->setStyleSheet(QStringLiteral("background-image: url(:/Login/Login/tr_title.png);"));
    QGridLayout* gridLayout = new QGridLayout(strip);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* horizontalLayout_5 = new QHBoxLayout;
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setContentsMargins(2, 0, 0, 0);
    // The strip covers the frame's head: it carries the dialog's title.
    QLabel* title = new QLabel(tr("批量平仓"), strip);
    title->setObjectName(QStringLiteral("label_Title"));
    title->setStyleSheet(QStringLiteral("background:transparent;color:white;font:bold 11pt;"));
    horizontalLayout_5->addWidget(title);
    gridLayout->addLayout(horizontalLayout_5, 0, 0);
    verticalLayout_4->addWidget(strip);

    QVBoxLayout* verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(4, 0, 4, 20);
    // Starts with no rows; addRow inserts them. The labels must come before the font lines below,
    // since horizontalHeaderItem(1) is null until a header item exists.
    table_Eqoder = new QTableWidget(0, 7, this);
    table_Eqoder->setObjectName(QStringLiteral("table_Eqoder"));
    table_Eqoder->setHorizontalHeaderLabels({QStringLiteral("单号"), QStringLiteral("商品品种"),
                                             QStringLiteral("持仓数"), QStringLiteral("买/卖"),
                                             QStringLiteral("成交均价"), QStringLiteral("成交时间"),
                                             QStringLiteral("状态")});
    QFont small = table_Eqoder->horizontalHeaderItem(1)->font();
    small.setPointSize(9);
    table_Eqoder->horizontalHeaderItem(1)->setFont(small);
    verticalLayout_3->addWidget(table_Eqoder);

    QHBoxLayout* horizontalLayout_4 = new QHBoxLayout;
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    QVBoxLayout* verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    QLabel* label_on = new QLabel(QStringLiteral("平仓价："), this);
    label_on->setObjectName(QStringLiteral("label_on"));
    label_on->setFont(QFont(QStringLiteral("Aharoni"), 11, QFont::Bold));
    Label_EqOderBuy = new QLabel(this);
    Label_EqOderBuy->setObjectName(QStringLiteral("Label_EqOderBuy"));
    Label_EqOderBuy->setFont(QFont(QStringLiteral("Aharoni"), 36, QFont::Bold));
    verticalLayout->addWidget(label_on);
    verticalLayout->addWidget(Label_EqOderBuy);
    QHBoxLayout* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addLayout(verticalLayout);
    horizontalLayout_4->addLayout(horizontalLayout);

    QVBoxLayout* verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    QHBoxLayout* horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QHBoxLayout* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    Btn_AllEqOder = new QPushButton(QStringLiteral("批量平仓"), this);
    Btn_AllEqOder->setObjectName(QStringLiteral("Btn_AllEqOder"));
    Btn_AllEqOder->setMinimumSize(80, 23);
    horizontalLayout_3->addWidget(Btn_AllEqOder);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    Btn_CloseAllEqOder = new QPushButton(QStringLiteral("取消"), this);
    Btn_CloseAllEqOder->setObjectName(QStringLiteral("Btn_CloseAllEqOder"));
    Btn_CloseAllEqOder->setMinimumSize(75, 23);
    horizontalLayout_3->addWidget(Btn_CloseAllEqOder);
    verticalLayout_2->addLayout(horizontalLayout_2);
    verticalLayout_2->addLayout(horizontalLayout_3);
    horizontalLayout_4->addLayout(verticalLayout_2);
    verticalLayout_3->addLayout(horizontalLayout_4);
    verticalLayout_4->addLayout(verticalLayout_3);

    connect(Btn_CloseAllEqOder, &QPushButton::clicked, this, &QDialog::close);
    connect(Btn_AllEqOder, &QPushButton::clicked, this, &QPeltClient_BatCloseOutWindow::RequestEqOder);
}

// The order matters: rebuildPositions reads mpCode, mode and isBuy, m_rows takes its size from the
// result, and followCloses writes into cells addRow has made. requested is cleared early because
// followCloses may set it again. The last call fills the price label at once instead of at the
// next quote signal.
void QPeltClient_BatCloseOutWindow::setCloseInfo(QString code, QString orderType, int closeMode)
{
    mpCode = code;
    mode = closeMode;
    requested = false;
    // Compared in translated form, so the caller must pass the same translated word; an empty or
    // unknown word selects the sell positions.
    isBuy = orderType == tr("买");
    rebuildPositions();
    m_rows = QVector<RowState>(positions.size());
    for (int i = 0; i < positions.size(); ++i) {
        addRow(positions.at(i), i);
        followCloses(i);
    }
    slot_UpdataPrice();
}

void QPeltClient_BatCloseOutWindow::followCloses(int row)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || row >= table_Eqoder->rowCount())
        return;
    // A close sent before (by a window since closed) still awaits its
    // answer: the row waits for it here and is not sent again.
    for (TradeRequest* close : session->awaitedCloses(positions.at(row).id)) {
        // An order went out for the row: a press with nothing else ticked
        // asks for nothing.
        requested = true;
        // The tick stays checked but disabled: RequestEqOder skips the row now, and a refusal that
        // enables it again makes it ready for the next press.
        tickOf(row)->setEnabled(false);
        table_Eqoder->item(row, kStatusColumn)->setText(tr("正在平仓..."));
        m_wait->start(close);
    }
}

// Searches the session's awaited closes of this position for one watched by m_wait.
// slot_addOrderResult asks after a refusal: with two closes out for a row and one refused, the
// tick stays disabled while the other is pending.
bool QPeltClient_BatCloseOutWindow::closing(int row) const
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session)
        return false;
    for (const TradeRequest* close : session->awaitedCloses(positions.at(row).id)) {
        if (close->watcher() == m_wait)
            return true;
    }
    return false;
}

// Matches by position id, compared as unsigned, so a stored -1 counts as 4294967295; addRow prints
// the id in the same form. Callers drop the signal on -1.
int QPeltClient_BatCloseOutWindow::rowOf(const TradeRequest* close) const
{
    for (int row = 0; row < m_rows.size() && row < positions.size(); ++row) {
        if (quint32(positions.at(row).id) == close->id())
            return row;
    }
    return -1;
}

// Takes copies, so later changes to positionList do not shift the rows; stillHeld goes back to the
// live list. A position with number 3 is listed in mode 0 and skipped in mode 1, one with number 0
// the other way round.
void QPeltClient_BatCloseOutWindow::rebuildPositions()
{
    positions.clear();
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (position.mmcode != mpCode || position.Isbuy != isBuy)
            continue;
        // Mode 1 lists what is held only value-insured.
        if (mode == 1 ? position.number != 0 : position.number == 0)
            continue;
        positions.append(position);
    }
}

void QPeltClient_BatCloseOutWindow::addRow(const CPositionsDTO& position, int row)
{
    const auto merp = merpMap.constFind(position.mmcode);
    if (merp == merpMap.constEnd())
        return;
    QTableWidget* table = table_Eqoder;
    table->insertRow(row);
    table->setRowHeight(row, 20);
    QCheckBox* tick = new QCheckBox;
    // rebuildPositions has let through just this direction, so the comparison holds and the row
    // starts ticked.
    tick->setChecked(position.Isbuy == isBuy);
    // Cell 0 carries both the tick box, as a widget, and the id, as an item; tickOf reads the
    // widget back.
    table->setCellWidget(row, 0, tick);
    QTableWidgetItem* id = new QTableWidgetItem(QString::number(quint32(position.id)));
    id->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, 0, id);
    table->setItem(row, 1, centred(merp->mpname));
    // Mode 1 shows six significant digits, for example 1234.5678 as 1234.57. The order is not
    // affected: RequestEqOder takes its quantity from positions, not from this cell.
    const QString quantity
        = mode == 1 ? QStringLiteral("%1").arg(position.bjnumber, 0, 'g', 6) : QString::number(position.number);
    table->setItem(row, 2, centred(quantity));
    table->resizeColumnToContents(3);
    table->setItem(row, 3, centred(position.Isbuy ? tr("买") : tr("卖")));
    table->setItem(row, 4, centred(priceText(position.mmcode, position.price)));
    table->setItem(row, 5, centred(position.time));
    table->setColumnWidth(5, 150);
    QTableWidgetItem* status = new QTableWidgetItem;
    status->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setItem(row, kStatusColumn, status);
}

// Gives 0 for a code without an entry in priceMap and for an entry that is null; both callers
// treat 0 as no quote.
double QPeltClient_BatCloseOutWindow::closingPrice() const
{
    const auto quote = priceMap.constFind(mpCode);
    if (quote == priceMap.constEnd() || quote->isNull())
        return 0;
    // Buy positions close by selling at the bid, sell positions by buying
    // at the offer.
    const double level = double(isBuy ? (*quote)->levelsA[0].price : (*quote)->levelsB[0].price);
    // Rounds by scaling: with 2 decimals, 12.3456 becomes 1234.56, then 1235, then 12.35.
    const double scale = std::pow(10.0, priceDecimals(mpCode));
    return std::round(level * scale) / scale;
}

// Does not ask which code the price signal was for; it looks up mpCode afresh and shows the
// noPriceFigure text when there is no price above 0.
void QPeltClient_BatCloseOutWindow::slot_UpdataPrice()
{
    const double price = closingPrice();
    Label_EqOderBuy->setText(price > 0 ? priceText(mpCode, price) : noPriceFigure());
}

// Collects the sendable rows first, then checks selection and quote, and sends last, so an early
// return leaves the rows as they were.
void QPeltClient_BatCloseOutWindow::RequestEqOder()
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || session->accountState == 2)
        return;
    // A row whose order is on its way or closed has its tick disabled: it
    // is never sent twice.
    QList<int> ticked;
    for (int row = 0, rows = table_Eqoder->rowCount(); row < rows; ++row) {
        const QCheckBox* tick = tickOf(row);
        if (tick && tick->isEnabled() && tick->isChecked() && row < positions.size())
            ticked.append(row);
    }
    if (ticked.isEmpty()) {
        // Once an order has gone out, an empty selection can simply mean that the rows are waiting
        // or closed, so the hint is shown just while requested is false.
        if (!requested)
            session->showMessage(tr("请选择您需要平仓的订单！"));
        return;
    }
    // Without a quote nothing is closed: a price of 0 would sell for nothing.
    const double price = closingPrice();
    // Written as a negation so that NaN is turned away along with 0 and negative prices. The price
    // is read once, so the orders of one press share it.
    if (!(price > 0)) {
        session->showMessage(QStringLiteral("暂无行情，不能平仓"));
        return;
    }
    // Gathered in the loop and told after it: three rows refused for the same cause give one
    // message, and a refused row does not stop the ones behind it.
    bool unsent = false;
    bool movedAway = false;
    for (int row : qAsConst(ticked)) {
        const CPositionsDTO position = positions.at(row);
        // The position's own quantity, whole or fractional.
        const double number = mode == 1 ? position.bjnumber : double(position.number);
        const QString name = table_Eqoder->item(row, 1)->text();
        // A row not sent keeps its tick for the next press.
        TradeRequest* close = session->slot_addOrder(position.mmcode, position.Isbuy ? 0 : 1, number, price, 1,
                                                     position.id, 0, 0, 1, 0, 0, 0, -1, position.commodity, name,
                                                     mode == 1 ? 2 : 0);
        if (!close) {
            table_Eqoder->item(row, kStatusColumn)->setText(notSentStatus());
            // Refused because the position now holds another code, or the
            // link is down: each is told for what it is.
            (QKelvoTrade::closesAnotherCode(position.mmcode, position.id) ? movedAway : unsent) = true;
            continue;
        }
        requested = true;
        table_Eqoder->item(row, kStatusColumn)->setText(tr("正在平仓..."));
        tickOf(row)->setEnabled(false);
        m_wait->start(close);
    }
    if (movedAway)
        session->showMessage(closeOfAnotherCodeText());
    if (unsent)
        session->showMessage(tradeNotSentText(TradeAction::BatchClose));
}

QString QPeltClient_BatCloseOutWindow::notSentStatus()
{
    return QStringLiteral("没有发出");
}

QString QPeltClient_BatCloseOutWindow::noAnswerStatus()
{
    return QStringLiteral("没有回应");
}

QString QPeltClient_BatCloseOutWindow::goneStatus()
{
    return QStringLiteral("已平仓");
}

// Result 1 closes the row; other results count as refusals. The order of answers does not matter:
// 1 followed by a refusal leaves the row closed, and a refusal followed by 1 closes it. A close
// whose position is not listed here is ignored.
void QPeltClient_BatCloseOutWindow::slot_addOrderResult(TradeRequest* close, int result)
{
    const int row = rowOf(close);
    if (row < 0)
        return;
    RowState& state = m_rows[row];
    QTableWidgetItem* status = table_Eqoder->item(row, kStatusColumn);
    QCheckBox* tick = tickOf(row);
    // Closed stays closed: a later refusal (of a second order, say) does
    // not open it again.
    if (state.closed && result != 1)
        return;
    if (status)
        status->setText(resultText(result));
    if (result == 1) {
        state.closed = true;
        state.unanswered = false;
        if (tick) {
            tick->setChecked(false);
            tick->setEnabled(false);
        }
        return;
    }
    // Refused: the position is held still and may be sent again.
    state.unanswered = false;
    // The check mark is left as it is, so a refused row that is still checked goes out again on
    // the next press.
    if (tick)
        tick->setEnabled(!closing(row));
}

// Leaves a closed row alone, since an answer has already settled it. Otherwise the tick is
// disabled but keeps its check mark, so accountLoaded just has to enable it to make the row
// sendable again.
void QPeltClient_BatCloseOutWindow::markUnanswered(int row)
{
    RowState& state = m_rows[row];
    if (state.closed)
        return;
    state.unanswered = true;
    if (QTableWidgetItem* status = table_Eqoder->item(row, kStatusColumn))
        status->setText(noAnswerStatus());
    // The order may have closed it: the tick waits for the account.
    if (QCheckBox* tick = tickOf(row))
        tick->setEnabled(false);
}

// Sets the earliest account load that can settle the row, one past the ticket of the lost close.
// With closes 7 and 9 lost, m_reloadFrom becomes 8 and then 10; if 9 is lost first, qMax keeps it
// at 10. Loads 8 and 9 are then passed over and load 10 settles both rows.
void QPeltClient_BatCloseOutWindow::answerLost(TradeRequest* close)
{
    const int row = rowOf(close);
    if (row < 0)
        return;
    markUnanswered(row);
    // Its connection ends with it: an account load sent after it (the next
    // connection's login's) shows what came of it.
    m_reloadFrom = qMax(m_reloadFrom, close->ticket() + 1);
}

// Looks in the live positionList, not in the copies. An id still listed with a quantity of 0 in
// the field of the current mode counts as gone, just like an id no longer listed.
bool QPeltClient_BatCloseOutWindow::stillHeld(int row) const
{
    const int id = positions.at(row).id;
    for (const CPositionsDTO& position : qAsConst(positionList)) {
        if (position.id == id)
            return mode == 1 ? position.bjnumber > 0 : position.number > 0;
    }
    return false;
}

// One load settles all unanswered rows. A load with a lower ticket was asked for before the latest
// lost close, so its list may still show a position which that close has since removed. Rows whose
// answer is still pending are left to slot_addOrderResult.
void QPeltClient_BatCloseOutWindow::accountLoaded(quint64 ticket)
{
    if (m_reloadFrom == 0 || ticket < m_reloadFrom)
        return;
    // Zero turns away later loads at the check above until answerLost raises the value again.
    m_reloadFrom = 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        RowState& state = m_rows[row];
        if (!state.unanswered || state.closed)
            continue;
        state.unanswered = false;
        QCheckBox* tick = tickOf(row);
        if (stillHeld(row)) {
            // Not closed: ticked for the next press.
            if (tick)
                tick->setEnabled(true);
            continue;
        }
        // Recorded as closed, so that a refusal arriving later no longer changes the row.
        state.closed = true;
        if (QTableWidgetItem* status = table_Eqoder->item(row, kStatusColumn))
            status->setText(goneStatus());
        if (tick) {
            tick->setChecked(false);
            tick->setEnabled(false);
        }
    }
}

QCheckBox* QPeltClient_BatCloseOutWindow::tickOf(int row) const
{
    return qobject_cast<QCheckBox*>(table_Eqoder->cellWidget(row, 0));
}

// Uses the ClassicDialog set that the constructor also gives m_wait, so both draw on one wording.
QString QPeltClient_BatCloseOutWindow::resultText(int code)
{
    return orderResultText(code, OrderResultTexts::ClassicDialog);
}
