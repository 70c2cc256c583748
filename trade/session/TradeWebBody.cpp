/*
 * Collects the body of a web reply under a size limit and a deadline. The object is a child of the
 * reply, so it ends with it, and of() finds it there again. Bytes move into m_bytes on each
 * readyRead and once more in bytes(). The headers, the size check and the timer can each stop the
 * transfer through cut(), which drops what was collected.
 */
#include "TradeWebBody.h"

#include "KelvoLogging.h"
#include "Tovi_ContentEncoding.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// How far Qt reads ahead of what was taken off the reply.
const qint64 kReadAheadBytes = 64 * 1024;

} // namespace

TradeWebBody::TradeWebBody(QNetworkReply* reply, qint64 maxBytes, int deadlineMs)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    // Once this buffer is full Qt stops reading from the network, so take() has to keep emptying
    // it or the transfer stalls.
    reply->setReadBufferSize(kReadAheadBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!toviBodySentAsIs(m_reply->rawHeader("Content-Encoding"))) {
            cut(Coded);
            return;
        }
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // A reply may come without a length; then the check in take() alone holds the limit.
        if (!announced.isValid())
            return;
        if (announced.toLongLong() > m_maxBytes)
            cut(TooLarge);
        else
            m_bytes.reserve(int(announced.toLongLong()));
    });
    connect(reply, &QNetworkReply::readyRead, this, &TradeWebBody::take);
    // With this as context, the timer's call is dropped when the reply is deleted first.
    QTimer::singleShot(deadlineMs, this, [this] {
        if (!m_reply->isFinished())
            cut(Late);
    });
}

TradeWebBody* TradeWebBody::of(const QNetworkReply* reply)
{
    return reply->findChild<TradeWebBody*>(QString(), Qt::FindDirectChildrenOnly);
}

QByteArray TradeWebBody::bytes()
{
    // Fetches what arrived since the last readyRead, so the caller gets the end of the body too.
    take();
    return m_bytes;
}

void TradeWebBody::take()
{
    if (m_refused)
        return;
    const qint64 available = m_reply->bytesAvailable();
    if (available <= 0)
        return;
    // Checked before reading: with a limit of 100, 90 bytes held and 20 waiting make 110, and the
    // whole body is dropped, not shortened.
    const qint64 needed = m_bytes.size() + available;
    if (needed > m_maxBytes) {
        cut(TooLarge);
        return;
    }
    // Grows as a list does, but never past the limit.
    if (needed > m_bytes.capacity())
        m_bytes.reserve(int(qMin(qMax(needed, 2 * qint64(m_bytes.capacity())), m_maxBytes)));
    m_bytes += m_reply->read(available);
}

void TradeWebBody::cut(Cut why)
{
    m_bytes = QByteArray();
    // A body too large or coded also bars take() from collecting again; a late one does not.
    m_refused = why != Late;
    // Past its limit once it finished: nothing left to abort.
    if (m_reply->isFinished())
        return;
    // The query may hold a name and a password digest.
    const QString where = m_reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    switch (why) {
    case TooLarge:
        qCWarning(lcTrade).noquote() << "web reply of" << where << "over" << m_maxBytes << "bytes dropped";
        break;
    case Coded:
        qCWarning(lcTrade).noquote() << "web reply of" << where << "coded, not sent as it is, dropped";
        break;
    case Late:
        qCWarning(lcTrade).noquote() << "web reply of" << where << "not finished in time, dropped";
        break;
    }
    // abort() can emit finished() before it returns, and a slot there may call bytes(), so the
    // fields are set beforehand.
    m_reply->abort();
}
