#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace Json {
class Value;
}

// A request of the trade link: its command and label, set by each subclass
// for itself, and in each subclass the fields of its parameter object. Requests are local values of their sender,
// filled, enveloped and dropped within one call, never handled through a
// base pointer.
class QPeltClient_Request
{
public:
    // The command ("login", "add_order" ...) and the label ("login", "data",
    // "diary") of the envelope.
    QString Bc;
    QString Tag;

    // The parameter object in JSON text, members in byte order of their
    // keys, ending with one line feed.
    virtual QString toJson() const = 0;

    // The envelope {"Bc","Len","Tag","check","para"} of the parameter text
    // (toJson() without its line feed), ending with one line feed. "Len"
    // counts the text's UTF-16 units, "check" is digits 15-19 of the MD5 of
    // its GBK bytes, "para" its para transform, or the text itself while the
    // process runs with "-noen".
    QString buildRequestEnvelope() const;
    // The message on the wire: the envelope in GBK and the separator.
    QByteArray message() const;

    // A JSON object as the trade wire writes it: compact, only quotes,
    // backslashes and control characters escaped, reals in their shortest
    // form that reads back as the same number (a whole real keeps its
    // ".0"); ended with a line feed. Its strings come from jsonString().
    static QString jsonText(const Json::Value& object);
    // A text as the writer takes a string value (UTF-8, whole characters).
    static std::string jsonString(const QString& text);

protected:
    QPeltClient_Request(const QString& bc, const QString& tag)
        : Bc(bc)
        , Tag(tag)
    {
    }
    QPeltClient_Request(const QPeltClient_Request&) = default;
    QPeltClient_Request& operator=(const QPeltClient_Request&) = default;
    ~QPeltClient_Request() = default;
};
