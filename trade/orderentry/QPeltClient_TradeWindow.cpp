/*
 * Arranges the base order dialog for one of two uses, trading or closing a held position, and
 * keeps a listing table in step with the chosen commodity. Opening goes from setMerpInfo through
 * selectMerp to the base class's quote lookup; showMerp switches the code by setMerpCode and then
 * fills code and prices. setMerpCode stores merpCode, refills the varieties and hands the code to
 * the session and the listing table. The inherited positionIsBuy and the opener's useCloseImages
 * are read in setOrderKind, so both must be set before it runs.
 */
#include "QPeltClient_TradeWindow.h"

#include "KelvoAnalystUi_SafeRichText.h"
#include "OrderLooks.h"
#include "QKelvoTrade.h"
#include "QPeltClient_TradeOrderSelectWidget.h"
#include "TradeData.h"
#include "TradeLog.h"
#include "TradeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// One value for the whole process: the constructor hands its address to the base class and style-1
// dialogs open from it, so it has to outlive each window.
bool QPeltClient_TradeWindow::rememberedExpanded = true;

namespace {

// Descriptions longer than this break after it.
constexpr int kDescriptionLine = 15;

// Processing fees per tonne instead of per gram.
bool feePerTonne(const QString& code)
{
    // Codes match by exact case, so each company keeps its own spelling: for qz, CU10 gives true
    // while Cu10 gives false and stays at per gram.
    if (CompanyName == QLatin1String("jx"))
        return code == QLatin1String("Cu5") || code == QLatin1String("Cu10") || code == QLatin1String("CU");
    if (CompanyName == QLatin1String("qz"))
        return code == QLatin1String("CU10") || code == QLatin1String("CU30") || code == QLatin1String("CU50");
    return false;
}

OrderProcedure::Rules tradeWindowRules(bool closeStyle)
{
    OrderProcedure::Rules rules;
    rules.listingCheck = !closeStyle;
    return rules;
}

} // namespace

QPeltClient_TradeWindow::QPeltClient_TradeWindow(int style, int flag, QWidget* parent, const QString& text)
    : KelvoTrade_OrderDialog(parent, OrderForm::OrderDialogForm, Look{1200, 400, &rememberedExpanded},
                             style == 0 ? QuotePricing::OtherSide : QuotePricing::OwnSide)
    , closeStyle(style == 0)
    , listingTable(new QPeltClient_TradeOrderSelectWidget(m_form.widget_MerpTableInfo))
{
    m_form.horizontalLayout_26->addWidget(listingTable);
    m_form.label_18->setText(unitText);
    m_form.label_21->setText(unitText);
    setStyleSheet(QStringLiteral("background : white"));
    QFont titleFont(QStringLiteral("微软雅黑"));
    titleFont.setPointSize(11);
    m_form.label_Title->setFont(titleFont);
    m_form.label_Title->setStyleSheet(QStringLiteral("color: #807f7f;"));
    m_form.Btn_LookMerpPhoto->setStyleSheet(orderPhotoButtonSheet());
    m_form.m_synCheckBox->setStyleSheet(orderCheckBoxSheet());
    m_form.checkBox_DefaultFlag->setStyleSheet(orderCheckBoxSheet());
    // The search is recursive, so it also reaches boxes deep inside the form; a box created after
    // this loop would not get the sheet.
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setStyleSheet(orderComboBoxSheet());
    for (QAbstractSpinBox* box : findChildren<QAbstractSpinBox*>())
        box->setStyleSheet(orderSpinBoxSheet());

    connectAll(tradeWindowRules(closeStyle));
    // A take from the listing table is answered here.
    connect(listingTable, &KelvoTrade_ListingWidget::takeSent, m_procedure, &OrderProcedure::expectAnswer);
    connect(m_form.m_synCheckBox, &QCheckBox::stateChanged, this, &QPeltClient_TradeWindow::slot_setprice);

    // Closing concerns one held position, so the commodity is locked and the expand button goes;
    // flag then picks between two image sets.
    if (closeStyle) {
        restoreExpanded(false);
        m_form.Btn_Expand->hide();
        m_form.label_5->hide();
        m_form.m_mpNameComoBox->setEnabled(false);
        if (flag != 0) {
            m_form.m_sellPushButton->setStyleSheet(orderButtonSheet("SellCaBtnCP", "_n", "_h", "_p", "_p"));
            m_form.m_buyPushButton->setStyleSheet(orderButtonSheet("BuyCaBtnCP", "_n", "_h", "_p", "_p"));
        } else {
            m_form.m_sellPushButton->setStyleSheet(orderButtonSheet("SellCaBtn", "_p", "_h", "_p", "_p"));
            m_form.m_buyPushButton->setStyleSheet(orderButtonSheet("BuyCaBtn", "_n", "_h", "_p", "_p"));
        }
    } else {
        restoreExpanded(rememberedExpanded);
        m_form.m_sellPushButton->setStyleSheet(
            orderButtonSheet("TradeSell", "_Normal", "_Hover", "_Press", "_Disabled"));
        m_form.m_buyPushButton->setStyleSheet(orderButtonSheet("TradeBuy", "_Normal", "_Hover", "_Press", "_Disabled"));
    }
    for (QComboBox* box : {m_form.m_Processorsname, m_form.m_numberDayComboBox, m_form.m_addressComboBox,
                           m_form.m_qualityComboBox, m_form.m_wrapperComboBox})
        box->setEnabled(false);
    m_form.m_buyMAXLabel->hide();
    m_form.m_sellMAXLabel->hide();
    m_form.title->hide();
    m_form.m_buyPushButton->setFocusPolicy(Qt::NoFocus);
    m_form.m_sellPushButton->setFocusPolicy(Qt::NoFocus);
    // Runs after both branches, so this text replaces whichever button images they chose.
    if (text == QLatin1String("平仓"))
        setCloseImages();
    // Comes last because the widgets hidden above change the space the form needs.
    fitSize();
}

void QPeltClient_TradeWindow::setCloseImages()
{
    m_form.m_sellPushButton->setStyleSheet(orderButtonSheet("SellCaBtn5", "_n", "_h", "_p", "_p"));
    m_form.m_buyPushButton->setStyleSheet(orderButtonSheet("BuyCaBtn5", "_n", "_h", "_p", "_p"));
}

void QPeltClient_TradeWindow::setMerpInfo(const QString& code, const QString& name, int, const QString& variety)
{
    // Stored before selectMerp, since setMerpCode passes it to fillVarieties. It stays set, so
    // later commodity changes offer the same variety.
    defaultVariety = variety;
    selectMerp(code, name);
}

// Kind 1 leaves only the side that closes the position: with positionIsBuy 0 the sell widgets go
// and buying remains, otherwise the buy widgets go. Other kinds are just stored.
void QPeltClient_TradeWindow::setOrderKind(int kind)
{
    orderKind = kind;
    if (kind != 1)
        return;
    m_form.m_mpNameComoBox->setEnabled(false);
    const bool hideSell = positionIsBuy == 0;
    QPushButton* closed = hideSell ? m_form.m_sellPushButton : m_form.m_buyPushButton;
    closed->setEnabled(false);
    const QList<QWidget*> side = hideSell
        ? QList<QWidget*>{m_form.label_4,
                          m_form.label_7,
                          m_form.m_sellPriceDoubleSpinBox,
                          m_form.m_sellNumberSpinBox,
                          m_form.m_sellPushButton,
                          m_form.m_sellMAXLabel}
        : QList<QWidget*>{
            m_form.label_3,         m_form.label_6,      m_form.m_buyPriceDoubleSpinBox, m_form.m_buyNumberSpinBox,
            m_form.m_buyPushButton, m_form.m_buyMAXLabel};
    for (QWidget* widget : side)
        widget->hide();
    if (useCloseImages)
        setCloseImages();
    fitSize();
}

void QPeltClient_TradeWindow::selectMerp(const QString& code, const QString& name)
{
    fillCommodities(code, name);
    showQuoted(code);
}

void QPeltClient_TradeWindow::showMerp(const QString& code, double buy, double sell)
{
    // The code is switched before the map is checked, so a code missing from merpMap still reaches
    // the listing table, while showCode and setPrices are skipped.
    setMerpCode(code);
    if (!merpMap.contains(code))
        return;
    showCode(code);
    setPrices(code, buy, sell);
}

void QPeltClient_TradeWindow::setMerpCode(const QString& code)
{
    // Set before the varieties are refilled: slot_merpInfoComboBox takes the fee unit from
    // merpCode, and a call during the refill must see the new code.
    merpCode = code;
    fillVarieties(code, defaultVariety);
    if (currentVarietyId() < 0)
        writeTradeLog(QStringLiteral("setMerpCode--- error"));
    // Without a session the listing table keeps its earlier commodity. A code with no day count
    // passes 0.
    if (QKelvoTrade* session = QKelvoTrade::instance()) {
        session->refreshListings(code);
        listingTable->setMerpCode(code, currentVarietyId(), session->dayOrderCounts.value(code, 0));
    }
}

void QPeltClient_TradeWindow::slot_ChangeMerpCode(const QString&)
{
    // The entry's own code: two commodities of one name trade apart.
    const QString code = chosenCode();
    showQuoted(code);
}

void QPeltClient_TradeWindow::slot_setprice(int state)
{
    // Unchecking leaves the prices as they are; checking again quotes the current commodity
    // afresh.
    if (state == Qt::Unchecked)
        return;
    showQuoted(merpCode);
}

void QPeltClient_TradeWindow::quotesPushed()
{
    listingTable->updateQuotes();
}

void QPeltClient_TradeWindow::slot_merpInfoComboBox(const QString& text)
{
    // Stands in until a detail is found; the early return below leaves it in place.
    m_form.mDiscribtion->setText(QStringLiteral("无"));
    const MerpDInfo detail = lookupMerpInfo(currentVarietyId());
    // A missing record for a non-empty text is logged and ends here. With an empty text the method
    // goes on and shows the record as returned, so an empty box logs no error.
    if (detail.SMid == -100 && !text.isEmpty()) {
        writeTradeLog(QStringLiteral("<<-没有找到对应的商品信息->>"));
        return;
    }
    showDetail(detail, feePerTonne(merpCode) ? QStringLiteral("吨") : QStringLiteral("克"),
               QStringLiteral("(交易补贴%1元/笔)"));
    const QString description = detail.SMDescription;
    // The format is set before the description so that tags in it show as characters. Up to 15
    // characters stay on one line; 20 become 15, a break and 5.
    m_form.mDiscribtion->setTextFormat(Qt::PlainText);
    m_form.mDiscribtion->setText(description.size() > kDescriptionLine ? description.left(kDescriptionLine)
                                         + QStringLiteral("\r\n") + description.mid(kDescriptionLine)
                                                                       : description);
    m_form.mDiscribtion->setToolTip(KelvoAnalystUi_SafeRichText::plainToolTip(description));
    // Cleared first, so the box holds just the name from the current variety's record.
    m_form.m_Processorsname->clear();
    m_form.m_Processorsname->addItem(detail.MUName);
}
