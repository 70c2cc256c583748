/*
 * Makes a scroll bar and relays its value changes to the script.
 */
#include "KelvoAnalystLua_WidgetObjectScrollBar.h"

#include <QScrollBar>

QWidget* KelvoAnalystLua_WidgetObjectScrollBar::createWidget(QWidget* parent)
{
    auto* scrollBar = new QScrollBar(parent);
    // valueChanged also fires when code sets a different value, not just when the user drags.
    connect(scrollBar, &QScrollBar::valueChanged, this, &KelvoAnalystLua_WidgetObjectScrollBar::slot_ValueChanged);
    return scrollBar;
}

void KelvoAnalystLua_WidgetObjectScrollBar::slot_ValueChanged(int value)
{
    if (!pushMethod(QStringLiteral("onValueChanged")))
        return;
    lua_pushinteger(interpreter(), value);
    callMethod(1, 0);
}
