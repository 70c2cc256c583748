/*
 * Builds the text of the login and password-change requests and turns a received message's bytes
 * into a JSON object. Requests come back as QString with the terminator already attached, leaving
 * the encoding to the caller. No call leaves state behind for the next.
 */
#include "KelvoAnalyst_LoginInterfaceWire.h"

#include "GbkCodec.h"
#include "JsonEscaper.h"
#include "JsonReader.h"

#include <QJsonObject>

const QByteArray& KelvoAnalyst_LoginInterfaceWire::terminator()
{
    // The framing cuts by these bytes, but both request templates spell them out themselves, so a
    // change has to be made in all three places.
    static const QByteArray bytes("\r\n\r\n");
    return bytes;
}

// The password fills %1 and the user name %2, the reverse of the parameter order.
QString KelvoAnalyst_LoginInterfaceWire::loginRequest(const QString& userName, const QString& password, int userType)
{
    // One arg() call fills every place at once, so a "%2" in a password
    // stays text.
    return QStringLiteral("{\"cmd\":102,\"UID\":-1,\"SID\":888,\"para\":{\"password\":\"%1\",\"username\":\"%2\","
                          "\"machineType\":0,\"userType\":%3}}\r\n\r\n")
        .arg(JsonEscaper::escape(password), JsonEscaper::escape(userName), QString::number(userType));
}

QString KelvoAnalyst_LoginInterfaceWire::passwordChangeRequest(int uid, const QString& oldPassword,
                                                               const QString& newPassword)
{
    return QStringLiteral("{\"cmd\":107,\"UID\":%1,\"SID\":888,\"para\":{\"oldPassword\":\"%2\","
                          "\"newPassword\":\"%3\"}}\r\n\r\n")
        .arg(QString::number(uid), JsonEscaper::escape(oldPassword), JsonEscaper::escape(newPassword));
}

bool KelvoAnalyst_LoginInterfaceWire::decode(QByteArray message, QJsonObject* object, QString* error)
{
    // With a NUL at index 11, only the 11 bytes before it are parsed.
    const int nul = message.indexOf('\0');
    if (nul >= 0)
        message.truncate(nul);
    QString parseError;
    const QJsonDocument document = JsonReader::parse(GbkCodec::toUtf8(message), &parseError);
    if (document.isNull()) {
        *error = parseError;
        return false;
    }
    // Valid JSON such as an array ends here; *object is left untouched on failure.
    if (!document.isObject()) {
        *error = QStringLiteral("not an object");
        return false;
    }
    *object = document.object();
    return true;
}

QString KelvoAnalyst_LoginInterfaceWire::reasonText(int rst)
{
    static const char* const texts[] = {
        "错误命令代码",     "用户不存在",     "密码错误",     "参数不正确",         "余额不足",       "市场代码错误",
        "没有查找到手机号", "验证码过期",     "验证码不匹配", "验证码不正确",       "手机号码不正确", "手机号已注册",
        "不能发广播消息",   "申请正在审核中", "系统错误",     "消息服务器ID不正确",
    };
    if (rst < 1 || rst > int(sizeof(texts) / sizeof(texts[0])))
        return QString();
    // Codes count from 1 and the table from 0, so code 3 reads texts[2]; the order of the entries
    // is therefore fixed.
    return QString::fromUtf8(texts[rst - 1]);
}
