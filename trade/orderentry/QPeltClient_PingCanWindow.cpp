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

QPeltClient_PingCanWindow::QPeltClient_PingCanWindow(QWidget* parent)
    : QDialog(parent)
{
    m_form.setupUi(this);
    m_form.label_18->setText(unitText);
    m_form.label_21->setText(unitText);
    m_form.m_merpComboBox->hide();
    new KelvoAnalystUi_HelperSelfDialog(this);
    m_form.m_synCheckBox->setChecked(true);
    QFont titleFont(QStringLiteral("微软雅黑"));
    titleFont.setPointSize(11);
    m_form.label_Title->setFont(titleFont);
    m_form.label_Title->setStyleSheet(QStringLiteral("color: #807f7f;"));
    m_form.m_synCheckBox->setStyleSheet(orderCheckBoxSheet());
    m_form.m_mpNameComoBox->setStyleSheet(orderComboBoxSheet());
    // A position closes under its own code alone.
    m_form.m_mpNameComoBox->setEnabled(false);

    m_procedure = new OrderProcedure(this, {m_form.mOK, m_form.mCanncel}, closeRules());
    connect(m_form.m_sellPriceDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &QPeltClient_PingCanWindow::slot_sellPriceChange);
    connect(m_form.m_buyPriceDoubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &QPeltClient_PingCanWindow::slot_buyPriceChange);
    connect(m_form.mOK, &QPushButton::clicked, this, &QPeltClient_PingCanWindow::slot_addOrderBuy);
    connect(m_form.mCanncel, &QPushButton::clicked, this, &QDialog::close);
    if (QKelvoTrade* session = QKelvoTrade::instance()) {
        connect(session, &QKelvoTrade::signal_UpPriceData, this, &QPeltClient_PingCanWindow::slot_UpdataPrice);
        connect(session, QOverload<int>::of(&QKelvoTrade::signal_addOrderResult), this,
                &QPeltClient_PingCanWindow::slot_addOrderResult);
    }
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
    const QList<QWidget*> side = positionIsBuy == 0
        ? QList<QWidget*>{m_form.label_4, m_form.label_7, m_form.m_sellPriceDoubleSpinBox, m_form.m_sellNumberSpinBox,
                          m_form.m_sellMAXLabel}
        : QList<QWidget*>{m_form.label_3, m_form.label_6, m_form.m_buyPriceDoubleSpinBox, m_form.m_buyNumberSpinBox};
    for (QWidget* widget : side)
        widget->hide();
}

void QPeltClient_PingCanWindow::setMaxNumber(int number)
{
    m_form.m_buyNumberSpinBox->setValue(number);
    m_form.m_sellNumberSpinBox->setValue(number);
}

void QPeltClient_PingCanWindow::selectMerp(const QString& code, const QString& name)
{
    fillCommodityBox(m_form.m_mpNameComoBox, code, name);
    showQuoted(code);
}

void QPeltClient_PingCanWindow::showQuoted(const QString& code)
{
    const QSharedPointer<tPriceDataT> quote = priceMap.value(code);
    if (quote)
        showMerp(code, quote->levelsA[0].price, quote->levelsB[0].price);
    else
        showMerp(code, 0, 0);
}

void QPeltClient_PingCanWindow::showMerp(const QString& code, double p, double q)
{
    // A close that buys pays the first sell price, one that sells gets the
    // first buy price.
    setMerpCode(code);
    if (!merpMap.contains(code))
        return;
    showCommodity(m_form.m_mpNameComoBox, code);
    setOrderPrices(m_form.m_buyPriceDoubleSpinBox, m_form.m_sellPriceDoubleSpinBox, code, q, p);
}

void QPeltClient_PingCanWindow::setMerpCode(const QString& code)
{
    merpCode = code;
    QStringList names;
    varietyIds = varietiesOf(code, &names);
    m_form.m_merpComboBox->clear();
    m_form.m_merpComboBox->insertItems(0, names);
}

void QPeltClient_PingCanWindow::slot_ChangeMerpCode(const QString&)
{
    showQuoted(m_form.m_mpNameComoBox->currentData().toString());
}

void QPeltClient_PingCanWindow::slot_setprice(int state)
{
    if (state == Qt::Unchecked)
        return;
    showQuoted(merpCode);
}

void QPeltClient_PingCanWindow::slot_UpdataPrice()
{
    if (!m_form.m_synCheckBox->isChecked())
        return;
    const QString code = m_form.m_mpNameComoBox->currentData().toString();
    const QSharedPointer<tPriceDataT> quote = priceMap.value(code);
    if (!quote)
        return;
    buyPrice = quote->levelsB[0].price;
    sellPrice = quote->levelsA[0].price;
    if (!merpMap.contains(code))
        return;
    showCommodity(m_form.m_mpNameComoBox, code);
    const double buy = buyPrice;
    const double sell = sellPrice;
    setOrderPrices(m_form.m_buyPriceDoubleSpinBox, m_form.m_sellPriceDoubleSpinBox, code, buy, sell);
}

void QPeltClient_PingCanWindow::slot_sellPriceChange(double value)
{
    sellPrice = value;
}

void QPeltClient_PingCanWindow::slot_buyPriceChange(double value)
{
    buyPrice = value;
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

void QPeltClient_PingCanWindow::placeOrder(int isBuy)
{
    OrderProcedure::Order order;
    order.code = merpCode;
    order.isBuy = isBuy;
    order.quantity = (isBuy == 1 ? m_form.m_buyNumberSpinBox : m_form.m_sellNumberSpinBox)->value();
    order.price = isBuy == 1 ? buyPrice : sellPrice;
    order.kind = orderKind;
    order.positionId = positionId;
    order.address = addressValue;
    order.varietyId = varietyIds.value(m_form.m_merpComboBox->currentIndex(), -1);
    order.varietyName = m_form.m_merpComboBox->currentText();
    m_procedure->place(order);
}

void QPeltClient_PingCanWindow::slot_addOrderResult(int result)
{
    m_procedure->takeResult(result);
}
