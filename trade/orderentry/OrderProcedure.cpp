#include "OrderProcedure.h"

#include "OrderContract.h"
#include "QKelvoTrade.h"
#include "TradeAnswerWait.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeLog.h"
#include "TradeRequest.h"
#include "TradeSettings.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QtMath>

namespace {

constexpr int kMaxCloseQuantity = 100000;
constexpr int kDayOrderLimit = 4;

// A price in whole steps of the commodity's last decimal, so a widened
// float quote (100.03f is 100.0299988) equals the price typed at it.
qint64 inDecimals(double price, int decimals)
{
    return qRound64(price * qPow(10.0, qBound(0, decimals, 8)));
}

} // namespace

OrderProcedure::OrderProcedure(QDialog* dialog, const QList<QAbstractButton*>& buttons, const Rules& rules)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_buttons(buttons)
    , m_rules(rules)
    , m_wait(new TradeAnswerWait(this))
    , m_delay(new QTimer(this))
{
    m_wait->setOrderTexts(rules.texts);
    // The session told the user; the user may send again.
    connect(m_wait, &TradeAnswerWait::expired, this, [this] { setButtonsEnabled(!busy()); });
    connect(m_wait, &TradeAnswerWait::answer, this, &OrderProcedure::takeAnswer);
    connect(m_wait, &TradeAnswerWait::lost, this, [this] { setButtonsEnabled(!busy()); });
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, &OrderProcedure::delayPassed);
    connect(dialog, &QDialog::finished, this, [this] {
        m_closed = true;
        // The order that waits goes with its dialog.
        if (m_delay->isActive()) {
            m_delay->stop();
            endDelay();
            holdForm(false);
            writeTradeLog(QStringLiteral("-->>下单等待中关闭窗口,订单未发送<<---"));
        }
    });
}

bool OrderProcedure::place(const Order& order)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || m_delay->isActive())
        return false;
    if (session->accountKind == 4) {
        tell(QStringLiteral("代理账户禁止操作"));
        return false;
    }
    // No quote yet or 0 typed: an order at no price is never sent.
    if (!(order.price > 0)) {
        tell(orderWithoutPriceText());
        return false;
    }
    // The wait runs on a timer, the dialog showing it waits: the program
    // goes on meanwhile.
    const int delay = qBound(0, session->orderDelay, QKelvoTrade::maxOrderDelay()) * 100;
    holdForm(true);
    if (delay > 0) {
        m_delayed = order;
        setButtonsEnabled(false);
        if (m_dialog)
            m_dialog->setCursor(Qt::BusyCursor);
        m_delay->start(delay);
        return false;
    }
    const bool sent = proceed(order);
    holdForm(false);
    return sent;
}

void OrderProcedure::delayPassed()
{
    endDelay();
    proceed(m_delayed);
    holdForm(false);
}

void OrderProcedure::endDelay()
{
    if (m_dialog)
        m_dialog->unsetCursor();
    setButtonsEnabled(!busy());
}

bool OrderProcedure::proceed(const Order& order)
{
    QKelvoTrade* session = QKelvoTrade::instance();
    if (!session || dialogClosed())
        return false;
    switch (checkOrderQuantity(order.code, order.quantity, order.isBuy == 1)) {
    case 1:
        tell(QStringLiteral("超过该商品最大下单手数！"));
        return false;
    case 2:
        if (order.kind == 0) {
            tell(QStringLiteral("超出该商品持有数量！"));
            return false;
        }
        break;
    default:
        break;
    }
    if (order.kind == 1 && order.quantity > kMaxCloseQuantity) {
        tell(QStringLiteral("平仓数量已超过最大值(%1)").arg(kMaxCloseQuantity));
        return false;
    }
    if (order.kind == 0 && m_rules.dayLimit && CompanyName == QLatin1String("vq")
        && session->dayOrderCounts.value(order.code, 0) > kDayOrderLimit) {
        tell(QStringLiteral("你今天该品种的下单次数已满!"));
        return false;
    }
    if (refusedByListing(order, ListingRule::BeyondOwnSide))
        return false;
    if (!m_rules.contractFirst && !confirmed(order))
        return false;

    bool withContract = m_rules.contract;
    if (order.varietyId == -1 && !m_rules.contractWithoutVariety) {
        if (!m_rules.noVarietyLog.isEmpty())
            writeTradeLog(m_rules.noVarietyLog);
        if (m_rules.stopWithoutVariety)
            return false;
        withContract = false;
    }
    if (withContract && !contractAgreed(order)) {
        writeTradeLog(QStringLiteral("<<---不同意合同--->>"));
        return false;
    }
    if (m_rules.contractFirst && !confirmed(order))
        return false;
    // A listing may have come to meet the price while the question or the
    // contract was open.
    if (dialogClosed() || refusedByListing(order, ListingRule::MetByOtherSide))
        return false;

    if (m_rules.setCurrentOrderCode)
        session->currentOrderCode = order.code;
    TradeRequest* sent = session->slot_addOrder(order.code, order.isBuy, order.quantity, order.price, order.kind,
                                                order.positionId, 0, 0, 1, 0, 0, 0, -1, order.varietyId,
                                                order.varietyName, order.address);
    if (!sent) {
        const bool anotherCode = order.kind == 1 && QKelvoTrade::closesAnotherCode(order.code, order.positionId);
        tell(anotherCode ? closeOfAnotherCodeText() : tradeNotSentText(TradeAction::Order));
        return false;
    }
    setButtonsEnabled(false);
    m_wait->start(sent);
    return true;
}

bool OrderProcedure::confirmed(const Order& order) const
{
    if (dialogClosed())
        return false;
    if (!m_rules.confirm)
        return true;
    const QString question = order.isBuy == 1 ? QStringLiteral("是否确定买入?") : QStringLiteral("是否确定卖出?");
    QKelvoTrade* session = QKelvoTrade::instance();
    return session && session->showMessage(question, true) && !dialogClosed();
}

bool OrderProcedure::contractAgreed(const Order& order) const
{
    OrderContract contract;
    if (order.atBestQuote)
        contract.prefix = order.isBuy == 1 ? QStringLiteral("BD") : QStringLiteral("SD");
    else
        contract.prefix = order.isBuy == 1 ? QStringLiteral("BL") : QStringLiteral("SL");
    contract.smId = order.varietyId;
    contract.code = order.code;
    contract.quantity = order.quantity;
    contract.price = order.price;
    contract.isBuy = order.isBuy;
    return checkContract(contract);
}

void OrderProcedure::expectAnswer(TradeRequest* take)
{
    if (!take)
        return;
    setButtonsEnabled(false);
    m_wait->start(take);
}

bool OrderProcedure::busy() const
{
    return m_wait->waiting();
}

void OrderProcedure::takeAnswer(const TradeRequest* request, int result)
{
    setButtonsEnabled(!busy());
    if (result == 1) {
        QKelvoTrade* session = QKelvoTrade::instance();
        if (session && m_rules.countDayOrder && request->opens())
            session->whenEstablish();
        if (m_rules.successMessage)
            tell(orderResultText(1, m_rules.texts));
        writeTradeLog(QStringLiteral("-->>---收到下单成功<<---"));
        // A later order still awaited keeps the dialog open for its answer.
        if (m_dialog && !busy())
            m_dialog->accept();
        return;
    }
    const QString text = orderResultText(result, m_rules.texts);
    tell(text);
    writeTradeLog(QStringLiteral("-->>---") + text + QStringLiteral("<<---"));
}

bool OrderProcedure::refusedByListing(const Order& order, ListingRule rule) const
{
    if (!m_rules.listingCheck || order.atBestQuote)
        return false;
    const QSharedPointer<tPriceDataT> quote = priceMap.value(order.code);
    if (!quote)
        return false;
    const bool buy = order.isBuy == 1;
    // At the press a price beyond the first level of its own side; later
    // only a listing of the other side meets it (the offer a buy would pay,
    // the bid a sell would get): its own side moving away meets nothing.
    const bool otherSide = rule == ListingRule::MetByOtherSide;
    const float level = buy != otherSide ? quote->levelsA[0].price : quote->levelsB[0].price;
    if (!(level > 0))
        return false;
    const int decimals = merpMap.value(order.code).mpprecision;
    const qint64 price = inDecimals(order.price, decimals);
    const qint64 at = inDecimals(level, decimals);
    const bool conflict = otherSide ? (buy ? price >= at : price <= at) : (buy ? price > at : price < at);
    if (conflict)
        tell(QStringLiteral("您的挂单价已有满足条件的挂牌，请摘牌成交！"));
    return conflict;
}

bool OrderProcedure::waiting() const
{
    return m_delay->isActive();
}

bool OrderProcedure::dialogClosed() const
{
    return m_closed || !m_dialog;
}

void OrderProcedure::setButtonsEnabled(bool on)
{
    // The side a close order hides stays disabled, and every button while
    // an order waits out its delay.
    on = on && !m_delay->isActive();
    for (QAbstractButton* button : qAsConst(m_buttons))
        button->setEnabled(on && !button->isHidden());
}

void OrderProcedure::holdForm(bool on)
{
    if (on == m_holding)
        return;
    m_holding = on;
    if (!on) {
        for (const QPointer<QWidget>& widget : qAsConst(m_held)) {
            if (widget)
                widget->setEnabled(true);
        }
        m_held.clear();
        emit released();
        return;
    }
    if (!m_dialog)
        return;
    // The commodity, variety, price, quantity and sync boxes; those the
    // dialog keeps disabled (a close order's commodity) stay as they are.
    const QList<QWidget*> widgets = m_dialog->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const bool formBox = qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget)
            || qobject_cast<QCheckBox*>(widget);
        if (formBox && widget->isEnabled()) {
            widget->setEnabled(false);
            m_held.append(widget);
        }
    }
}

void OrderProcedure::tell(const QString& text) const
{
    // Over the dialog, not the window in use when an answer came.
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->showRequestMessage(text, m_dialog);
}
