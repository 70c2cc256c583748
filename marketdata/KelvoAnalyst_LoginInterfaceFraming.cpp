#include "KelvoAnalyst_LoginInterfaceFraming.h"

#include "KelvoAnalyst_LoginInterfaceWire.h"

#include <utility>

namespace {

bool isBlank(const char* bytes, int size)
{
    for (int i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            return false;
    }
    return true;
}

} // namespace

QList<QByteArray> KelvoAnalyst_LoginInterfaceFraming::take(QByteArray& buffer)
{
    const QByteArray& terminator = KelvoAnalyst_LoginInterfaceWire::terminator();
    const int terminatorSize = terminator.size();
    QList<QByteArray> messages;
    int from = 0;
    int searchFrom = qMin(m_searched, buffer.size());
    for (;;) {
        const int end = buffer.indexOf(terminator, searchFrom);
        if (end < 0) {
            // The tail may already hold the first bytes of a terminator.
            m_searched = qMax(0, buffer.size() - from - (terminatorSize - 1));
            break;
        }
        const int next = end + terminatorSize;
        if (!isBlank(buffer.constData() + from, end - from)) {
            if (end - from > buffer.size() - next) {
                // The message is the larger part: it keeps the buffer's
                // bytes, and what follows it is copied out instead.
                QByteArray rest = buffer.mid(next);
                QByteArray message = std::exchange(buffer, std::move(rest));
                message.truncate(end);
                message.remove(0, from);
                messages.append(std::move(message));
                from = 0;
                searchFrom = 0;
                continue;
            }
            messages.append(buffer.mid(from, end - from));
        }
        from = next;
        searchFrom = next;
    }
    // A buffer taken whole is let go of rather than emptied.
    if (from == buffer.size())
        buffer = QByteArray();
    else if (from > 0)
        buffer.remove(0, from);
    return messages;
}
