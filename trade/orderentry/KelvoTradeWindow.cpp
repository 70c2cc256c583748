/*
 * Adapts the shared order dialog to the classic form: its looks, its order rules, the maximum lots
 * and the listing tables beside it. A commodity choice leads to showQuoted, and showMerp then sets
 * the code, its varieties and the listings before the prices and maxima. Order kind 0 opens a
 * position and computes its maxima from quotes; kind 1 closes one, hides the side that cannot
 * close it and takes its maximum from setMaxNumber.
 */
#include "KelvoTradeWindow.h"

#include "OrderLooks.h"
#include "QKelvoTrade.h"
#include "QPeltClient_OrderSelectWidget.h"
#include "TradeCalculations.h"
#include "TradeData.h"
#include "TradeLog.h"
#include "TradePriceText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

bool KelvoTradeWindow::rememberedExpanded = false;

namespace {

// The stem fills all four image paths, as arg() replaces each %1: "TradeBuy" gives
// :/res/Trade/TradeBuy_Normal.png and likewise for Hover, Press and Disabled.
QString buttonSheet(const QString& stem)
{
    return QStringLiteral("QPushButton {border-image: url(:/res/Trade/%1_Normal.png);} "
                          "QPushButton:hover {border-image: url(:/res/Trade/%1_Hover.png);} "
                          "QPushButton:pressed {border-image: url(:/res/Trade/%1_Press.png);} "
                          "QPushButton:disabled {border-image: url(:/res/Trade/%1_Disabled.png);}")
        .arg(stem);
}

// These rules switch off the checks this form does without. stopWithoutVariety goes with
// noVarietyLog: an order without a variety id is dropped with that log line.
OrderProcedure::Rules classicRules()
{
    OrderProcedure::Rules rules;
    rules.dayLimit = false;
    rules.listingCheck = false;
    rules.contract = false;
    rules.noVarietyLog = QStringLiteral("GetMerpDinfoIdFrom 没有找到商品编号ID");
    rules.stopWithoutVariety = true;
    rules.setCurrentOrderCode = false;
    rules.countDayOrder = false;
    rules.texts = OrderResultTexts::ClassicDialog;
    return rules;
}

} // namespace

// The base is constructed before listingTable, which needs the form's widget_MerpTableInfo as its
// parent.
KelvoTradeWindow::KelvoTradeWindow(QWidget* parent)
    : KelvoTrade_OrderDialog(parent, OrderForm::ClassicForm, Look{769, 367, &rememberedExpanded},
                             QuotePricing::OtherSide)
    , listingTable(new QPeltClient_OrderSelectWidget(m_form.widget_MerpTableInfo))
{
    m_form.horizontalLayout_26->addWidget(listingTable);
    QFont titleFont(QStringLiteral("微软雅黑"));
    titleFont.setPointSize(11);
    m_form.label_Title->setFont(titleFont);
    m_form.label_Title->setStyleSheet(QStringLiteral("color: #807f7f;"));
    m_form.m_buyPushButton->setStyleSheet(buttonSheet(QStringLiteral("TradeBuy")));
    m_form.m_sellPushButton->setStyleSheet(buttonSheet(QStringLiteral("TradeSell")));
    m_form.Btn_LookMerpPhoto->setStyleSheet(orderPhotoButtonSheet());
    m_form.m_synCheckBox->setStyleSheet(orderCheckBoxSheet());
    m_form.checkBox_DefaultFlag->setStyleSheet(orderCheckBoxSheet());
    // The search covers nested children but runs once, so boxes created later are not styled.
    // Asking for QAbstractSpinBox below catches both the price and the quantity boxes.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setStyleSheet(orderComboBoxSheet());
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
        box->setStyleSheet(orderSpinBoxSheet());
    connectAll(classicRules());
    // An immediate take from the listing tables is answered here.
    connect(listingTable, &KelvoTrade_ListingWidget::takeSent, m_procedure, &OrderProcedure::expectAnswer);
    restoreExpanded(rememberedExpanded);
}

void KelvoTradeWindow::setMerpInfo(const QString& code, const QString& name, int)
{
    fillCommodities(code, name);
    showQuoted(code);
}

// The code and its listings are set even for a commodity missing from merpMap; prices and maxima
// then stay as they were.
void KelvoTradeWindow::showMerp(const QString& code, double buy, double sell)
{
    setMerpCode(code);
    if (!merpMap.contains(code))
        return;
    showCode(code);
    setPrices(code, buy, sell);
    if (orderKind == 0)
        showMaxLots();
}

void KelvoTradeWindow::showMaxLots()
{
    // Without the commodity's current price, or while the funds lack a held
    // commodity's, the maxima are unknown.
    const bool priced = maxLotsKnown(merpCode);
    // Remembers whether figures or the placeholder are on show, which quotesPushed compares to
    // decide on a redraw.
    m_maxLotsPriced = priced;
    const auto lots = [priced](int count) { return priced ? QString::number(count) : noPriceFigure(); };
    m_form.m_buyMAXLabel->setText(QStringLiteral("最大买单量%1手").arg(lots(maxBuyLots(merpCode))));
    m_form.m_sellMAXLabel->setText(QStringLiteral("最大卖单量%1手").arg(lots(maxSellLots(merpCode))));
}

// The varieties must be filled before the current id is read. With a negative id neither the
// session nor the listing table is told, so the table keeps its former commodity.
void KelvoTradeWindow::setMerpCode(const QString& code)
{
    merpCode = code;
    fillVarieties(code);
    const int id = currentVarietyId();
    if (id < 0) {
        writeTradeLog(QStringLiteral("setMerpCode--- error"));
        return;
    }
    if (QKelvoTrade* session = QKelvoTrade::instance())
        session->refreshListings(code);
    listingTable->setMerpCode(code, id);
}

// The name is ignored, since the code is taken from the current choice.
void KelvoTradeWindow::slot_ChangeMerpCode(const QString&)
{
    showQuoted(chosenCode());
}

// Redraws when the maxima turn known or unknown, not at each quote; changes of price are handled
// by pricesSynced.
void KelvoTradeWindow::quotesPushed()
{
    if (orderKind == 0 && m_maxLotsPriced != maxLotsKnown(merpCode))
        showMaxLots();
}

void KelvoTradeWindow::pricesSynced()
{
    if (orderKind == 0)
        showMaxLots();
}

// positionIsBuy must be set before a call with kind 1, as it decides which side goes: a bought
// position is closed by selling, so a nonzero value hides the buy side. Hidden widgets are not
// shown again by a later call with kind 0.
void KelvoTradeWindow::setOrderKind(int kind)
{
    orderKind = kind;
    if (kind == 0) {
        m_form.m_pjLabel->setText(QStringLiteral("建仓单"));
        return;
    }
    if (kind != 1) {
        m_form.m_pjLabel->setText(tr("参数错误"));
        return;
    }
    m_form.m_pjLabel->setText(QStringLiteral("平仓单"));
    // The commodity is fixed by the position being closed.
    m_form.m_mpNameComoBox->setEnabled(false);
    const bool hideBuy = positionIsBuy != 0;
    (hideBuy ? m_form.m_buyPushButton : m_form.m_sellPushButton)->setEnabled(false);
    const QList<QWidget*> side = hideBuy
        ? QList<QWidget*>{m_form.label_3,
                          m_form.label_6,
                          m_form.m_buyPriceDoubleSpinBox,
                          m_form.m_buyNumberSpinBox,
                          m_form.m_buyPushButton,
                          m_form.m_buyMAXLabel}
        : QList<QWidget*>{
            m_form.label_4,          m_form.label_7,       m_form.m_sellPriceDoubleSpinBox, m_form.m_sellNumberSpinBox,
            m_form.m_sellPushButton, m_form.m_sellMAXLabel};
    for (QWidget* widget : side)
        widget->hide();
    // Called after the hiding, so that the size is worked out without the hidden row.
    fitSize();
}

// For kind 0 the labels belong to showMaxLots, so the number goes to the base alone. Otherwise
// both labels get it, though for a closing order one of them is hidden.
void KelvoTradeWindow::setMaxNumber(int number)
{
    KelvoTrade_OrderDialog::setMaxNumber(number);
    if (orderKind == 0)
        return;
    m_form.m_buyMAXLabel->setText(QStringLiteral("最大买单量%1手").arg(number));
    m_form.m_sellMAXLabel->setText(QStringLiteral("最大卖单量%1手").arg(number));
}

void KelvoTradeWindow::slot_merpInfoComboBox(const QString& text)
{
    const MerpDInfo detail = lookupMerpInfo(currentVarietyId());
    // An id of -100 marks a failed lookup. Empty text, as when the box is cleared, is not logged
    // as an error and goes on to showDetail with that result.
    if (detail.SMid == -100 && !text.isEmpty()) {
        writeTradeLog(QStringLiteral("<<-没有找到对应的商品信息->>"));
        return;
    }
    showDetail(detail, QStringLiteral("克"), QStringLiteral("(升贴水%1元/笔)"));
}

void KelvoTradeWindow::photoWithoutDetail()
{
    writeTradeLog(QStringLiteral("<<---查看相册时，商品信息没有找到-->>"));
}
