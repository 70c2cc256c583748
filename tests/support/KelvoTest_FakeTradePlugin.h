#pragma once

#include "ITradeInf.h"

#include <QPointer>
#include <QVariantList>

class QWidget;

// A trading plug-in for tests, built as a plug-in module of its own: it
// records every command, emits the login and command answers, the link
// state and the reconnection when asked, is a test user when told so and hands out
// one small widget per kind (1: the class window, else the trade widget).
// Tests load it from a folder of their own and reach it through its
// invokable methods (KelvoTest_FakeTrade).
class KelvoTest_FakeTradePlugin : public ITradeInf
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ITradeInf_iid)
    Q_INTERFACES(ITradeInf)

public:
    explicit KelvoTest_FakeTradePlugin(QObject* parent = nullptr);
    // Deletes the widgets no host has taken.
    ~KelvoTest_FakeTradePlugin() override;

    void sendCommand(int cmd, QVariant paras) override;
    QWidget* widgetFor(QWidget* host, int which) override;
    bool isTestUser() override { return m_testUser; }
    Q_INVOKABLE void setTestUser(bool testUser) { m_testUser = testUser; }

    // [cmd, paras] per command, oldest first.
    Q_INVOKABLE QVariantList commands() const { return m_commands; }
    Q_INVOKABLE void clearCommands() { m_commands.clear(); }
    Q_INVOKABLE void emitLoginResponse(int code, const QVariant& paras);
    Q_INVOKABLE void emitCmdResponse(int code, const QVariant& paras);
    // Asks through RespMessage [text, pointer to a bool preset true]; the
    // bool as it stands when the emit returns.
    Q_INVOKABLE bool ask(const QString& text);
    Q_INVOKABLE void emitNetState(int state);
    Q_INVOKABLE void emitReconnect();

signals:
    // Emitted inside sendCommand, after the command is recorded, so a test
    // can act while the host waits in the call.
    void commandReceived(int cmd, QVariant paras);

private:
    QVariantList m_commands;
    bool m_testUser = false;
    QPointer<QWidget> m_widgets[2];
};
