/*
 * Builds the widget tree of the quick trade dialog and leaves the pointers in the form's public
 * members. Small helpers create and style labels, zones and quote tables; setupUi places the quick
 * zone by fixed coordinates and the listing zone by a grid, then joins both with the quote tables
 * in two columns. No signal is connected here, so behaviour belongs to the code that uses the
 * form. The members start null, so setupUi must run before they are used. The widgets belong to
 * their Qt parents and the form deletes none.
 */
#include "QuickTradeForm.h"

#include "OrderFormWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The sheet goes through QLatin1String, so it must hold Latin-1 text only; the shown text comes as
// a QString and may hold other characters.
QLabel* colouredLabel(QWidget* parent, const char* name, const QString& text, const char* sheet)
{
    QLabel* l = textLabel(parent, name, text);
    l->setStyleSheet(QLatin1String(sheet));
    return l;
}

// Point sizes follow the screen's DPI while the quick zone is laid out in pixels, so a larger size
// must still fit its label, such as 14 points in a height of 28.
QFont pointFont(int size, bool bold)
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(size);
    font.setBold(bold);
    return font;
}

// The colour replaces %1 and reaches only the title, through the QGroupBox::title subcontrol.
QGroupBox* zone(QWidget* parent, const char* name, const QString& title, const char* colour)
{
    QGroupBox* box = named<QGroupBox>(parent, name);
    box->setTitle(title);
    box->setStyleSheet(
        QStringLiteral("QGroupBox { font: bold 12pt; } QGroupBox::title { color: %1; }").arg(QLatin1String(colour)));
    return box;
}

QTableWidget* quoteTable(QWidget* parent, const char* name)
{
    QTableWidget* table = named<QTableWidget>(parent, name);
    // The columns must exist before the labels are set, since setHorizontalHeaderLabels fills only
    // existing columns.
    table->setColumnCount(3);
    table->setHorizontalHeaderLabels({QStringLiteral("类型"), QStringLiteral("价格"), QStringLiteral("数量")});
    table->setFixedWidth(243);
    // Three sections of 80 pixels take 240 of the fixed 243, so a change to the column count or to
    // either width has to be matched in the others.
    table->horizontalHeader()->setDefaultSectionSize(80);
    return table;
}

} // namespace

void QuickTradeForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("QPeltClient_QuickTradeWindow"));
    dialog->setWindowTitle(QStringLiteral("快速交易"));
    dialog->resize(625, 394);

    // The quick zone: its widgets at fixed places.
    groupBox = zone(dialog, "groupBox", QStringLiteral("快速交易区"), "#2f7af2");
    // The lowest widgets, the two buttons, end at 122 + 26 = 148, inside this height. No layout
    // would grow the box if they moved further down.
    groupBox->setFixedHeight(160);
    label_11 = colouredLabel(groupBox, "label_11", QStringLiteral("最优买入价"), "color: #e82a10;");
    label_12 = colouredLabel(groupBox, "label_12", QStringLiteral("最优卖出价"), "color: #2f7af2;");
    LblSell = colouredLabel(groupBox, "LblSell", QStringLiteral("0.00"), "color: #2f7af2;");
    label_2 = textLabel(groupBox, "label_2", QStringLiteral("/"));
    LblBuy = colouredLabel(groupBox, "LblBuy", QStringLiteral("0.00"), "color: #e82a10;");
    for (QLabel* price : {LblSell, LblBuy, label_2})
        price->setFont(pointFont(14, false));
    for (QLabel* head : {label_11, label_12})
        head->setFont(pointFont(9, false));
    label = textLabel(groupBox, "label", QStringLiteral("数量："));
    Sbox_num = named<QSpinBox>(groupBox, "Sbox_num");
    // The lower bound raises the box's initial 0 to 1, so it can never hold a quantity of zero.
    Sbox_num->setRange(1, 99999);
    label_3 = named<QLabel>(groupBox, "label_3");
    mBtnBuy = named<QPushButton>(groupBox, "mBtnBuy");
    mBtnBuy->setText(QStringLiteral("快速买摘牌"));
    // The disabled state needs its own rule, because the plain background would otherwise apply to
    // it too.
    mBtnBuy->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #e82a10; border: 0px; } "
                                          "QPushButton:disabled { background: #e8a59c; }"));
    mBtnSell = named<QPushButton>(groupBox, "mBtnSell");
    mBtnSell->setText(QStringLiteral("快速卖摘牌"));
    mBtnSell->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #2f7af2; border: 0px; } "
                                           "QPushButton:disabled { background: #9dbdf2; }"));
    // The left column stacks label_11, LblSell and mBtnBuy, the right one label_12, LblBuy and
    // mBtnSell. The value above the buy button is therefore LblSell, and the one above the sell
    // button LblBuy.
    label_11->setGeometry(40, 28, 90, 20);
    label_12->setGeometry(190, 28, 90, 20);
    LblSell->setGeometry(30, 50, 120, 28);
    label_2->setGeometry(158, 50, 16, 28);
    LblBuy->setGeometry(180, 50, 120, 28);
    label->setGeometry(20, 90, 50, 22);
    Sbox_num->setGeometry(70, 90, 100, 22);
    label_3->setGeometry(176, 90, 30, 22);
    mBtnBuy->setGeometry(30, 122, 104, 26);
    mBtnSell->setGeometry(180, 122, 104, 26);
    for (QPushButton* button : {mBtnBuy, mBtnSell}) {
        // Enter in a QDialog can press an autoDefault button. Turning that off and refusing focus
        // keeps a key press in the quantity box from placing an order.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }

    // The listing zone: commodity, buy and sell rows.
    groupBox_2 = zone(dialog, "groupBox_2", QStringLiteral("挂牌区"), "#e82a10");
    QGridLayout* rows = new QGridLayout(groupBox_2);
    rows->setContentsMargins(6, 20, 6, 8);
    rows->setHorizontalSpacing(4);
    label_8 = textLabel(groupBox_2, "label_8", QStringLiteral("商品分类:"));
    m_mpNameComoBox = named<QComboBox>(groupBox_2, "m_mpNameComoBox");
    m_mpNameComoBox->setMinimumSize(120, 22);
    m_synCheckBox = named<QCheckBox>(groupBox_2, "m_synCheckBox");
    m_synCheckBox->setText(QStringLiteral("同步最新价格"));
    m_synCheckBox->setChecked(true);
    rows->addWidget(label_8, 0, 0);
    // The box spans columns 1 to 3 and the check box columns 4 and 5, matching the six columns
    // that side fills in the rows below.
    rows->addWidget(m_mpNameComoBox, 0, 1, 1, 3);
    rows->addWidget(m_synCheckBox, 0, 4, 1, 2, Qt::AlignRight);
    // Builds one side's row at grid row at. The widget pointers are taken by reference so that the
    // form's members themselves are set; passed by value, they would stay null.
    const auto side
        = [&](int at, const char* priceLabel, const char* priceBox, const char* numberLabel, const char* numberBox,
              const char* unitLabel, const char* button, QLabel*& priceText, QDoubleSpinBox*& price,
              QLabel*& numberText, QSpinBox*& number, QLabel*& unit, QPushButton*& push) {
              priceText = textLabel(groupBox_2, priceLabel, QStringLiteral("价格:"));
              price = named<QDoubleSpinBox>(groupBox_2, priceBox);
              // Five decimals can be typed while an arrow press moves the price by 0.01: 1.23456
              // steps to 1.24456.
              price->setDecimals(5);
              price->setRange(0, 1000000000);
              price->setSingleStep(0.01);
              price->setMinimumWidth(100);
              numberText = textLabel(groupBox_2, numberLabel, QStringLiteral("量数:"));
              number = named<QSpinBox>(groupBox_2, numberBox);
              number->setMinimumWidth(60);
              // Zero is allowed here, unlike in Sbox_num, though the row starts at 1.
              number->setRange(0, 99999);
              number->setValue(1);
              unit = named<QLabel>(groupBox_2, unitLabel);
              push = named<QPushButton>(groupBox_2, button);
              push->setFixedSize(104, 26);
              push->setAutoDefault(false);
              push->setFocusPolicy(Qt::NoFocus);
              rows->addWidget(priceText, at, 0);
              rows->addWidget(price, at, 1);
              rows->addWidget(numberText, at, 2);
              rows->addWidget(number, at, 3);
              rows->addWidget(unit, at, 4);
              rows->addWidget(push, at, 5);
          };
    // Row 0 holds the commodity, so buying takes row 1 and selling row 2. The pointers must follow
    // the order of the names: the compiler cannot tell one label from another.
    side(1, "label_6", "m_buyPriceDoubleSpinBox", "label_7", "m_buyNumberSpinBox", "label_18", "m_buyPushButton",
         label_6, m_buyPriceDoubleSpinBox, label_7, m_buyNumberSpinBox, label_18, m_buyPushButton);
    side(2, "label_9", "m_sellPriceDoubleSpinBox", "label_10", "m_sellNumberSpinBox", "label_21", "m_sellPushButton",
         label_9, m_sellPriceDoubleSpinBox, label_10, m_sellNumberSpinBox, label_21, m_sellPushButton);
    // Its rows make it wider than 350: the boxes' own widths hold (their
    // hints follow the price range, far wider).

    // The three best quotes of each side.
    label_4 = colouredLabel(dialog, "label_4", QStringLiteral("三档买报价 "), "color: #e82a10;");
    label_5 = colouredLabel(dialog, "label_5", QStringLiteral("三档卖报价"), "color: #2f7af2;");
    for (QLabel* head : {label_4, label_5})
        head->setFont(pointFont(12, true));
    mBuyWidget = quoteTable(dialog, "mBuyWidget");
    mSellWidget = quoteTable(dialog, "mSellWidget");

    QVBoxLayout* left = new QVBoxLayout;
    left->addWidget(groupBox);
    // With groupBox fixed in height, extra height in this column goes to groupBox_2.
    left->addWidget(groupBox_2);
    QVBoxLayout* right = new QVBoxLayout;
    right->addWidget(label_4);
    right->addWidget(mBuyWidget);
    right->addWidget(label_5);
    right->addWidget(mSellWidget);
    QHBoxLayout* columns = new QHBoxLayout(dialog);
    columns->setContentsMargins(8, 34, 8, 8);
    // Stretch 1 gives extra width to the zones, while the quote tables stay at their fixed width.
    columns->addLayout(left, 1);
    columns->addLayout(right);
}
