#pragma once

#include "KelvoAnalystLua_WidgetObject.h"

// A chart area ("gw.meta") that takes focus by click, tab and wheel; while
// it watches quotes ("__watchquotes"), "onQuotes" runs after each pass of
// the event loop that applied any.
class KelvoAnalystLua_WidgetObjetGraphWidget : public KelvoAnalystLua_WidgetObject
{
    Q_OBJECT

public:
    using KelvoAnalystLua_WidgetObject::KelvoAnalystLua_WidgetObject;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    void deliverQuotes();
};
