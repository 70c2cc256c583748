/*
 * Builds the order form's widgets and layouts in one pass and leaves the pointers in the form's
 * public members for the dialog to use. The widgets descend from the dialog, which deletes them,
 * so the pointers are good only while it lives. The left column stacks a grid of order rows on a
 * detail panel, the right one holds an empty place for tables, and the title goes above both. The
 * variant decides texts, limits and optional widgets; a widget the variant leaves out keeps its
 * null pointer. No signal is connected and no combo box is filled here.
 */
#include "OrderForm.h"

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
#include <QVBoxLayout>

namespace {

// Bold 10 points for the captions in front of the input boxes; the notes use 9 points and the
// heading of the detail panel 12.
QFont rowFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    font.setBold(true);
    return font;
}

// The bracketed fee and note labels.
QLabel* note(QWidget* parent, const char* name, const QString& text)
{
    // font() gives a read-only reference, so the size is changed on a copy and set back.
    QLabel* l = textLabel(parent, name, text);
    QFont font = l->font();
    font.setPointSize(9);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: rgb(115, 115, 115);"));
    return l;
}

// The shared minimum width lines up the right edges of the detail boxes only as far as their
// captions are equally wide, since each row is laid out on its own.
QComboBox* detailBox(QWidget* parent, const char* name)
{
    QComboBox* box = named<QComboBox>(parent, name);
    box->setMinimumSize(245, 26);
    return box;
}

// Packs the widgets to the left: the closing stretch takes the spare width. For three widgets the
// layout holds four items. It has no parent yet; the caller's addLayout() takes ownership, while
// the widgets already belong to the panel.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    QHBoxLayout* layout = new QHBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    layout->addStretch();
    return layout;
}

} // namespace

// Call it once for a form, on a dialog that has no layout yet: the null checks further down rely
// on the members' initial null, and Qt does not replace a layout that is already installed.
void OrderForm::setupUi(QDialog* dialog, Variant variant)
{
    const bool classic = variant == ClassicForm;
    // Style sheet selectors and findChild() match on object names, so renaming one here can
    // silently detach code or styles that use it.
    dialog->setObjectName(classic ? QStringLiteral("KelvoTradeWindow") : QStringLiteral("QPeltClient_TradeWindow"));
    dialog->setWindowTitle(QStringLiteral("交易区"));
    dialog->resize(classic ? QSize(792, 559) : QSize(807, 655));

    QGridLayout* outer = new QGridLayout(dialog);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setSpacing(0);
    // Below the frame's 30-pixel head band, whose title image the white
    // widgets would cover.
    outer->setContentsMargins(3, 30, 3, classic ? 1 : 15);

    title = named<QWidget>(dialog, "title");
    // The sheet selects by the id "title", so it works only while the widget keeps that object
    // name.
    title->setStyleSheet(formTitleSheet());
    QHBoxLayout* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    label_Title = named<QLabel>(title, "label_Title");
    titleLayout->addStretch();
    titleLayout->addWidget(label_Title);
    titleLayout->addStretch();

    // Left column: commodity, kind, buy and sell rows, the expand row.
    QWidget* left = new QWidget(dialog);
    // The grid has no parent until leftLayout takes it in near the end. Its cells can be filled
    // before that because the widgets are created as children of left.
    QGridLayout* rows = new QGridLayout;
    rows->setSpacing(6);
    rows->setVerticalSpacing(4);
    label = textLabel(left, "label", classic ? QStringLiteral("商品:") : QStringLiteral("商品分类:"));
    m_mpNameComoBox = named<QComboBox>(left, "m_mpNameComoBox");
    m_mpNameComoBox->setMinimumSize(120, 22);
    m_synCheckBox = named<QCheckBox>(left, "m_synCheckBox");
    m_synCheckBox->setText(QStringLiteral("同步最新价格"));
    m_synCheckBox->setMinimumHeight(17);
    rows->addWidget(label, 0, 0);
    rows->addWidget(m_mpNameComoBox, 0, 1, 1, 3);
    rows->addWidget(m_synCheckBox, 0, 4, 1, 2);
    if (classic) {
        label_2 = textLabel(left, "label_2", QStringLiteral("建/平:"));
        m_pjLabel = textLabel(left, "m_pjLabel", QStringLiteral("建仓单"));
        label_2->setFont(rowFont());
        m_pjLabel->setFont(rowFont());
        rows->addWidget(label_2, 1, 0);
        rows->addWidget(m_pjLabel, 1, 1);
    } else {
        // Row 1 stays as a 6-pixel gap where the classic form has its kind row, so the rows below
        // keep the same numbers in both variants.
        rows->setRowMinimumHeight(1, 6);
    }

    // Builds one side of the order in two grid rows, starting at row "at". The pointers are passed
    // by reference so that the members themselves are set; the unit pointer is left untouched, and
    // so null, in the classic form.
    const auto side = [&](int at, const char* priceLabel, const char* numberLabel, const char* unitLabel,
                          const char* priceBox, const char* numberBox, const char* maxLabel, const char* button,
                          QLabel*& priceText, QDoubleSpinBox*& price, QLabel*& numberText, QSpinBox*& number,
                          QLabel*& unit, QLabel*& max, QPushButton*& push) {
        priceText = textLabel(left, priceLabel, QStringLiteral("价格:"));
        price = named<QDoubleSpinBox>(left, priceBox);
        price->setMinimumSize(80, 22);
        // Decimals come before the range because the spin box rounds its limits to the decimals in
        // force.
        price->setDecimals(5);
        // 0 can be entered here; OrderProcedure::place() is what refuses an order without a price
        // above 0.
        price->setRange(0, 1000000000);
        price->setSingleStep(0.01);
        numberText = textLabel(left, numberLabel, classic ? QStringLiteral("批量数:") : QStringLiteral("量数:"));
        number = named<QSpinBox>(left, numberBox);
        // The range must be set before the size hint is read below, since the hint is worked out
        // from the widest value: 99999 needs five digits.
        number->setRange(0, classic ? 99 : 99999);
        number->setValue(1);
        // Room for the largest quantity, five digits here.
        if (!classic)
            number->setMinimumSize(qMax(60, number->sizeHint().width()), 22);
        max = named<QLabel>(left, maxLabel);
        max->setStyleSheet(QStringLiteral("color: rgb(85, 85, 255);"));
        push = named<QPushButton>(left, button);
        push->setFixedSize(104, 26);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a price or
        // quantity box could then press one and start an order.
        push->setAutoDefault(false);
        push->setDefault(false);
        rows->addWidget(priceText, at, 0);
        rows->addWidget(price, at, 1);
        rows->addWidget(numberText, at, 2);
        rows->addWidget(number, at, 3);
        if (!classic) {
            unit = textLabel(left, unitLabel, QStringLiteral("公斤"));
            rows->addWidget(unit, at, 4);
        }
        // The label spans columns 0 to 3 and the button columns 4 and 5, under the boxes. With
        // "at" 2 this is row 3, so the next side can start at row 4.
        rows->addWidget(max, at + 1, 0, 1, 4);
        rows->addWidget(push, at + 1, 4, 1, 2, Qt::AlignRight);
    };
    side(2, "label_3", "label_6", "label_18", "m_buyPriceDoubleSpinBox", "m_buyNumberSpinBox", "m_buyMAXLabel",
         "m_buyPushButton", label_3, m_buyPriceDoubleSpinBox, label_6, m_buyNumberSpinBox, label_18, m_buyMAXLabel,
         m_buyPushButton);
    side(4, "label_4", "label_7", "label_21", "m_sellPriceDoubleSpinBox", "m_sellNumberSpinBox", "m_sellMAXLabel",
         "m_sellPushButton", label_4, m_sellPriceDoubleSpinBox, label_7, m_sellNumberSpinBox, label_21,
         m_sellMAXLabel, m_sellPushButton);
    for (QLabel* l : {label, label_3, label_4, label_6, label_7})
        l->setFont(rowFont());
    // Row 6 is empty and takes the spare height, which keeps the order rows at the top and the
    // expand row just above the detail panel.
    rows->setRowStretch(6, 1);
    label_5 = textLabel(left, "label_5", QStringLiteral("商品属性"));
    QFont big = label_5->font();
    big.setPointSize(12);
    label_5->setFont(big);
    Btn_Expand = named<QPushButton>(left, "Btn_Expand");
    Btn_Expand->setFixedSize(20, 20);
    // Without focus, a click on the expand button leaves the cursor in the box the user was typing
    // in.
    Btn_Expand->setFocusPolicy(Qt::NoFocus);
    Btn_Expand->setAutoFillBackground(true);
    rows->addWidget(label_5, 7, 0, 1, 2);
    rows->addWidget(Btn_Expand, 7, 5, Qt::AlignRight);

    // The merchandise detail panel.
    widget_MerpInfo = named<QWidget>(left, "widget_MerpInfo");
    if (!classic)
        widget_MerpInfo->setMaximumWidth(360);
    // The whole detail sits in this one widget, so hiding or showing it covers all its rows at
    // once.
    QVBoxLayout* detail = new QVBoxLayout(widget_MerpInfo);
    detail->setSpacing(2);
    detail->setContentsMargins(0, 0, 0, 0);
    label_20 = textLabel(widget_MerpInfo, "label_20", QStringLiteral("商品品种："));
    m_merpComboBox = named<QComboBox>(widget_MerpInfo, "m_merpComboBox");
    m_merpComboBox->setMinimumSize(141, 26);
    Btn_LookMerpPhoto = named<QPushButton>(widget_MerpInfo, "Btn_LookMerpPhoto");
    Btn_LookMerpPhoto->setFixedSize(104, 26);
    Btn_LookMerpPhoto->setFocusPolicy(Qt::NoFocus);
    detail->addLayout(row({label_20, m_merpComboBox, Btn_LookMerpPhoto}));
    // The N in this and the other notes is plain text; no figure is put in its place here.
    label_8 = note(widget_MerpInfo, "label_8", QStringLiteral("（加工费N/克）"));
    detail->addWidget(label_8);
    if (!classic) {
        label_16 = textLabel(widget_MerpInfo, "label_16", QStringLiteral("加工商："));
        label_16->setMaximumWidth(90);
        m_Processorsname = detailBox(widget_MerpInfo, "m_Processorsname");
        detail->addLayout(row({label_16, m_Processorsname}));
        detail->addSpacing(4);
    }
    label_19 = textLabel(widget_MerpInfo, "label_19", QStringLiteral("交货时间："));
    m_numberDayComboBox = detailBox(widget_MerpInfo, "m_numberDayComboBox");
    detail->addLayout(row({label_19, m_numberDayComboBox}));
    label_12 = note(widget_MerpInfo, "label_12", QStringLiteral("（到达交货时间 系统自动操作交货流程）"));
    detail->addWidget(label_12);
    label_17 = textLabel(widget_MerpInfo, "label_17", QStringLiteral("交货地点："));
    m_addressComboBox = detailBox(widget_MerpInfo, "m_addressComboBox");
    detail->addLayout(row({label_17, m_addressComboBox}));
    label_9 = note(widget_MerpInfo, "label_9", QStringLiteral("（运费N元/笔）"));
    detail->addWidget(label_9);
    label_15 = textLabel(widget_MerpInfo, "label_15", QStringLiteral("商品成色："));
    m_qualityComboBox = detailBox(widget_MerpInfo, "m_qualityComboBox");
    detail->addLayout(row({label_15, m_qualityComboBox}));
    label_10 = note(widget_MerpInfo, "label_10",
                    classic ? QStringLiteral("（升贴水N元/克）") : QStringLiteral("（交易补贴N元/克）"));
    detail->addWidget(label_10);
    label_13 = textLabel(widget_MerpInfo, "label_13", QStringLiteral("商品包装："));
    m_wrapperComboBox = detailBox(widget_MerpInfo, "m_wrapperComboBox");
    detail->addLayout(row({label_13, m_wrapperComboBox}));
    label_11 = note(widget_MerpInfo, "label_11", QStringLiteral("（包装总量N元/克）"));
    detail->addWidget(label_11);
    if (!classic) {
        label_14 = textLabel(widget_MerpInfo, "label_14", QStringLiteral("       描述:"));
        mDiscribtion = textLabel(widget_MerpInfo, "mDiscribtion", QStringLiteral("无"));
        detail->addLayout(row({label_14, mDiscribtion}));
    }
    checkBox_DefaultFlag = named<QCheckBox>(widget_MerpInfo, "checkBox_DefaultFlag");
    checkBox_DefaultFlag->setText(QStringLiteral("设置为默认"));
    // Right to left puts the indicator to the right of its text.
    checkBox_DefaultFlag->setLayoutDirection(Qt::RightToLeft);
    if (!classic)
        checkBox_DefaultFlag->setMaximumWidth(100);
    detail->addWidget(checkBox_DefaultFlag);
    for (QLabel* l : {label_20, label_19, label_17, label_15, label_13})
        l->setFont(rowFont());
    // label_16 and label_14 exist only outside the classic form, so they are checked for null and
    // kept out of the list above.
    if (label_16)
        label_16->setFont(rowFont());
    if (label_14)
        label_14->setFont(rowFont());

    QVBoxLayout* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(rows);
    leftLayout->addWidget(widget_MerpInfo);

    // Right column: the listing tables.
    widget_MerpTableInfo = named<QWidget>(dialog, "widget_MerpTableInfo");
    widget_MerpTableInfo->setMinimumWidth(400);
    QVBoxLayout* tableLayout = new QVBoxLayout(widget_MerpTableInfo);
    tableLayout->setContentsMargins(0, 0, 6, 0);
    // Left empty on purpose of its role as a slot: whatever is added to it appears in the right
    // column.
    horizontalLayout_26 = new QHBoxLayout;
    horizontalLayout_26->setObjectName(QStringLiteral("horizontalLayout_26"));
    tableLayout->addLayout(horizontalLayout_26);

    QVBoxLayout* head = new QVBoxLayout;
    head->addWidget(title);
    QHBoxLayout* columns = new QHBoxLayout;
    columns->setSpacing(10);
    columns->setContentsMargins(4, 0, 0, 0);
    columns->addWidget(left);
    // Only this column has a stretch factor, so extra window width goes to the tables and not to
    // the order rows.
    columns->addWidget(widget_MerpTableInfo, 1);
    head->addLayout(columns);
    outer->addLayout(head, 0, 0);
}
