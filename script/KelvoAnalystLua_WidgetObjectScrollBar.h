#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// A scroll bar ("scrb.meta"), vertical at first; a changed value calls
// "onValueChanged"(self, value).
class KelvoAnalystLua_WidgetObjectScrollBar : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

public slots:
    void slot_ValueChanged(int value);

protected:
    QWidget* createWidget(QWidget* parent) override;
};
