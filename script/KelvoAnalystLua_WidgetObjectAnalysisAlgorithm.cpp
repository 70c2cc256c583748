#include "KelvoAnalystLua_WidgetObjectAnalysisAlgorithm.h"

#include "GbkCodec.h"
#include "KelvoAnalystLua_AnalysisAlgorithm.h"

#include <QPushButton>

QWidget* KelvoAnalystLua_WidgetObjectAnalysisAlgorithm::createWidget(QWidget* parent)
{
    auto* palette = new KelvoAnalystLua_AnalysisAlgorithm(parent);
    const QList<QPushButton*> buttons = palette->findChildren<QPushButton*>();
    for (QPushButton* button : buttons)
        connect(button, &QPushButton::clicked, this, &KelvoAnalystLua_WidgetObjectAnalysisAlgorithm::slot_btnClicked);
    return palette;
}

void KelvoAnalystLua_WidgetObjectAnalysisAlgorithm::slot_btnClicked()
{
    const QObject* button = sender();
    if (!button || !pushMethod(QStringLiteral("onBtnClick")))
        return;
    const QByteArray name = GbkCodec::fromUnicode(button->objectName());
    lua_pushlstring(interpreter(), name.constData(), size_t(name.size()));
    callMethod(1, 0);
}
