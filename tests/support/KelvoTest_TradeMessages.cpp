/*
 * Turns each RespMessage the root emits into a recorded Message. A question is answered by writing
 * through the bool pointer that comes in the signal's list. Recording comes first, then the
 * answer, then the hook, so the hook already finds both done.
 */
#include "KelvoTest_TradeMessages.h"

#include "ITradeInf.h"

#include <QObject>
#include <QVariant>
#include <QWidget>

KelvoTest_TradeMessages::KelvoTest_TradeMessages(ITradeInf* root, bool defaultAnswer)
    : m_defaultAnswer(defaultAnswer)
{
    // Direct: the answer is written before the root's signal returns.
    m_connection = QObject::connect(
        root, &ITradeInf::signal_CmdResponse, root,
        [this](int cmd, QVariant paras) {
            if (cmd != RespMessage)
                return;
            // The items are text, answer pointer and window. value() gives an invalid variant past
            // the end, so a list of one item is a plain text without a window.
            const QVariantList list = paras.toList();
            Message message;
            message.text = list.value(0).toString();
            message.question = list.value(1).isValid();
            message.over = qobject_cast<QWidget*>(list.value(2).value<QObject*>());
            m_messages.append(message);
            if (message.question) {
                bool* answer = static_cast<bool*>(list.at(1).value<void*>());
                // With {false} queued and a default of true, the first question gets false and the
                // second true.
                const bool given = m_queued.isEmpty() ? m_defaultAnswer : m_queued.takeFirst();
                if (answer)
                    *answer = given;
            }
            if (m_onShow)
                m_onShow(message);
        },
        Qt::DirectConnection);
}

KelvoTest_TradeMessages::~KelvoTest_TradeMessages()
{
    // The connection's context is the root, not this object, so without this a later signal would
    // run the lambda on a destroyed object.
    QObject::disconnect(m_connection);
}

QStringList KelvoTest_TradeMessages::texts() const
{
    QStringList shown;
    for (const Message& message : m_messages) {
        if (!message.question)
            shown.append(message.text);
    }
    return shown;
}

QStringList KelvoTest_TradeMessages::questions() const
{
    QStringList asked;
    for (const Message& message : m_messages) {
        if (message.question)
            asked.append(message.text);
    }
    return asked;
}
