/*
 * Declares a script widget object that inherits its constructors and supplies a spinner as its
 * widget.
 */
#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// A busy spinner ("pi.meta").
class KelvoAnalystLua_WidgetObjetPi : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

protected:
    QWidget* createWidget(QWidget* parent) override;
};
