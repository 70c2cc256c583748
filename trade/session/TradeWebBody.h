#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// The body of one web reply, taken off the reply as it comes, so that Qt
// reads only a little ahead of it, up to a limit: a body announced or come
// past it, or a transfer not finished by a deadline, aborts the reply and
// leaves no body. A child of its reply; GUI thread.
class TradeWebBody : public QObject
{
    Q_OBJECT

public:
    TradeWebBody(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);

    // The body watched for reply; null when none is.
    static TradeWebBody* of(const QNetworkReply* reply);

    // What came so far, whole once the reply finished; empty after a cut.
    QByteArray bytes();
    bool tooLarge() const { return m_tooLarge; }

private:
    void take();
    void cut(bool tooLarge);

    QNetworkReply* const m_reply;
    const qint64 m_maxBytes;
    QByteArray m_bytes;
    bool m_tooLarge = false;
};
