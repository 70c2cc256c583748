#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The login link's wire format: every message, either way, is one JSON
// object in text followed by "\r\n\r\n". Requests are built from fixed
// templates; the values typed by the user go in through the JSON string
// escaper, so they cannot change the message around them.
class KelvoAnalyst_LoginInterfaceWire
{
public:
    static const QByteArray& terminator();

    // cmd 102. userType: 3 for trading or visitor builds, else 1.
    static QString loginRequest(const QString& userName, const QString& password, int userType);
    // cmd 107.
    static QString passwordChangeRequest(int uid, const QString& oldPassword, const QString& newPassword);

    // Takes every whole message off the front of buffer, in order; what
    // follows the last terminator stays for the next read. Messages that hold
    // nothing but white space are dropped.
    static QList<QByteArray> takeMessages(QByteArray& buffer);
    // A message as the object it carries: its text ends at the first NUL
    // byte and is GBK. False, with the reason, when it is no JSON object.
    static bool decode(const QByteArray& message, QJsonObject* object, QString* error);

    // The text of a refused login's code, for a reply without "reason";
    // empty for codes outside 1 to 16.
    static QString reasonText(int rst);
};
