#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// A push button ("btn.meta") that takes no focus; a click calls "onClick"(self).
class KelvoAnalystLua_WidgetObjectBtn : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

public slots:
    void slot_btnClicked();

protected:
    QWidget* createWidget(QWidget* parent) override;
};
