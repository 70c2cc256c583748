#pragma once

#include "TradeNotSentText.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class TradeAnswerWait;

// What the two demo-account forms share: a top-level window with the
// program's frame that deletes itself when closed, one GET at a time on a
// network access manager of its own, and a bounded wait for the reply:
// when it runs out the user is told once, and a reply that comes later is
// still taken. The subclass connects manager()'s finished() and
// answerWait()'s expired() to its own slots. GUI thread only.
class KelvoTrade_WebForm : public QWidget
{
    Q_OBJECT

public:
    // How long a reply is waited for; 30 s unless a test shortens it.
    void setReplyIntervalMs(int ms);
    bool isWaiting() const;

protected:
    // action: what the form's request is, for the text of a wait run out.
    explicit KelvoTrade_WebForm(TradeAction action);
    // Calls after the form is set up: the frame, deletion on close.
    void frame();

    QNetworkAccessManager* manager() const { return m_manager; }
    TradeAnswerWait* answerWait() const { return m_wait; }
    // GETs url (its query values already percent-encoded) without a
    // transfer time-out, and starts waiting; false, nothing sent, for a url
    // that is not http or https (a service left unconfigured).
    bool get(const QString& url);
    // Ends the wait and takes the reply's body: empty after a network
    // error or a status outside 200-299. The reply is deleted later.
    // sent is set false when the request never reached the server (no
    // such host, connection refused, no network, no proxy, no secure
    // channel).
    QByteArray finish(QNetworkReply* reply, bool* sent);
    // Shows text through the session's message box.
    static void tell(const QString& text);

private:
    QNetworkAccessManager* m_manager;
    TradeAnswerWait* m_wait;
};
