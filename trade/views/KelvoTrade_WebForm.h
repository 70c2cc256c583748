#pragma once

#include "TradeNotSentText.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class TradeWebAccess;
class QNetworkReply;
class QTimer;

// What the two demo-account forms share: a top-level window with the
// program's frame that deletes itself when closed, one GET at a time on a
// network access manager of its own, and a bounded wait for the reply:
// when it runs out the user is told once, and a reply that comes later is
// still taken. The subclass connects manager()'s finished() and
// replyOverdue() to its own slots. GUI thread only.
class KelvoTrade_WebForm : public QWidget
{
    Q_OBJECT

public:
    // How long a reply is waited for; 30 s unless a test shortens it. A
    // wait under way starts again with the new length.
    void setReplyIntervalMs(int ms);
    bool isWaiting() const;

signals:
    // The wait ran out; emitted once per request, before the user is told.
    void replyOverdue();

protected:
    // action: what the form's request is, for the text of a wait run out.
    explicit KelvoTrade_WebForm(TradeAction action);
    // Calls after the form is set up: the frame, deletion on close.
    void frame();

    TradeWebAccess* manager() const { return m_manager; }
    // GETs url (its query values already percent-encoded) without a
    // time-out for silence, its body bounded as a form's reply, and waits
    // for it in place of any request before; returns its reply, or null,
    // nothing sent, for a url that is not http or https (a service left
    // unconfigured).
    QNetworkReply* get(const QString& url);
    // What became of a request.
    struct Reply
    {
        enum Outcome {
            // Nothing was written: no such host, connection refused, no
            // network, no proxy, no secure channel.
            NotSent,
            // It went out and no status came back (the connection closed
            // or was cut before the answer): it may have been carried out.
            NoResult,
            // The server answered with a status outside 200-299, or with a
            // body refused (past the bound of a form's reply, or coded).
            ErrorStatus,
            // The server answered with a status of 200-299; body is whole.
            Answered,
        };
        Outcome outcome = NotSent;
        // The HTTP status the server sent; 0 when none came.
        int status = 0;
        QByteArray body;
    };
    // Ends the wait when reply is the one awaited (a request before it
    // answers late) and tells what came of reply, its body when the server
    // answered it whole. The reply is deleted later.
    Reply finish(QNetworkReply* reply);
    // Shows text through the session's message box, over the form while
    // it is shown, else over the main window.
    void tell(const QString& text);

private:
    void overdue();

    const TradeAction m_action;
    TradeWebAccess* m_manager;
    QTimer* m_replyTimer;
    // The reply of the last request sent.
    QPointer<QNetworkReply> m_awaited;
};
