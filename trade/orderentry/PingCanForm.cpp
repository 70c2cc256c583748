/*
 * Builds the widgets of a dialog that asks for a commodity, a price and a quantity, and stores
 * each in a public pointer for the dialog to use. setupUi stacks a title bar, a grid of input
 * rows, a button row and a combo in one outer grid; the buy and the sell row come from one shared
 * lambda. It makes no connections and leaves label_Title, the unit labels and m_sellMAXLabel
 * without text, so behaviour and those texts are up to the dialog. The pointers are null until
 * setupUi has run.
 */
#include "PingCanForm.h"

#include "OrderFormWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// A QDialog's push buttons are auto-default unless told otherwise, so Enter in a price or quantity
// box would press one of them. With both flags off and no focus, these answer to the mouse and
// leave the keyboard in the input boxes.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* push = named<QPushButton>(parent, name);
    push->setText(text);
    push->setFixedSize(104, 26);
    push->setFocusPolicy(Qt::NoFocus);
    push->setAutoDefault(false);
    push->setDefault(false);
    return push;
}

} // namespace

void PingCanForm::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("QPeltClient_PingCanWindow"));
    dialog->setWindowTitle(QStringLiteral("交易区"));
    dialog->resize(371, 226);

    // Installs itself as the dialog's layout. A widget takes only one, so setupUi is to run once
    // per dialog.
    QGridLayout* outer = new QGridLayout(dialog);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setContentsMargins(8, 34, 8, 4);
    outer->setVerticalSpacing(6);

    title = named<QWidget>(dialog, "title");
    title->setStyleSheet(formTitleSheet());
    QHBoxLayout* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    label_Title = named<QLabel>(title, "label_Title");
    titleLayout->addStretch();
    titleLayout->addWidget(label_Title);
    titleLayout->addStretch();
    outer->addWidget(title, 0, 0);

    QGridLayout* rows = new QGridLayout;
    rows->setSpacing(6);
    QFont rowFont(QStringLiteral("微软雅黑"));
    rowFont.setPointSize(10);
    rowFont.setBold(true);
    label = textLabel(dialog, "label", QStringLiteral("商品分类:"));
    m_mpNameComoBox = named<QComboBox>(dialog, "m_mpNameComoBox");
    m_mpNameComoBox->setMinimumSize(120, 22);
    m_synCheckBox = named<QCheckBox>(dialog, "m_synCheckBox");
    m_synCheckBox->setText(QStringLiteral("同步最新价格"));
    rows->addWidget(label, 0, 0);
    rows->addWidget(m_mpNameComoBox, 0, 1, 1, 2);
    rows->addWidget(m_synCheckBox, 0, 3, 1, 2);
    // Builds one input row at grid row at. The pointer parameters are references, so the call
    // fills the form's own members: side(1, ...) sets the m_buy ones, side(2, ...) the m_sell
    // ones. Each name string must match the member passed for it.
    const auto side = [&](int at, const char* priceLabel, const char* priceBox, const char* numberLabel,
                          const char* numberBox, const char* unitLabel, QLabel*& priceText, QDoubleSpinBox*& price,
                          QLabel*& numberText, QSpinBox*& number, QLabel*& unit) {
        priceText = textLabel(dialog, priceLabel, QStringLiteral("价格:"));
        price = named<QDoubleSpinBox>(dialog, priceBox);
        // Five decimals keep a price such as 1.23456 whole; the default two would round it to
        // 1.23. An arrow press still moves it by 0.01, to 1.24456.
        price->setDecimals(5);
        price->setRange(0, 1000000000);
        price->setSingleStep(0.01);
        numberText = textLabel(dialog, numberLabel, QStringLiteral("数量:"));
        number = named<QSpinBox>(dialog, numberBox);
        // The default maximum of 99 would cut larger quantities. The box starts at 1 but accepts
        // 0.
        number->setRange(0, 99999);
        number->setValue(1);
        unit = named<QLabel>(dialog, unitLabel);
        for (QLabel* l : {priceText, numberText})
            l->setFont(rowFont);
        rows->addWidget(priceText, at, 0);
        rows->addWidget(price, at, 1);
        rows->addWidget(numberText, at, 2);
        rows->addWidget(number, at, 3);
        rows->addWidget(unit, at, 4);
    };
    side(1, "label_3", "m_buyPriceDoubleSpinBox", "label_6", "m_buyNumberSpinBox", "label_18", label_3,
         m_buyPriceDoubleSpinBox, label_6, m_buyNumberSpinBox, label_18);
    side(2, "label_4", "m_sellPriceDoubleSpinBox", "label_7", "m_sellNumberSpinBox", "label_21", label_4,
         m_sellPriceDoubleSpinBox, label_7, m_sellNumberSpinBox, label_21);
    label->setFont(rowFont);
    outer->addLayout(rows, 1, 0);

    m_sellMAXLabel = named<QLabel>(dialog, "m_sellMAXLabel");
    mOK = button(dialog, "mOK", QStringLiteral("确定"));
    mCanncel = button(dialog, "mCanncel", QStringLiteral("取消"));
    QHBoxLayout* confirm = new QHBoxLayout;
    confirm->addStretch();
    confirm->addWidget(m_sellMAXLabel);
    confirm->addWidget(mOK);
    confirm->addSpacing(12);
    confirm->addWidget(mCanncel);
    confirm->addStretch();
    outer->addLayout(confirm, 2, 0);

    m_merpComboBox = named<QComboBox>(dialog, "m_merpComboBox");
    m_merpComboBox->setMinimumSize(120, 22);
    outer->addWidget(m_merpComboBox, 3, 0);
    // The expanding spacer takes the spare height, so the rows above stay together at the top.
    outer->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
}
