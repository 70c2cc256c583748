#pragma once

#include "KelvoTest_HttpResponder.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

// A message channel's server side for an HTTP responder: list pages of
// "query.php?count=n" (the newest n, or with "&lt=id" the n below id),
// newest first, as GBK XML, and the bodies under "body/<id>.htm", each
// announced with its lower-case MD5 unless a message names its own
// digest. Thread-safe: the responder answers in its own thread.
class KelvoTest_MessageChannel
{
public:
    struct Message
    {
        int id = 0;
        QDateTime dt;
        QString title;
        QString shortmsg;
        QByteArray body;
        // The digest the list announces; empty: the body's lower-case MD5.
        QString md5;
    };

    // path: the channel's path on the server, e.g. "/message/"; base: the
    // server's address, e.g. "http://127.0.0.1:9480".
    KelvoTest_MessageChannel(const QString& base, const QString& path);

    // The channel's url as the configuration names it: base + path.
    QString url() const;
    QString bodyUrl(int id) const;

    // Adds or replaces the message of that id.
    void put(const Message& message);
    bool remove(int id);
    QList<Message> messages() const;
    // 0 when empty.
    int newestId() const;

    // Answers the channel's targets; false for any other.
    bool answer(const QString& target, KelvoTest_HttpResponder::Response* response) const;

    // A list reply of these messages, in their order, as GBK XML.
    QByteArray listReply(const QList<Message>& messages) const;
    static QString md5Of(const QByteArray& body);

private:
    const QString m_base;
    const QString m_path;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
};
