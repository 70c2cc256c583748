#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// A chart area ("gw.meta") that takes focus by click, tab and wheel.
class KelvoAnalystLua_WidgetObjetGraphWidget : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

protected:
    QWidget* createWidget(QWidget* parent) override;
};
