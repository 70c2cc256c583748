#pragma once

#include <QString>

// The envelope of one message from the trade server. Only Bc and Para are
// acted on; the server's check is not verified.
struct tReplyEnvelope
{
    QString ScId;
    qint32 UId = 0;
    // The command the message answers or announces.
    QString Bc;
    QString IP;
    QString check;
    // The command's own reply object, itself JSON text.
    QString Para;
};

// Fills the envelope from one received message. A text that is not a JSON
// object, or that holds a NUL, leaves every field empty or 0.
void parseReplyEnvelope(tReplyEnvelope& envelope, const QString& text);
