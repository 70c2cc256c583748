#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class ITradeInf;
class QWidget;

// Stands for the host's message box of a trading plug-in's root object:
// records every text it asks the host to show (RespMessage) and answers its
// yes/no questions at once, with the queued answers first and then the
// default one. A hook, when set, runs while the text counts as shown, so a
// test can act meanwhile (a result that arrives under the question).
//
//   KelvoTest_TradeMessages messages(root);
//   messages.queueAnswers({false});
//   ... press buy ...
//   QCOMPARE(messages.questions(), QStringList{"是否确定买入?"});
class KelvoTest_TradeMessages
{
public:
    struct Message
    {
        QString text;
        bool question = false;
        // The window the box goes over, when the plug-in names one.
        QPointer<QWidget> over;
    };

    explicit KelvoTest_TradeMessages(ITradeInf* root, bool defaultAnswer = true);
    ~KelvoTest_TradeMessages();

    void setDefaultAnswer(bool answer) { m_defaultAnswer = answer; }
    void queueAnswers(const QList<bool>& answers) { m_queued += answers; }
    void setOnShow(const std::function<void(const Message&)>& hook) { m_onShow = hook; }

    QList<Message> all() const { return m_messages; }
    // The texts shown without a question, and the questions, in order.
    QStringList texts() const;
    QStringList questions() const;
    void clear() { m_messages.clear(); }

private:
    bool m_defaultAnswer;
    QList<bool> m_queued;
    QList<Message> m_messages;
    std::function<void(const Message&)> m_onShow;
    QMetaObject::Connection m_connection;
};
