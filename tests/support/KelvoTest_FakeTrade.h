#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QObject;

// The test's side of a loaded KelvoTest_FakeTradePlugin: its invokable
// methods as plain calls. A root that is no fake answers nothing.
//
//   KelvoTest_FakeTrade fake(window.tradeHelper()->root());
//   window.execFunc(FUNC_TRADE, QVariant());
//   QCOMPARE(fake.commands().at(0).cmd, int(CmdOpenTrade));
class KelvoTest_FakeTrade
{
public:
    struct Command
    {
        int cmd;
        QVariant paras;
    };

    explicit KelvoTest_FakeTrade(QObject* root);

    // True when the root is the fake plug-in's.
    bool isFake() const;
    QObject* root() const { return m_root; }

    QList<Command> commands() const;
    QList<Command> commands(int cmd) const;
    void clearCommands();
    void emitLoginResponse(int code, const QVariant& paras);
    void emitCmdResponse(int code, const QVariant& paras);
    // The answer written before the emit returned; true when none was.
    bool ask(const QString& text);
    void emitNetState(int state);
    void emitReconnect();
    // What the plug-in's isTestUser answers from now on.
    void setTestUser(bool testUser);

private:
    QObject* m_root;
};
