/*
 * Drives the fake trading plug-in by method name through Qt's meta-object system, so it needs no
 * link to the plug-in's class. Calls that reach the plug-in first check the root's class, and
 * otherwise do nothing or return a default. Names and argument types must match the plug-in's
 * invokable methods, because they are looked up at run time and the compiler does not check them.
 */
#include "KelvoTest_FakeTrade.h"

#include <QMetaObject>
#include <QObject>

KelvoTest_FakeTrade::KelvoTest_FakeTrade(QObject* root)
    : m_root(root)
{
}

bool KelvoTest_FakeTrade::isFake() const
{
    // Compares the exact class name, so a null root or a subclass gives false.
    return m_root && QByteArray(m_root->metaObject()->className()) == "KelvoTest_FakeTradePlugin";
}

QList<KelvoTest_FakeTrade::Command> KelvoTest_FakeTrade::commands() const
{
    QVariantList recorded;
    if (isFake())
        QMetaObject::invokeMethod(m_root, "commands", Q_RETURN_ARG(QVariantList, recorded));
    QList<Command> result;
    for (const QVariant& entry : recorded) {
        const QVariantList pair = entry.toList();
        // value() gives an invalid variant past the end of the list, so a short entry yields cmd 0
        // instead of an assert.
        result.append({pair.value(0).toInt(), pair.value(1)});
    }
    return result;
}

QList<KelvoTest_FakeTrade::Command> KelvoTest_FakeTrade::commands(int cmd) const
{
    QList<Command> result;
    // Keeps the recorded order: with commands 3, 7, 7, asking for 7 gives the last two.
    for (const Command& command : commands()) {
        if (command.cmd == cmd)
            result.append(command);
    }
    return result;
}

void KelvoTest_FakeTrade::clearCommands()
{
    if (isFake())
        QMetaObject::invokeMethod(m_root, "clearCommands");
}

void KelvoTest_FakeTrade::emitLoginResponse(int code, const QVariant& paras)
{
    if (isFake())
        QMetaObject::invokeMethod(m_root, "emitLoginResponse", Q_ARG(int, code), Q_ARG(QVariant, paras));
}

void KelvoTest_FakeTrade::emitCmdResponse(int code, const QVariant& paras)
{
    if (isFake())
        QMetaObject::invokeMethod(m_root, "emitCmdResponse", Q_ARG(int, code), Q_ARG(QVariant, paras));
}

bool KelvoTest_FakeTrade::ask(const QString& text)
{
    // Remains true when the root is no fake, the same preset the plug-in's own ask starts from.
    bool answer = true;
    if (isFake())
        QMetaObject::invokeMethod(m_root, "ask", Q_RETURN_ARG(bool, answer), Q_ARG(QString, text));
    return answer;
}

void KelvoTest_FakeTrade::emitNetState(int state)
{
    if (isFake())
        QMetaObject::invokeMethod(m_root, "emitNetState", Q_ARG(int, state));
}

void KelvoTest_FakeTrade::emitReconnect()
{
    if (isFake())
        QMetaObject::invokeMethod(m_root, "emitReconnect");
}

void KelvoTest_FakeTrade::setTestUser(bool testUser)
{
    if (isFake())
        QMetaObject::invokeMethod(m_root, "setTestUser", Q_ARG(bool, testUser));
}
