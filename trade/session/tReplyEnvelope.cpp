/*
 * Turns one message text into envelope fields, each taken from the top-level object.
 */
#include "tReplyEnvelope.h"

#include "JsonField.h"
#include "JsonReader.h"

#include <QJsonObject>

void parseReplyEnvelope(tReplyEnvelope& envelope, const QString& text)
{
    // Reset first, so that a reused envelope keeps nothing of its last message when a check below
    // returns early.
    envelope = tReplyEnvelope();
    if (text.contains(QChar(0)))
        return;
    const QJsonDocument document = JsonReader::parse(text.toUtf8());
    if (!document.isObject())
        return;

    const JsonField reply(document.object());
    envelope.ScId = reply[QStringLiteral("ScId")].toText();
    envelope.UId = reply[QStringLiteral("UId")].toInt32();
    envelope.Bc = reply[QStringLiteral("Bc")].toText();
    envelope.IP = reply[QStringLiteral("IP")].toText();
    envelope.check = reply[QStringLiteral("check")].toText();
    envelope.Para = reply[QStringLiteral("Para")].toText();
}
