/*
 * Declares a script widget object that adds to its base just the widget it creates.
 */
#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// A label ("lab.meta").
class KelvoAnalystLua_WidgetObjetLable : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

protected:
    QWidget* createWidget(QWidget* parent) override;
};
