#include "KelvoTrade_OrderEntryDialog.h"

#include "OrderCommodities.h"
#include "QKelvoTrade.h"
#include "TradeData.h"
#include "TradePriceText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <algorithm>

namespace {

// Whole digits a price box has room for at least, and beyond the prices
// the commodity has shown.
constexpr int kLeastPriceDigits = 5;

// The width box needs to show widest whole, measured as the box measures
// the texts of its range.
int priceBoxWidth(const QDoubleSpinBox* box, const QString& widest)
{
    QStyleOptionSpinBox option;
    option.initFrom(box);
    option.buttonSymbols = box->buttonSymbols();
    option.frame = box->hasFrame();
    option.subControls
        = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QSize text(box->fontMetrics().horizontalAdvance(widest + QLatin1Char(' ')) + 2, box->sizeHint().height());
    return box->style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, box).width();
}

// The whole digits of price, held to 0 .. 1e15.
int wholeDigits(double price)
{
    return QString::number(qint64(qBound(0.0, price, 1e15))).size();
}

// The widest price of whole digits at decimals.
QString widestPrice(int digits, int decimals)
{
    const QString whole(digits, QLatin1Char('9'));
    return decimals > 0 ? whole + QLatin1Char('.') + QString(decimals, QLatin1Char('9')) : whole;
}

} // namespace

KelvoTrade_OrderEntryDialog::KelvoTrade_OrderEntryDialog(QWidget* parent, QuotePricing pricing)
    : QDialog(parent)
    , m_pricing(pricing)
{
}

void KelvoTrade_OrderEntryDialog::setOrderWidgets(QComboBox* commodities, QCheckBox* sync, QDoubleSpinBox* buyBox,
                                                  QDoubleSpinBox* sellBox)
{
    m_commodities = commodities;
    m_sync = sync;
    m_buyBox = buyBox;
    m_sellBox = sellBox;
    connect(sellBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &KelvoTrade_OrderEntryDialog::slot_sellPriceChange);
    connect(buyBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &KelvoTrade_OrderEntryDialog::slot_buyPriceChange);
    if (QKelvoTrade* session = QKelvoTrade::instance())
        connect(session, &QKelvoTrade::signal_UpPriceData, this, &KelvoTrade_OrderEntryDialog::slot_UpdataPrice);
}

void KelvoTrade_OrderEntryDialog::fitPriceBoxes(double highest)
{
    // A digit more than the highest price seen, so a price typed that
    // crosses the next power of ten still shows whole.
    m_fittedDigits = qMax(kLeastPriceDigits, wholeDigits(highest) + 1);
    for (QDoubleSpinBox* box : {m_buyBox, m_sellBox})
        box->setMinimumWidth(priceBoxWidth(box, widestPrice(m_fittedDigits, box->decimals())));
}

void KelvoTrade_OrderEntryDialog::fitTypedPrice(double value)
{
    // A price typed with as many whole digits as the boxes have room for
    // widens them (and the dialog) before a digit is hidden.
    if (m_buyBox && wholeDigits(value) >= m_fittedDigits)
        fitPriceBoxes(value);
}

void KelvoTrade_OrderEntryDialog::startProcedure(const QList<QAbstractButton*>& buttons,
                                                 const OrderProcedure::Rules& rules)
{
    m_procedure = new OrderProcedure(this, buttons, rules);
    // The quote views held while the order was placed show the quotes of now.
    connect(m_procedure, &OrderProcedure::released, this, &KelvoTrade_OrderEntryDialog::quotesPushed);
}

bool KelvoTrade_OrderEntryDialog::busy() const
{
    return m_procedure->busy();
}

void KelvoTrade_OrderEntryDialog::slot_buyPriceChange(double value)
{
    buyPrice = value;
    fitTypedPrice(value);
}

void KelvoTrade_OrderEntryDialog::slot_sellPriceChange(double value)
{
    sellPrice = value;
    fitTypedPrice(value);
}

void KelvoTrade_OrderEntryDialog::placeOrder(int isBuy, bool atBestQuote)
{
    OrderProcedure::Order order;
    order.code = merpCode;
    order.isBuy = isBuy;
    order.atBestQuote = atBestQuote;
    order.quantity = orderQuantity(isBuy, atBestQuote);
    if (atBestQuote) {
        if (const QSharedPointer<tPriceDataT> quote = priceMap.value(merpCode))
            order.price = shownPrice(merpCode, isBuy == 1 ? quote->levelsB[0].price : quote->levelsA[0].price);
    } else {
        order.price = orderPrice(isBuy);
    }
    order.kind = orderKind;
    order.positionId = positionId;
    order.address = orderAddress();
    order.varietyId = orderVarietyId();
    order.varietyName = orderVarietyName();
    m_procedure->place(order);
}

bool KelvoTrade_OrderEntryDialog::quotedPrices(const QString& code, double* buy, double* sell) const
{
    const QSharedPointer<tPriceDataT> quote = priceMap.value(code);
    const double bid = quote ? quote->levelsA[0].price : 0;
    const double ask = quote ? quote->levelsB[0].price : 0;
    *buy = m_pricing == QuotePricing::OwnSide ? bid : ask;
    *sell = m_pricing == QuotePricing::OwnSide ? ask : bid;
    return !quote.isNull();
}

void KelvoTrade_OrderEntryDialog::showQuoted(const QString& code)
{
    double buy = 0;
    double sell = 0;
    quotedPrices(code, &buy, &sell);
    showMerp(code, buy, sell);
}

QString KelvoTrade_OrderEntryDialog::chosenCode() const
{
    return m_commodities->currentData().toString();
}

void KelvoTrade_OrderEntryDialog::showCode(const QString& code)
{
    showCommodity(m_commodities, code);
}

void KelvoTrade_OrderEntryDialog::setPrices(const QString& code, double buy, double sell)
{
    const CMerpDTO merp = merpMap.value(code);
    for (QDoubleSpinBox* box : {m_buyBox, m_sellBox}) {
        box->setDecimals(priceDecimals(code));
        box->setSingleStep(merp.mppicstep);
    }
    // Room for the commodity's prices at these decimals: no digit under the
    // arrows, none scrolled out while typing.
    double highest = qMax(buy, sell);
    if (const QSharedPointer<tPriceDataT> quote = priceMap.value(code))
        highest = std::max(
            {highest, double(quote->levelsA[0].price), double(quote->levelsB[0].price), double(quote->markPrice)});
    fitPriceBoxes(highest);
    m_buyBox->setValue(buy);
    m_sellBox->setValue(sell);
    // The boxes tell only a change of their rounded value: a new float
    // quote that shows as before must not replace the price shown.
    buyPrice = m_buyBox->value();
    sellPrice = m_sellBox->value();
}

void KelvoTrade_OrderEntryDialog::slot_UpdataPrice()
{
    // What the dialog shows of an order being placed (its boxes, the best
    // quotes it goes at, the quote tables and maxima beside them) stays as
    // asked about and sent; the quote views follow when it is released.
    if (m_procedure && m_procedure->holding())
        return;
    quotesPushed();
    if (!m_sync->isChecked())
        return;
    const QString code = chosenCode();
    double buy = 0;
    double sell = 0;
    if (!quotedPrices(code, &buy, &sell) || !merpMap.contains(code))
        return;
    showCode(code);
    setPrices(code, buy, sell);
    pricesSynced();
}
