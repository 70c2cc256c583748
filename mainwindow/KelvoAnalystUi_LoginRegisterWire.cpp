/*
 * Builds the two request texts and reads their replies, without any network or dialog state. Both
 * readers go through rstOf(), which parses the reply, hands the whole message back and reduces
 * each malformed case to kNoRst. captchaMatches() stands apart and checks a typed code without
 * asking the server.
 */
#include "KelvoAnalystUi_LoginRegisterWire.h"

#include "JsonEscaper.h"
#include "JsonField.h"
#include "JsonReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const int kNoRst = -1;

// The reply's "rst" when it is a number; kNoRst otherwise.
int rstOf(const QString& reply, JsonField* message)
{
    const QJsonDocument document = JsonReader::parse(reply.toUtf8());
    if (!document.isObject())
        return kNoRst;
    *message = JsonField(document.object());
    const JsonField rst = (*message)[QStringLiteral("rst")];
    // A "rst" sent as the text "0" is no number and gives -1, so it cannot pass for a success.
    if (!rst.value().isDouble())
        return kNoRst;
    return rst.toInt32();
}

} // namespace

QString KelvoAnalystUi_LoginRegisterWire::checkSumRequest(const QString& phone)
{
    return QStringLiteral("{\"cmd\":202,\"UID\":-1,\"SID\":888,\"para\":{\"phoneNumber\":\"%1\"}}\r\n\r\n")
        .arg(JsonEscaper::escape(phone));
}

QString KelvoAnalystUi_LoginRegisterWire::registerRequest(const QString& phone, const QString& captcha,
                                                         const QString& password, const QString& checksum)
{
    // The four-argument arg() fills the places in one pass: a "%1" typed into the password stays
    // as typed.
    return QStringLiteral("{\"cmd\":201,\"UID\":-1,\"SID\":888,\"para\":{\"phoneNumber\":\"%1\",\"captcha\":\"%2\","
                          "\"password\":\"%3\",\"checksum\":\"%4\"}}\r\n\r\n")
        .arg(JsonEscaper::escape(phone), JsonEscaper::escape(captcha), JsonEscaper::escape(password),
             JsonEscaper::escape(checksum));
}

int KelvoAnalystUi_LoginRegisterWire::readCheckSumReply(const QString& reply, QString* checksum)
{
    checksum->clear();
    JsonField message;
    const int rst = rstOf(reply, &message);
    if (rst == 0)
        *checksum = message[QStringLiteral("para")][QStringLiteral("checksum")].toText();
    return rst;
}

bool KelvoAnalystUi_LoginRegisterWire::readRegisterReply(const QString& reply)
{
    JsonField message;
    return rstOf(reply, &message) == 0;
}

bool KelvoAnalystUi_LoginRegisterWire::captchaMatches(const QString& captcha, const QString& checksum)
{
    bool ok = false;
    // "11" and "65" join to 1165 = 12 * 97 + 1 and match. Joined digits above 2147483647 do not
    // convert, count as 0 and do not match.
    const qint32 number = (captcha + checksum).toInt(&ok, 10);
    return (ok ? number : 0) % 97 == 1;
}
