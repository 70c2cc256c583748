/*
 * Places orders from two zones of one form and shows three quote levels for each side. A press
 * reaches placePressed, which tells the zones apart by a property on the button and passes that on
 * to placeOrder; the quantity override then picks the matching box. merpCode is the shared state:
 * selectMerp and slot_ChangeMerpCode set it, and pushed quotes and the sync box read it to know
 * what to redraw. The opener gives the variety through setSmId, as setMerpInfo does not look it
 * up, while a choice in the commodity box does so through findSmId.
 */
#include "QPeltClient_QuickTradeWindow.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "KelvoAnalystUi_SafeRichText.h"
#include "OrderCommodities.h"
#include "OrderImages.h"
#include "OrderLooks.h"
#include "QKelvoTrade.h"
#include "TradeData.h"
#include "TradePriceText.h"
#include "TradeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Both tables must have exactly this many rows, since updateQuotes skips a table with another
// count. It is also the number of levels read from each side of a quote.
constexpr int kQuoteRows = 3;

// Key of the button property that is true in the quick zone and false in the listing zone. The
// constructor writes it and placePressed reads it.
const char kQuickProperty[] = "Quicky";

OrderProcedure::Rules quickRules()
{
    // Only the differences from the default rules are set. contractFirst puts the contract before
    // the question.
    OrderProcedure::Rules rules;
    rules.dayLimit = false;
    rules.contractFirst = true;
    rules.contractWithoutVariety = true;
    rules.setCurrentOrderCode = false;
    rules.countDayOrder = false;
    return rules;
}

} // namespace

QPeltClient_QuickTradeWindow::QPeltClient_QuickTradeWindow(QWidget* parent)
    : KelvoTrade_OrderEntryDialog(parent, QuotePricing::OwnSide)
{
    registerOrderImages();
    m_form.setupUi(this);
    for (QLabel* unit : {m_form.label_3, m_form.label_18, m_form.label_21})
        unit->setText(unitText);
    new KelvoAnalystUi_HelperSelfDialog(this);
    // The frame's new window flags forget the form's size.
    resize(625, 394);

    const QString headerSheet = QStringLiteral(
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f4f4f4, stop:1 #d8d8d8); "
        "border: 1px solid #c0c0c0; padding: 2px; }");
    for (QTableWidget* table : {m_form.mBuyWidget, m_form.mSellWidget}) {
        table->horizontalHeader()->setStyleSheet(headerSheet);
        table->setStyleSheet(QStringLiteral("border: 1px solid #aaaaaa;"));
        table->verticalHeader()->hide();
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        initQuoteTable(table);
    }
    // For this company the dialog opens unsynced, so prices are left to the user until the box is
    // ticked.
    if (CompanyName == QLatin1String("jx"))
        m_form.m_synCheckBox->setChecked(false);

    startProcedure({m_form.mBtnBuy, m_form.mBtnSell, m_form.m_buyPushButton, m_form.m_sellPushButton}, quickRules());
    setOrderWidgets(m_form.m_mpNameComoBox, m_form.m_synCheckBox, m_form.m_buyPriceDoubleSpinBox,
                    m_form.m_sellPriceDoubleSpinBox);
    // A new order button needs this property as well: without it the value reads as false and the
    // order takes the listing zone's quantity.
    m_form.mBtnBuy->setProperty(kQuickProperty, true);
    m_form.mBtnSell->setProperty(kQuickProperty, true);
    m_form.m_buyPushButton->setProperty(kQuickProperty, false);
    m_form.m_sellPushButton->setProperty(kQuickProperty, false);
    for (QPushButton* buy : {m_form.mBtnBuy, m_form.m_buyPushButton})
        connect(buy, &QPushButton::clicked, this, &QPeltClient_QuickTradeWindow::slot_OrderBuy);
    for (QPushButton* sell : {m_form.mBtnSell, m_form.m_sellPushButton})
        connect(sell, &QPushButton::clicked, this, &QPeltClient_QuickTradeWindow::slot_OrderSell);
    // The activated signal comes from a choice by the user, not from code that fills the box or
    // sets its index, so fillCommodityBox does not set off a second change of commodity.
    connect(m_form.m_mpNameComoBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { slot_ChangeMerpCode(m_form.m_mpNameComoBox->itemText(index)); });
    connect(m_form.m_synCheckBox, &QCheckBox::stateChanged, this, &QPeltClient_QuickTradeWindow::slot_setprice);

    m_form.m_sellPushButton->setStyleSheet(orderButtonSheet("TradeSell", "_Normal", "_Hover", "_Press", "_Disabled"));
    m_form.m_buyPushButton->setStyleSheet(orderButtonSheet("TradeBuy", "_Normal", "_Hover", "_Press", "_Disabled"));
    m_form.m_synCheckBox->setStyleSheet(orderCheckBoxSheet());
    m_form.m_mpNameComoBox->setStyleSheet(orderComboBoxSheet());
}

void QPeltClient_QuickTradeWindow::initQuoteTable(QTableWidget* table)
{
    // Must run once per table. insertRow adds rows, so a second call would leave six, and
    // updateQuotes would no longer write to the table. With three rows, the buy side reads 买3, 买2,
    // 买1 from the top and the sell side 卖1, 卖2, 卖3.
    const bool buySide = table == m_form.mBuyWidget;
    for (int row = 0; row < kQuoteRows; ++row) {
        table->insertRow(row);
        table->setRowHeight(row, 25);
        // The buy levels count down to the best, the sell levels up from it.
        const QString kind
            = buySide ? QStringLiteral("买%1").arg(kQuoteRows - row) : QStringLiteral("卖%1").arg(row + 1);
        const QStringList texts{kind, QStringLiteral("0.00"), QStringLiteral("0") + unitText};
        for (int column = 0; column < texts.size(); ++column) {
            QTableWidgetItem* item = new QTableWidgetItem(texts.at(column));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setForeground(Qt::black);
            item->setTextAlignment(Qt::AlignCenter);
            item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(texts.at(column)));
            table->setItem(row, column, item);
        }
    }
}

void QPeltClient_QuickTradeWindow::setMerpInfo(const QString& code, const QString& name, int, const QString& comname)
{
    // The code is passed on explicitly because merpCode still holds the old commodity until
    // selectMerp sets it. smId stays as it is here.
    orderComname = comname;
    updateQuotes(code);
    selectMerp(code, name);
}

void QPeltClient_QuickTradeWindow::setSmId(int id)
{
    smId = id;
}

void QPeltClient_QuickTradeWindow::updateQuotes(const QString& code)
{
    // Stands in when the code has no quote, so the fields are overwritten with default values and
    // do not keep the prices of the previous commodity.
    tPriceDataT none;
    const QSharedPointer<tPriceDataT> found = priceMap.value(code);
    const tPriceDataT& quote = found ? *found : none;
    const auto merp = merpMap.constFind(code);
    if (merp == merpMap.constEnd())
        return;
    // The number of decimals comes from the merchandise, which is why a code without an entry
    // returns before anything is written.
    const int decimals = merp->mpprecision;
    const auto price = [decimals](float value) { return priceText(value, decimals); };
    m_form.LblBuy->setText(price(quote.levelsA[0].price));
    m_form.LblSell->setText(price(quote.levelsB[0].price));

    const auto write = [](QTableWidget* table, int row, const QString& priceText, const QString& volumeText) {
        // Column 0 holds the fixed level label and is left alone. The tooltip is renewed with the
        // text, or it would go on showing the old number.
        for (int column : {1, 2}) {
            QTableWidgetItem* item = table->item(row, column);
            const QString& text = column == 1 ? priceText : volumeText;
            if (!item)
                continue;
            item->setText(text);
            item->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(text));
        }
    };
    const auto volume = [](qint32 value) { return QString::number(value) + unitText; };
    if (m_form.mBuyWidget->rowCount() == kQuoteRows) {
        for (int level = 0; level < kQuoteRows; ++level)
            write(m_form.mBuyWidget, kQuoteRows - 1 - level, price(quote.levelsA[level].price),
                  volume(quote.levelsA[level].volume));
    }
    if (m_form.mSellWidget->rowCount() == kQuoteRows) {
        for (int level = 0; level < kQuoteRows; ++level)
            write(m_form.mSellWidget, level, price(quote.levelsB[level].price), volume(quote.levelsB[level].volume));
    }
}

void QPeltClient_QuickTradeWindow::selectMerp(const QString& code, const QString& name)
{
    merpCode = code;
    fillCommodityBox(m_form.m_mpNameComoBox, code, name);
    showQuoted(code);
}

void QPeltClient_QuickTradeWindow::showMerp(const QString& code, double buy, double sell)
{
    if (!merpMap.contains(code))
        return;
    showCode(code);
    setPrices(code, buy, sell);
}

void QPeltClient_QuickTradeWindow::findSmId(const QString& code)
{
    // A commodity without merchandise detail has no variety: the orders and
    // the contract never carry the previous commodity's.
    smId = -1;
    // The first matching detail with a real id wins; entries whose SMid is -1 are passed over, so
    // a later one for the same code can still supply it.
    for (const MerpDInfo& detail : qAsConst(merpDInfoMap)) {
        if (detail.SMMcode == code && detail.SMid != -1) {
            smId = detail.SMid;
            return;
        }
    }
}

void QPeltClient_QuickTradeWindow::slot_ChangeMerpCode(const QString&)
{
    // The entry's own code: two commodities of one name trade apart.
    const QString code = chosenCode();
    // Set before the redraws, so that a later quote push or a tick of the sync box works on the
    // new commodity.
    merpCode = code;
    showQuoted(code);
    updateQuotes(code);
    findSmId(code);
}

void QPeltClient_QuickTradeWindow::slot_setprice(int state)
{
    // Unticking leaves the prices in the boxes as a start for the user's own; ticking again
    // replaces them with quoted ones.
    if (state == Qt::Unchecked)
        return;
    showQuoted(merpCode);
}

void QPeltClient_QuickTradeWindow::quotesPushed()
{
    updateQuotes(merpCode);
}

void QPeltClient_QuickTradeWindow::slot_OrderBuy()
{
    placePressed(1);
}

void QPeltClient_QuickTradeWindow::slot_OrderSell()
{
    placePressed(0);
}

void QPeltClient_QuickTradeWindow::placePressed(int isBuy)
{
    // sender() is only set while a signal is being delivered, so this must be reached from a
    // button's click. Called directly from code there is no button, and the order counts as one
    // from the listing zone.
    const QObject* button = sender();
    placeOrder(isBuy, button && button->property(kQuickProperty).toBool());
}

int QPeltClient_QuickTradeWindow::orderQuantity(int isBuy, bool atBestQuote) const
{
    // The quick zone has one quantity box for both directions, the listing zone one for each.
    if (atBestQuote)
        return m_form.Sbox_num->value();
    return (isBuy == 1 ? m_form.m_buyNumberSpinBox : m_form.m_sellNumberSpinBox)->value();
}

double QPeltClient_QuickTradeWindow::orderPrice(int isBuy) const
{
    // Synced to a commodity without a quote, the boxes hold no price of it.
    if (priceMap.value(merpCode).isNull() && m_form.m_synCheckBox->isChecked())
        return 0;
    return KelvoTrade_OrderEntryDialog::orderPrice(isBuy);
}
