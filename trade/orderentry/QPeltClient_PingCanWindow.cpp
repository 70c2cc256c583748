/*
 * Closes a held position by sending the one order that reverses it: a position with positionIsBuy
 * 1 sells, another one buys. The opener must set positionIsBuy before it calls setOrderKind, which
 * reads it to hide the row that is not needed. selectMerp fills the commodity box and asks for
 * quoted prices, while showMerp takes a code with its two prices and renews merpCode and the
 * varieties along with them. The overrides at the end read quantity and variety from the form at
 * each call.
 */
#include "QPeltClient_PingCanWindow.h"

#include "KelvoAnalystUi_HelperSelfDialog.h"
#include "OrderCommodities.h"
#include "OrderLooks.h"
#include "QKelvoTrade.h"
#include "TradeData.h"
#include "TradeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

OrderProcedure::Rules closeRules()
{
    // Fields not named here keep the defaults of OrderProcedure::Rules, so a new default there
    // also reaches this dialog.
    OrderProcedure::Rules rules;
    rules.dayLimit = false;
    rules.listingCheck = false;
    rules.confirm = false;
    rules.contract = false;
    rules.noVarietyLog.clear();
    rules.countDayOrder = false;
    rules.successMessage = false;
    return rules;
}

QString confirmSheet()
{
    // The arg call fills all five places in one pass, and %1 stands in three selectors. For mOK,
    // %2 turns into rgba(71, 184, 201, 255). The selectors match by object name, so a renamed
    // button loses its look without any error.
    const auto button = [](const char* name, const char* top, const char* bottom, const char* light, const char* dark) {
        return QStringLiteral("QPushButton#%1 { color: white; font: 11pt; border: none; min-width: 65px; "
                              "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(%2, 255), "
                              "stop:1 rgba(%3, 255)); } "
                              "QPushButton#%1:hover { background: rgba(%4, 255); } "
                              "QPushButton#%1:pressed { background: rgba(%5, 255); } ")
            .arg(QLatin1String(name), QLatin1String(top), QLatin1String(bottom), QLatin1String(light),
                 QLatin1String(dark));
    };
    return button("mOK", "71, 184, 201", "58, 150, 164", "95, 200, 215", "48, 128, 140")
        + button("mCanncel", "70, 208, 161", "58, 172, 133", "95, 222, 178", "48, 146, 112");
}

} // namespace

// A close that buys pays the first sell price, one that sells gets the
// first buy price.
QPeltClient_PingCanWindow::QPeltClient_PingCanWindow(QWidget* parent)
    : KelvoTrade_OrderEntryDialog(parent, QuotePricing::OtherSide)
{
    m_form.setupUi(this);
    m_form.label_18->setText(unitText);
    m_form.label_21->setText(unitText);
    // Hidden but still in use: its current index picks the variety id in orderVarietyId, and its
    // text is the variety name of the order.
    m_form.m_merpComboBox->hide();
    new KelvoAnalystUi_HelperSelfDialog(this);
    // Ticked before stateChanged is connected below, so slot_setprice does not run while no
    // commodity is set.
    m_form.m_synCheckBox->setChecked(true);
    QFont titleFont(QStringLiteral("微软雅黑"));
    titleFont.setPointSize(11);
    m_form.label_Title->setFont(titleFont);
    m_form.label_Title->setStyleSheet(QStringLiteral("color: #807f7f;"));
    m_form.m_synCheckBox->setStyleSheet(orderCheckBoxSheet());
    m_form.m_mpNameComoBox->setStyleSheet(orderComboBoxSheet());
    // A position closes under its own code alone.
    m_form.m_mpNameComoBox->setEnabled(false);

    startProcedure({m_form.mOK, m_form.mCanncel}, closeRules());
    setOrderWidgets(m_form.m_mpNameComoBox, m_form.m_synCheckBox, m_form.m_buyPriceDoubleSpinBox,
                    m_form.m_sellPriceDoubleSpinBox);
    connect(m_form.mOK, &QPushButton::clicked, this, &QPeltClient_PingCanWindow::slot_addOrderBuy);
    connect(m_form.mCanncel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_form.m_mpNameComoBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { slot_ChangeMerpCode(m_form.m_mpNameComoBox->itemText(index)); });
    connect(m_form.m_synCheckBox, &QCheckBox::stateChanged, this, &QPeltClient_PingCanWindow::slot_setprice);

    m_form.title->hide();
    setStyleSheet(confirmSheet());
}

void QPeltClient_PingCanWindow::setMerpInfo(const QString& code, const QString& name, int, const QString&)
{
    selectMerp(code, name);
}

void QPeltClient_PingCanWindow::setOrderKind(int kind)
{
    orderKind = kind;
    if (kind != 1)
        return;
    // A sold position is closed by buying, so the sell row goes; otherwise the buy row goes. The
    // widgets are only hidden here and a later call with another kind does not bring them back.
    const QList<QWidget*> side = positionIsBuy == 0
        ? QList<QWidget*>{m_form.label_4, m_form.label_7, m_form.m_sellPriceDoubleSpinBox, m_form.m_sellNumberSpinBox,
                          m_form.m_sellMAXLabel}
        : QList<QWidget*>{m_form.label_3, m_form.label_6, m_form.m_buyPriceDoubleSpinBox, m_form.m_buyNumberSpinBox};
    for (QWidget* widget : side)
        widget->hide();
}

void QPeltClient_PingCanWindow::setMaxNumber(int number)
{
    // The range of a box must be set before this call: with a maximum of 50, a number of 80 would
    // end up as 50.
    m_form.m_buyNumberSpinBox->setValue(number);
    m_form.m_sellNumberSpinBox->setValue(number);
}

void QPeltClient_PingCanWindow::selectMerp(const QString& code, const QString& name)
{
    fillCommodityBox(m_form.m_mpNameComoBox, code, name);
    showQuoted(code);
}

void QPeltClient_PingCanWindow::showMerp(const QString& code, double buy, double sell)
{
    // Runs ahead of the merchandise check, so merpCode and the varieties follow the code even when
    // merpMap lacks it and no price is written.
    setMerpCode(code);
    if (!merpMap.contains(code))
        return;
    showCode(code);
    setPrices(code, buy, sell);
}

void QPeltClient_PingCanWindow::setMerpCode(const QString& code)
{
    merpCode = code;
    QStringList names;
    // The names go into the hidden box in the order varietiesOf gives them, and varietyIds is
    // looked up by the position in that box. Both must be refilled together, or an order would
    // carry the id of another variety.
    varietyIds = varietiesOf(code, &names);
    m_form.m_merpComboBox->clear();
    m_form.m_merpComboBox->insertItems(0, names);
}

void QPeltClient_PingCanWindow::slot_ChangeMerpCode(const QString&)
{
    showQuoted(chosenCode());
}

void QPeltClient_PingCanWindow::slot_setprice(int state)
{
    if (state == Qt::Unchecked)
        return;
    showQuoted(merpCode);
}

void QPeltClient_PingCanWindow::slot_addOrderBuy()
{
    // The one button sends the side that closes: a bought position sells.
    if (positionIsBuy == 1) {
        slot_addOrderSell();
        return;
    }
    placeOrder(1);
}

void QPeltClient_PingCanWindow::slot_addOrderSell()
{
    placeOrder(0);
}

int QPeltClient_PingCanWindow::orderQuantity(int isBuy, bool) const
{
    return (isBuy == 1 ? m_form.m_buyNumberSpinBox : m_form.m_sellNumberSpinBox)->value();
}

int QPeltClient_PingCanWindow::orderVarietyId() const
{
    // An empty box has index -1, which is no position in the list, so the result falls back to -1,
    // meaning no variety.
    return varietyIds.value(m_form.m_merpComboBox->currentIndex(), -1);
}

QString QPeltClient_PingCanWindow::orderVarietyName() const
{
    return m_form.m_merpComboBox->currentText();
}
