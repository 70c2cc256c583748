/*
 * Collects a body in memory and cannot be read back as a device.
 */
#include "TradeWebSink.h"

TradeWebSink::TradeWebSink(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
}

qint64 TradeWebSink::readData(char*, qint64)
{
    return -1;
}

qint64 TradeWebSink::writeData(const char* data, qint64 size)
{
    const qint64 needed = m_bytes.size() + size;
    if (needed > m_maxBytes) {
        setErrorString(QStringLiteral("body past its limit"));
        return -1;
    }
    // Doubles the capacity up to the limit: at limit 100, 70 needed bytes over capacity 64 reserve
    // 100.
    if (needed > m_bytes.capacity())
        m_bytes.reserve(int(qMin(qMax(needed, 2 * qint64(m_bytes.capacity())), m_maxBytes)));
    m_bytes.append(data, int(size));
    return size;
}
