#include "QPeltClient_TradeFraming.h"

#include "GbkCodec.h"

#include <cstring>

const QByteArray& QPeltClient_TradeFraming::separator()
{
    static const QByteArray bytes("\r\n\r\n");
    return bytes;
}

QList<QString> QPeltClient_TradeFraming::takeMessages(QByteArray& buffer, int maxLength, bool* outOfStep)
{
    *outOfStep = false;
    QList<QString> messages;
    const char* data = buffer.constData();
    int from = 0;
    for (;;) {
        const int end = buffer.indexOf(separator(), from);
        if (end < 0) {
            // The tail may already hold the first bytes of the separator.
            *outOfStep = buffer.size() - from > maxLength + separator().size() - 1;
            break;
        }
        if (end - from > maxLength) {
            *outOfStep = true;
            break;
        }
        const void* nul = std::memchr(data + from, '\0', size_t(end - from));
        const int length = nul ? int(static_cast<const char*>(nul) - (data + from)) : end - from;
        if (end > from)
            messages.append(GbkCodec::toUnicode(data + from, length));
        from = end + separator().size();
    }
    // One removal for the whole read, so a flood of small messages costs no
    // more than one big one.
    if (from > 0)
        buffer.remove(0, from);
    return messages;
}
