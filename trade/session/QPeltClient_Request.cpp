#include "QPeltClient_Request.h"

#include "GbkCodec.h"
#include "JsonField.h"
#include "Md5.h"
#include "ParaTransform.h"
#include "QPeltClient_TradeFraming.h"
#include "TradeArguments.h"

#include <json/json.h>

#include <cmath>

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

// The writer prints every real at one precision: 16 digits change
// 0.30000000000000004 into 0.3, 17 write 0.1 as 0.10000000000000001.
std::string realText(double number)
{
    if (!std::isfinite(number))
        return Json::writeString(writerSettings(), Json::Value(number));
    std::string text = JsonField::numberText(number).toStdString();
    // Still a real to its reader, as the writer marks it.
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

// value as the writer writes it, with the reals in their shortest form.
std::string compactText(const Json::Value& value)
{
    switch (value.type()) {
    case Json::realValue:
        return realText(value.asDouble());
    case Json::objectValue: {
        // getMemberNames gives the writer's order: the keys' bytes.
        std::string text = "{";
        for (const std::string& key : value.getMemberNames()) {
            if (text.size() > 1)
                text += ',';
            text += Json::writeString(writerSettings(), Json::Value(key)) + ':' + compactText(value[key]);
        }
        return text + '}';
    }
    case Json::arrayValue: {
        std::string text = "[";
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0)
                text += ',';
            text += compactText(value[i]);
        }
        return text + ']';
    }
    default:
        return Json::writeString(writerSettings(), value);
    }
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
    std::string text = compactText(object);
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
