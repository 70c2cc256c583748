/*
 * Makes a push button and turns its clicks into calls of the script's "onClick", with no argument
 * beyond self and no result.
 */
#include "KelvoAnalystLua_WidgetObjectBtn.h"

#include <QPushButton>

QWidget* KelvoAnalystLua_WidgetObjectBtn::createWidget(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, &KelvoAnalystLua_WidgetObjectBtn::slot_btnClicked);
    return button;
}

void KelvoAnalystLua_WidgetObjectBtn::slot_btnClicked()
{
    if (pushMethod(QStringLiteral("onClick")))
        callMethod(0, 0);
}
