/*
 * Makes a bare QLabel for the script; no signal is connected.
 */
#include "KelvoAnalystLua_WidgetObjetLable.h"

#include <QLabel>

QWidget* KelvoAnalystLua_WidgetObjetLable::createWidget(QWidget* parent)
{
    return new QLabel(parent);
}
