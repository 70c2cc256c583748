/*
 * Builds the palette and connects its push buttons to one slot, which tells them apart by sender()
 * and hands the script the clicked button's name.
 */
#include "KelvoAnalystLua_WidgetObjectAnalysisAlgorithm.h"

#include "KelvoAnalystLua_AnalysisAlgorithm.h"
#include "LuaStack.h"

#include <QPushButton>

QWidget* KelvoAnalystLua_WidgetObjectAnalysisAlgorithm::createWidget(QWidget* parent)
{
    auto* palette = new KelvoAnalystLua_AnalysisAlgorithm(parent);
    const QList<QPushButton*> buttons = palette->findChildren<QPushButton*>();
    // The buttons are gathered once, so one added to the palette later stays unconnected.
    for (QPushButton* button : buttons)
        connect(button, &QPushButton::clicked, this, &KelvoAnalystLua_WidgetObjectAnalysisAlgorithm::slot_btnClicked);
    return palette;
}

void KelvoAnalystLua_WidgetObjectAnalysisAlgorithm::slot_btnClicked()
{
    const QObject* button = sender();
    if (!button || !pushMethod(QStringLiteral("onBtnClick")))
        return;
    LuaStack::pushGbk(interpreter(), button->objectName());
    callMethod(1, 0);
}
