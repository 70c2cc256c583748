#include "KelvoAnalystLua_WidgetObjetPi.h"

#include "QProgressIndicator.h"

QWidget* KelvoAnalystLua_WidgetObjetPi::createWidget(QWidget* parent)
{
    // The script hears every tick as "onTimer", seen or not.
    auto* spinner = new QProgressIndicator(parent);
    spinner->setTicksWhileHidden(true);
    return spinner;
}
