#include "KelvoAnalystLua_AnalysisAlgorithm.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

struct ToolButton
{
    const char* name;
    const char* toolTip;
};

// In grid order, four to a row; a button's place in the list is its tool's
// figure type.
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

const int kColumns = 4;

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

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int index = 0;
    for (const ToolButton& tool : kToolButtons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(tool.name));
        button->setToolTip(QString::fromUtf8(tool.toolTip));
        button->setFlat(true);
        button->setMaximumSize(23, 23);
        grid->addWidget(button, index / kColumns, index % kColumns);
        ++index;
    }
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}
