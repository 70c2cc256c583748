#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The trade link's framing, the same both ways: every message is GBK text
// followed by "\r\n\r\n".
class QPeltClient_TradeFraming
{
public:
    static const QByteArray& separator();

    // Takes every whole message off the front of buffer, in order, in one
    // pass; what follows the last separator stays for the next read. A
    // message ends at its first NUL byte; an empty one gives nothing.
    //
    // A message longer than maxLength bytes, whole or still waiting for its
    // separator, puts the stream out of step: *outOfStep becomes true and
    // the messages before it are returned.
    static QList<QString> takeMessages(QByteArray& buffer, int maxLength, bool* outOfStep);
};
