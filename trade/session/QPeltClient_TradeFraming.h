#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts one connection's received bytes into trade messages. The framing is
// the same both ways: every message is GBK text followed by "\r\n\r\n".
//
// It remembers how far the waiting bytes were searched, so a long message
// arriving in many small reads is searched once, not once a read: give it
// the same buffer every time, and reset() it when that buffer was emptied
// or replaced from outside.
class QPeltClient_TradeFraming
{
public:
    static const QByteArray& separator();

    // A message longer than maxLength bytes puts the stream out of step.
    explicit QPeltClient_TradeFraming(int maxLength);

    // Takes every whole message off the front of buffer, in order, in one
    // pass; what follows the last separator stays for the next read. A
    // message ends at its first NUL byte; an empty one gives nothing. Once a
    // message longer than maxLength, whole or still waiting for its
    // separator, was met, outOfStep() is true and the messages before it
    // are returned.
    QList<QString> take(QByteArray& buffer);
    bool outOfStep() const { return m_outOfStep; }

    void reset();

private:
    const int m_maxLength;
    // The waiting bytes before this offset hold no start of a separator.
    int m_searched = 0;
    bool m_outOfStep = false;
};
