/*
 * A palette form: a grid of drawing tool buttons above fields for a figure's name, description,
 * line colour, style, width and fill colour. The constructor builds the widgets and then calls
 * fillComboBoxes, which fills the boxes from Qt's named colours and the AnalysisAlgorithmPens
 * tables. applyStyle goes the other way and turns the current box indexes back into pen and brush
 * settings on a figure's record. Both directions rely on the boxes, m_colors and the pen tables
 * sharing one order.
 */
#include "KelvoAnalystLua_AnalysisAlgorithm.h"

#include "AnalysisAlgorithmPens.h"
#include "tAnalysisAlgorithmAttributes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

struct ToolButton
{
    // Becomes the button's Qt object name, by which it can be looked up, so it must stay unique in
    // the list.
    const char* name;
    // UTF-8 text, decoded with fromUtf8 when the button is made.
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

// Splits a running index into a grid cell: index / 4 is the row, index % 4 the column.
const int kColumns = 4;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setIndent(5);
    return label;
}

// The object name lets code outside this class find the box by name; the parent owns the box.
QComboBox* comboBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// A line across an image of the box's size, drawn with `pen`.
QIcon penIcon(const QSize& size, const QPen& pen)
{
    // A new QImage holds undefined pixels, so it is filled before the line is drawn.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(pen);
    const int middle = size.height() / 2;
    painter.drawLine(0, middle, size.width(), middle);
    // The painter has to let go of the image before the image is converted to a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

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
    layout->setContentsMargins(3, 1, 1, layout->contentsMargins().bottom());
    layout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // Made without a parent; addLayout below hands it to the outer layout, which then owns it.
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int index = 0;
    for (const ToolButton& tool : kToolButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(tool.name));
        button->setToolTip(QString::fromUtf8(tool.toolTip));
        // The number is padded to two digits: index 5 gives "06.png" and lands in row 1, column 1.
        button->setIcon(QIcon(QStringLiteral(":/res/aa/%1.png").arg(index + 1, 2, 10, QLatin1Char('0'))));
        button->setFlat(true);
        button->setMaximumSize(23, 23);
        grid->addWidget(button, index / kColumns, index % kColumns);
        ++index;
    }
    layout->addLayout(grid);

    auto* form = new QFormLayout;
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEdit"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("lineEdit_2"));
    m_color = comboBox("comboBox", this);
    m_style = comboBox("comboBox_2", this);
    m_width = comboBox("comboBox_3", this);
    m_fillColor = comboBox("comboBox_5", this);
    form->addRow(fieldLabel(QStringLiteral("名称："), this), m_name);
    form->addRow(fieldLabel(QStringLiteral("说明："), this), m_description);
    form->addRow(fieldLabel(QStringLiteral("颜色："), this), m_color);
    form->addRow(fieldLabel(QStringLiteral("形状："), this), m_style);
    form->addRow(fieldLabel(QStringLiteral("粗细："), this), m_width);
    form->addRow(fieldLabel(QStringLiteral("填充色："), this), m_fillColor);
    layout->addLayout(form);

    auto* check = new QCheckBox(QStringLiteral("选择"), this);
    check->setObjectName(QStringLiteral("checkBox"));
    layout->addWidget(check);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // fillComboBoxes reads the style and width boxes' sizes to size their icons, so these sizes
    // must be set before it runs.
    m_color->resize(128, 22);
    m_style->resize(75, 22);
    m_width->resize(75, 22);
    check->hide();
    fillComboBoxes();
}

void KelvoAnalystLua_AnalysisAlgorithm::fillComboBoxes()
{
    // m_colors gets one entry for each row added to the two colour boxes, so a row's index in
    // either box is also the index of its colour. Skipping or sorting rows in one place only would
    // make applyStyle pick wrong colours.
    m_colors.clear();
    const QStringList names = QColor::colorNames();
    for (const QString& name : names) {
        const QColor colour(name);
        m_colors.append(colour);
        QImage swatch(12, 12, QImage::Format_RGB32);
        swatch.fill(colour);
        const QIcon icon(QPixmap::fromImage(swatch));
        // The colour's own name is the source text for translation, so a name without a
        // translation is shown as it is.
        const QString text = tr(name.toLatin1().constData());
        m_color->addItem(icon, text);
        m_fillColor->addItem(icon, text);
    }

    // 75 by 22 as the constructor set it; the icons are drawn at this size to fill the box, and
    // have no text beside them.
    const QSize styleSize = m_style->size();
    for (Qt::PenStyle style : AnalysisAlgorithmPens::styles())
        m_style->addItem(penIcon(styleSize, QPen(style)), QString());
    // Without this the box would shrink the icons to its default icon size.
    m_style->setIconSize(styleSize);
    m_style->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    const QSize widthSize = m_width->size();
    for (int width : AnalysisAlgorithmPens::widths()) {
        QPen pen;
        // Width 0 is Qt's cosmetic pen, one pixel wide, so its icon looks the same as that of
        // width 1.
        pen.setWidth(width);
        m_width->addItem(penIcon(widthSize, pen), QString());
    }
    m_width->setIconSize(widthSize);
    m_width->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

// Name and description are overwritten even when the fields are empty. Each pen or brush property
// changes only if its box has a valid row: an index of -1, meaning no selection, leaves the
// record's value alone.
void KelvoAnalystLua_AnalysisAlgorithm::applyStyle(tAnalysisAlgorithmAttributes* record) const
{
    record->name = m_name->text();
    record->description = m_description->text();
    const int colour = m_color->currentIndex();
    if (colour >= 0 && colour < m_colors.size())
        record->pen.setColor(m_colors.at(colour));
    const int style = m_style->currentIndex();
    if (style >= 0 && style < AnalysisAlgorithmPens::styles().size())
        record->pen.setStyle(AnalysisAlgorithmPens::styles().at(style));
    const int width = m_width->currentIndex();
    if (width >= 0 && width < AnalysisAlgorithmPens::widths().size())
        record->pen.setWidth(AnalysisAlgorithmPens::widths().at(width));
    // The fill box was filled together with the line colour box, so it indexes the same m_colors
    // list. Only the brush's colour is set; its pattern stays as the record has it.
    const int fill = m_fillColor->currentIndex();
    if (fill >= 0 && fill < m_colors.size())
        record->brush.setColor(m_colors.at(fill));
}
