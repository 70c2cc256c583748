/*
 * Makes a chart widget and relays its signal_quotesArrived to the script's "onQuotes".
 */
#include "KelvoAnalystLua_WidgetObjetGraphWidget.h"

#include "KelvoAnalystLua_GraphWidget.h"

QWidget* KelvoAnalystLua_WidgetObjetGraphWidget::createWidget(QWidget* parent)
{
    auto* chart = new KelvoAnalystLua_GraphWidget(parent);
    chart->setFocusPolicy(Qt::WheelFocus);
    connect(chart, &KelvoAnalystLua_GraphWidget::signal_quotesArrived, this,
            &KelvoAnalystLua_WidgetObjetGraphWidget::deliverQuotes);
    return chart;
}

void KelvoAnalystLua_WidgetObjetGraphWidget::deliverQuotes()
{
    // isAlive is asked first, so no method is looked up for an object that is not alive.
    if (isAlive() && pushMethod(QStringLiteral("onQuotes")))
        callMethod(0, 0);
}
