#pragma once

#include <QByteArray>
#include <QJsonObject>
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

    // A message as the object it carries: its text ends at the first NUL
    // byte and is GBK. False, with the reason, when it is no JSON object.
    // The reader sees ASCII text as it came, so a text it refuses costs no
    // copy; other text is decoded once, straight to UTF-8.
    static bool decode(QByteArray message, QJsonObject* object, QString* error);

    // The text of a refused login's code, for a reply without "reason";
    // empty for codes outside 1 to 16.
    static QString reasonText(int rst);
};
