#include "KelvoAnalystLua_WidgetObjetPi.h"

#include "QProgressIndicator.h"

QWidget* KelvoAnalystLua_WidgetObjetPi::createWidget(QWidget* parent)
{
    return new QProgressIndicator(parent);
}
