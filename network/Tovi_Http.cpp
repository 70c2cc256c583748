/*
 * Collects one blocking GET in memory, bounded by stop flag, deadline and size.
 */
#include "Tovi_Http.h"

#include "Tovi_HttpTransfer.h"

#include <QBuffer>

Tovi_Http::Tovi_Http(bool* stopFlag)
    : m_stopFlag(stopFlag)
{
}

QByteArray Tovi_Http::getHttpResult(const QString& url)
{
    QByteArray body;
    QBuffer sink(&body);
    sink.open(QIODevice::WriteOnly);
    Tovi_HttpTransfer transfer(url, 0, &sink);
    transfer.setAbortFlag(m_stopFlag);
    transfer.setDeadline(m_timeout);
    transfer.setMaxBody(m_maxBody);
    // Bytes received before a failure are dropped, so a caller never sees part of a body.
    if (!transfer.runBlocking())
        return QByteArray();
    sink.close();
    return body;
}
