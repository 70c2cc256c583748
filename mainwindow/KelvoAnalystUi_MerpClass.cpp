/*
 * Frames one plug-in widget, fetched once at construction, and forwards commodity codes to the
 * plug-in as CmdShowMerpClass commands.
 */
#include "KelvoAnalystUi_MerpClass.h"

#include "ITradeInf.h"
#include "KelvoLogging.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// The plug-in's widget that shows the commodity classes.
const int kClassWindow = 1;

} // namespace

KelvoAnalystUi_MerpClass::KelvoAnalystUi_MerpClass(ITradeInf* trade, QWidget* parent)
    : QWidget(parent)
    , m_trade(trade)
{
    if (!trade)
        return;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* window = trade->widgetFor(this, kClassWindow))
        layout->addWidget(window);
}

void KelvoAnalystUi_MerpClass::setMerpCode(const QString& code)
{
    qCDebug(lcMainWindow) << "KelvoAnalystUi_MerpClass::setMerpCode" << code;
    // m_trade is a guarded pointer: once the plug-in object is destroyed it reads null and codes
    // are dropped.
    if (m_trade)
        m_trade->sendCommand(CmdShowMerpClass, QVariantList{code});
}

void KelvoAnalystUi_MerpClass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The layout has no margins, so a class window filling it lies over the blue.
    painter.fillRect(0, 0, width(), height(), Qt::blue);
}
