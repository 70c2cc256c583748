#pragma once

#include <QByteArray>
#include <QObject>

class QNetworkReply;

// The body of one web reply, taken off the reply as it comes, so that Qt
// reads only a little ahead of it, up to a limit: a body announced or come
// past it, a body coded (a Content-Encoding other than identity), or a
// transfer not finished by a deadline, aborts the reply and leaves no body.
// A child of its reply; GUI thread.
class TradeWebBody : public QObject
{
    Q_OBJECT

public:
    TradeWebBody(QNetworkReply* reply, qint64 maxBytes, int deadlineMs);

    // The body watched for reply; null when none is.
    static TradeWebBody* of(const QNetworkReply* reply);

    // What came so far, whole once the reply finished; empty after a cut.
    QByteArray bytes();
    // The body came past its limit or coded: no answer can be read of it.
    bool refused() const { return m_refused; }

private:
    void take();
    enum Cut { TooLarge, Coded, Late };
    void cut(Cut why);

    QNetworkReply* const m_reply;
    const qint64 m_maxBytes;
    QByteArray m_bytes;
    bool m_refused = false;
};
