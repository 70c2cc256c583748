#include "KelvoAnalystLua_WidgetObjetGraphWidget.h"

#include "KelvoAnalystLua_GraphWidget.h"

QWidget* KelvoAnalystLua_WidgetObjetGraphWidget::createWidget(QWidget* parent)
{
    auto* chart = new KelvoAnalystLua_GraphWidget(parent);
    chart->setFocusPolicy(Qt::WheelFocus);
    return chart;
}
