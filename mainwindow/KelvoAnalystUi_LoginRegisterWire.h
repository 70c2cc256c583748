#pragma once

#include <QString>

// The registration server's messages: requests are JSON texts built from
// fixed templates (values through the JSON string escaper, so a typed `"`
// cannot change them), each ending with "\r\n\r\n"; a reply is one JSON
// object on one line. A reply that is no object or has no numeric "rst" is
// a failure, never a success.
namespace KelvoAnalystUi_LoginRegisterWire {

// cmd 202: send a check code to the number.
QString checkSumRequest(const QString& phone);
// cmd 201: register the number with the password.
QString registerRequest(const QString& phone, const QString& captcha, const QString& password,
                        const QString& checksum);

// The "rst" of a reply to 202, -1 when it has none; with rst 0 the text of
// "para"."checksum" goes to *checksum (empty when missing).
int readCheckSumReply(const QString& reply, QString* checksum);
// True only for a reply whose "rst" is the number 0.
bool readRegisterReply(const QString& reply);

// The typed code followed by the server's checksum, read as a signed 32-bit
// decimal number (0 when it is none), leaves 1 modulo 97.
bool captchaMatches(const QString& captcha, const QString& checksum);

} // namespace KelvoAnalystUi_LoginRegisterWire
