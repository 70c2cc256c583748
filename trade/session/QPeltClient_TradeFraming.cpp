/*
 * Cuts a receive buffer into messages at each separator and decodes them from GBK. take removes
 * the bytes it has consumed and remembers in m_searched how far the remaining tail was scanned, so
 * between calls the caller may only append to the buffer, or must call reset.
 */
#include "QPeltClient_TradeFraming.h"

#include "GbkCodec.h"

#include <cstring>

const QByteArray& QPeltClient_TradeFraming::separator()
{
    static const QByteArray bytes("\r\n\r\n");
    return bytes;
}

QPeltClient_TradeFraming::QPeltClient_TradeFraming(int maxLength)
    : m_maxLength(maxLength)
{
}

void QPeltClient_TradeFraming::reset()
{
    m_searched = 0;
    m_outOfStep = false;
}

QList<QString> QPeltClient_TradeFraming::take(QByteArray& buffer)
{
    QList<QString> messages;
    if (m_outOfStep)
        return messages;
    const int separatorSize = separator().size();
    const char* data = buffer.constData();
    int from = 0;
    int searchFrom = qMin(m_searched, buffer.size());
    for (;;) {
        const int end = buffer.indexOf(separator(), searchFrom);
        if (end < 0) {
            // The tail may already hold the first bytes of the separator.
            const int waiting = buffer.size() - from;
            // With a maximum of 100, 103 waiting bytes can still be a full message and 3 separator
            // bytes; 104 can't.
            m_outOfStep = waiting > m_maxLength + separatorSize - 1;
            // A tail of 10 bytes resumes at 7, so a separator split between reads is still found.
            m_searched = qMax(0, waiting - (separatorSize - 1));
            break;
        }
        if (end - from > m_maxLength) {
            // Messages already cut are still returned; later calls give none until reset.
            m_outOfStep = true;
            m_searched = 0;
            break;
        }
        // The text ends at its first NUL; bytes from there to the separator are dropped.
        const void* nul = std::memchr(data + from, '\0', size_t(end - from));
        const int length = nul ? int(static_cast<const char*>(nul) - (data + from)) : end - from;
        if (end > from)
            messages.append(GbkCodec::toUnicode(data + from, length));
        from = end + separatorSize;
        searchFrom = from;
    }
    // One removal for the whole read, so a flood of small messages costs no
    // more than one big one.
    if (from > 0)
        buffer.remove(0, from);
    return messages;
}
