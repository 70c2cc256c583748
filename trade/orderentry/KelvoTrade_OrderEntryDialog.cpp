#include "KelvoTrade_OrderEntryDialog.h"

#include "QKelvoTrade.h"
#include "TradeData.h"

#include <QtMath>

namespace {

// A quote as the commodity shows it: the float level widened to double is
// 100.0499954 for 100.05, and an order goes out at the price shown.
double shownPrice(float price, int decimals)
{
    const double scale = qPow(10.0, qBound(0, decimals, 8));
    return qRound64(double(price) * scale) / scale;
}

} // namespace

KelvoTrade_OrderEntryDialog::KelvoTrade_OrderEntryDialog(QWidget* parent, QuotePricing pricing)
    : QDialog(parent)
    , m_pricing(pricing)
{
}

void KelvoTrade_OrderEntryDialog::startProcedure(const QList<QAbstractButton*>& buttons,
                                                 const OrderProcedure::Rules& rules)
{
    m_procedure = new OrderProcedure(this, buttons, rules);
    if (QKelvoTrade* session = QKelvoTrade::instance())
        connect(session, QOverload<int>::of(&QKelvoTrade::signal_addOrderResult), this,
                &KelvoTrade_OrderEntryDialog::slot_addOrderResult);
}

QTimer* KelvoTrade_OrderEntryDialog::replyTimer() const
{
    return m_procedure->replyTimer();
}

bool KelvoTrade_OrderEntryDialog::busy() const
{
    return m_procedure->busy();
}

void KelvoTrade_OrderEntryDialog::slot_addOrderResult(int result)
{
    m_procedure->takeResult(result);
}

void KelvoTrade_OrderEntryDialog::slot_buyPriceChange(double value)
{
    buyPrice = value;
}

void KelvoTrade_OrderEntryDialog::slot_sellPriceChange(double value)
{
    sellPrice = value;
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
            order.price = shownPrice(isBuy == 1 ? quote->levelsB[0].price : quote->levelsA[0].price,
                                     merpMap.value(merpCode).mpprecision);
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
