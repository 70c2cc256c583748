/*
 * Plays the plug-in end of the trading interface: it keeps the commands it receives and emits the
 * interface's signals on request. Widgets are made on first request and handed out again until
 * someone deletes them, which the guarded pointers notice.
 */
#include "KelvoTest_FakeTradePlugin.h"

#include <QLabel>

KelvoTest_FakeTradePlugin::KelvoTest_FakeTradePlugin(QObject* parent)
    : ITradeInf(parent)
{
}

KelvoTest_FakeTradePlugin::~KelvoTest_FakeTradePlugin()
{
    for (const QPointer<QWidget>& widget : m_widgets) {
        // A widget with a parent is deleted by that parent, and one already deleted reads as null.
        if (widget && !widget->parent())
            delete widget;
    }
}

void KelvoTest_FakeTradePlugin::sendCommand(int cmd, QVariant paras)
{
    // The pair is wrapped in a QVariant so it is appended as one entry; a bare list would be
    // spliced in as two.
    m_commands.append(QVariant(QVariantList{cmd, paras}));
    emit commandReceived(cmd, paras);
}

QWidget* KelvoTest_FakeTradePlugin::widgetFor(QWidget*, int which)
{
    // Every kind but 1 maps to slot 0, which keeps the index inside the array of two: 0, 2 and -1
    // all give the trade widget.
    const int kind = which == 1 ? 1 : 0;
    if (!m_widgets[kind]) {
        auto* label = new QLabel(kind == 1 ? QStringLiteral("class window") : QStringLiteral("trade widget"));
        label->setObjectName(kind == 1 ? QStringLiteral("KelvoTest_FakeClassWindow")
                                       : QStringLiteral("KelvoTest_FakeTradeWidget"));
        m_widgets[kind] = label;
    }
    return m_widgets[kind];
}

void KelvoTest_FakeTradePlugin::emitLoginResponse(int code, const QVariant& paras)
{
    emit signal_LoginResponse(code, paras);
}

void KelvoTest_FakeTradePlugin::emitCmdResponse(int code, const QVariant& paras)
{
    emit signal_CmdResponse(code, paras);
}

bool KelvoTest_FakeTradePlugin::ask(const QString& text)
{
    bool answer = true;
    // The pointer refers to a local, so a receiver may write through it only while the emit runs,
    // which rules out queued connections.
    emit signal_CmdResponse(RespMessage, QVariantList{text, QVariant::fromValue(static_cast<void*>(&answer))});
    return answer;
}

void KelvoTest_FakeTradePlugin::emitNetState(int state)
{
    emit signal_NetStateChanged(state);
}

void KelvoTest_FakeTradePlugin::emitReconnect()
{
    emit signal_Reconnect();
}
