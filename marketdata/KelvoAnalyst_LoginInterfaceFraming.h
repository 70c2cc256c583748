#pragma once

#include <QByteArray>
#include <QList>

// Cuts one connection of the login link into its messages: every message
// is one JSON object in text followed by "\r\n\r\n".
//
// It remembers how far the waiting bytes were searched, so a long message
// arriving in many reads is searched once, not once a read: give it the
// same buffer every time, and reset() it for a new connection. A message
// is taken off the buffer without copying it when it is the larger part.
class KelvoAnalyst_LoginInterfaceFraming
{
public:
    // Takes every whole message off the front of buffer, in order; what
    // follows the last terminator stays for the next read. Messages that
    // hold nothing but white space are dropped.
    QList<QByteArray> take(QByteArray& buffer);
    void reset() { m_searched = 0; }

private:
    // The waiting bytes before this offset hold no start of a terminator.
    int m_searched = 0;
};
