#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// The drawing-tool palette ("aa.meta"); a click on any of its push buttons
// calls "onBtnClick"(self, the button's object name).
class KelvoAnalystLua_WidgetObjectAnalysisAlgorithm : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

public slots:
    void slot_btnClicked();

protected:
    QWidget* createWidget(QWidget* parent) override;
};
