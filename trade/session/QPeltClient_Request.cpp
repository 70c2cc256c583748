#include "QPeltClient_Request.h"

#include "GbkCodec.h"
#include "Md5.h"
#include "ParaTransform.h"
#include "QPeltClient_TradeFraming.h"
#include "TradeArguments.h"

#include <json/json.h>

namespace {

const Json::StreamWriterBuilder& writerSettings()
{
    static const Json::StreamWriterBuilder settings = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        builder["precision"] = 16;
        return builder;
    }();
    return settings;
}

} // namespace

QString QPeltClient_Request::buildRequestEnvelope() const
{
    QString text = toJson();
    text.chop(1);
    const QByteArray bytes = GbkCodec::fromUnicode(text);

    Json::Value envelope(Json::objectValue);
    envelope["Bc"] = jsonString(Bc);
    envelope["Len"] = int(text.size());
    envelope["Tag"] = jsonString(Tag);
    envelope["check"] = md5HexLower(bytes).mid(15, 5).toStdString();
    envelope["para"]
        = TradeArguments::contains(TradeArguments::kPlainPara) ? jsonString(text) : paraOfBytes(bytes).toStdString();
    return jsonText(envelope);
}

QByteArray QPeltClient_Request::message() const
{
    return GbkCodec::fromUnicode(buildRequestEnvelope()) + QPeltClient_TradeFraming::separator();
}

QString QPeltClient_Request::jsonText(const Json::Value& object)
{
    std::string text = Json::writeString(writerSettings(), object);
    text += '\n';
    return QString::fromUtf8(text.data(), int(text.size()));
}

std::string QPeltClient_Request::jsonString(const QString& text)
{
    // The writer escapes byte by byte: in UTF-8 a quote, backslash or control
    // byte is always a whole character, while in GBK 0x5C is also the trail
    // byte of characters such as 琝, which must reach the wire single.
    return text.toUtf8().toStdString();
}
