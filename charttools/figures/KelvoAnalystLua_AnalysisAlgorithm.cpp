/*
 * Builds the tool palette in code and copies its settings into figure records. The constructor
 * lays out the tool buttons from a table, then the fields, and last hands the four combo boxes to
 * the style-box helper, which fills them. From then on applyStyle() reads the two text fields
 * itself and leaves pen and fill to that helper. The widgets are children of the palette, so Qt
 * deletes them with it.
 */
#include "KelvoAnalystLua_AnalysisAlgorithm.h"

#include "tAnalysisAlgorithmAttributes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The name becomes the button's object name, so it must stay plain Latin-1; the tool tip is UTF-8.
struct ToolButton
{
    const char* name;
    const char* toolTip;
};

// In grid order, four to a row; a button's place in the list is its tool's
// figure type, and its icon ":/res/aa/NN.png" is numbered from 01.
const ToolButton kToolButtons[] = {
    {"SEGMENT", "线段"},
    {"LINE", "直线"},
    {"FIBONACCIARCS", "黄金分割弧"},
    {"FIBONACCILINES", "黄金分割线"},
    {"GANNLINE", "甘氏（江恩）线"},
    {"SPEEDRESISTANCELINES", "阻速线"},
    {"HILEXS", "黄金螺线"},
    {"FIBONACCICYCLELINES", "黄金周期线"},
    {"CYCLELINES", "等距周期"},
    {"RECTANGLE", "商品箱"},
    {"ELLIPSE", "椭圆分析"},
    {"EQUIDISTANTCHANNELLINES", "等距平行线"},
};

// Changing this only reflows the grid; figure types and icon numbers follow the list position.
const int kColumns = 4;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setIndent(5);
    return label;
}

QComboBox* comboBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// The combo boxes must have their sizes before the style-box helper is made at the end, since it
// takes its icon sizes from them.
KelvoAnalystLua_AnalysisAlgorithm::KelvoAnalystLua_AnalysisAlgorithm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("KelvoAnalystLua_AnalysisAlgorithm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(134, 265);
    setStyleSheet(QStringLiteral("QLabel { color: white; }\n"
                                 "QPushButton { color: white; border: 1px solid white; }\n"
                                 "QPushButton:hover { background: darkgray; }\n"
                                 "QPushButton:pressed { background: gray; }"));

    auto* layout = new QVBoxLayout(this);
    // The bottom margin keeps the value the widget style gave the layout.
    layout->setContentsMargins(3, 1, 1, layout->contentsMargins().bottom());
    layout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int index = 0;
    for (const ToolButton& tool : kToolButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(tool.name));
        button->setToolTip(QString::fromUtf8(tool.toolTip));
        // Two decimal digits, padded with a zero: index 0 loads 01.png and index 11 loads 12.png.
        button->setIcon(QIcon(QStringLiteral(":/res/aa/%1.png").arg(index + 1, 2, 10, QLatin1Char('0'))));
        button->setFlat(true);
        button->setMaximumSize(23, 23);
        // Row by row from the left: index 5 gives row 1, column 1, the second button of the second
        // row.
        grid->addWidget(button, index / kColumns, index % kColumns);
        ++index;
    }
    layout->addLayout(grid);

    auto* form = new QFormLayout;
    // A field too wide to stand beside its label goes under it: the strip
    // beside the charts is narrow, and side by side both would be cut.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEdit"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("lineEdit_2"));
    QComboBox* colour = comboBox("comboBox", this);
    QComboBox* style = comboBox("comboBox_2", this);
    QComboBox* width = comboBox("comboBox_3", this);
    QComboBox* fillColour = comboBox("comboBox_5", this);
    form->addRow(fieldLabel(QStringLiteral("名称："), this), m_name);
    form->addRow(fieldLabel(QStringLiteral("说明："), this), m_description);
    form->addRow(fieldLabel(QStringLiteral("颜色："), this), colour);
    form->addRow(fieldLabel(QStringLiteral("形状："), this), style);
    form->addRow(fieldLabel(QStringLiteral("粗细："), this), width);
    form->addRow(fieldLabel(QStringLiteral("填充色："), this), fillColour);
    layout->addLayout(form);

    auto* check = new QCheckBox(QStringLiteral("选择"), this);
    check->setObjectName(QStringLiteral("checkBox"));
    layout->addWidget(check);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // No layout pass has run yet, so these explicit sizes are the ones the helper reads: style and
    // width lines are drawn on 75 by 22 icons.
    colour->resize(128, 22);
    style->resize(75, 22);
    width->resize(75, 22);
    // Stays in the layout but takes no room while hidden.
    check->hide();
    m_styleBoxes.reset(new AnalysisAlgorithmStyleBoxes(colour, style, width, fillColour, "KelvoAnalystLua_AnalysisAlgorithm"));
}

// Name and description are overwritten even when their fields are empty, while a combo box without
// a current entry leaves the record's value alone.
void KelvoAnalystLua_AnalysisAlgorithm::applyStyle(tAnalysisAlgorithmAttributes* record) const
{
    record->name = m_name->text();
    record->description = m_description->text();
    m_styleBoxes->write(record);
}
