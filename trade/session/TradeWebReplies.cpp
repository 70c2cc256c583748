/*
 * Sends the session's web queries and turns the JSON replies into plain values. A request's limits
 * travel as attributes that TradeWebReply reads when it is built. Once the reply finishes,
 * tradeWebReplyBody() yields its body or nothing, and one of the readers parses that. The readers
 * keep no state and report no errors: what is missing comes out as an empty text, a 0 or an empty
 * map.
 */
#include "TradeWebReplies.h"

#include "JsonField.h"
#include "JsonReader.h"
#include "TradeWebAccess.h"
#include "TradeWebReply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// A body that is not a JSON object becomes an empty object here, so the readers need no separate
// check for it.
JsonField rootOf(const QByteArray& body)
{
    return JsonField(QJsonValue(JsonReader::parse(body).object()));
}

// A form's reply ends at its first NUL, as its text always did.
JsonField formRootOf(const QByteArray& body)
{
    const int nul = body.indexOf('\0');
    return rootOf(nul < 0 ? body : body.left(nul));
}

// Text that is no whole decimal number, such as "12.5", or that overflows 32 bits gives 0.
qint32 intOf(const JsonField& field)
{
    return field.toText().toInt(nullptr, 10);
}

double realOf(const JsonField& field)
{
    return field.toText().toDouble();
}

MerpDInfo merpDetail(const JsonField& f)
{
    MerpDInfo d;
    d.SMid = intOf(f["SMid"]);
    d.SMMUid = intOf(f["SMMUid"]);
    d.MUName = f["MUName"].toText();
    d.SMMcode = f["SMMcode"].toText();
    d.SMName = f["SMName"].toText();
    d.SMCale = intOf(f["SMCale"]);
    d.SMCost = realOf(f["SMCost"]);
    d.SMImg = f["SMImg"].toText();
    d.SMDescription = f["SMDescription"].toText();
    d.SAAddr = f["SAAddr"].toText();
    d.SACale = intOf(f["SACale"]);
    d.SACost = realOf(f["SACost"]);
    d.SDDays = intOf(f["SDDays"]);
    d.SDCale = intOf(f["SDCale"]);
    d.SDCost = realOf(f["SDCost"]);
    d.SPPack = f["SPPack"].toText();
    d.SPCale = intOf(f["SPCale"]);
    d.SPCost = realOf(f["SPCost"]);
    d.SQQuality = f["SQQuality"].toText();
    d.SQCale = intOf(f["SQCale"]);
    d.SQCost = realOf(f["SQCost"]);
    return d;
}

} // namespace

QNetworkReply* getTradeWeb(TradeWebAccess* manager, const QUrl& url, qint64 maxBytes, int silenceMs,
                           int deadlineMs)
{
    QNetworkRequest request(url);
    // TradeWebReply takes all three limits from the request; without a positive byte limit it
    // fails unsent.
    request.setTransferTimeout(silenceMs);
    request.setAttribute(TradeWebAccess::kMaxBytesAttribute, maxBytes);
    request.setAttribute(TradeWebAccess::kDeadlineAttribute, deadlineMs);
    return manager->get(request);
}

bool tradeWebReplyRefused(const QNetworkReply* reply)
{
    const TradeWebReply* bounded = qobject_cast<const TradeWebReply*>(reply);
    return bounded && bounded->refused();
}

QString tradeQueryValue(const QString& value)
{
    // Encodes the UTF-8 bytes, so "a&b" becomes "a%26b" and cannot split the query; the result is
    // pure ASCII, which Latin-1 keeps unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QByteArray tradeWebReplyBody(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return QByteArray();
    // A reply without a status reads as 0 and is turned away by the range check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return QByteArray();
    // Only what a bounded reply took in is read: a reply fetched past
    // getTradeWeb has none.
    const TradeWebReply* bounded = qobject_cast<const TradeWebReply*>(reply);
    return bounded ? bounded->body() : QByteArray();
}

QMap<qint32, MerpDInfo> readMerpDetails(const QByteArray& body)
{
    QMap<qint32, MerpDInfo> details;
    const JsonField list = rootOf(body)["mer"];
    if (!list.isArray())
        return details;
    for (const JsonField& element : list.entries()) {
        if (!element.isObject())
            continue;
        const MerpDInfo detail = merpDetail(element);
        // Entries whose SMid is missing or unreadable all share key 0, so only the last of them
        // stays.
        details.insert(detail.SMid, detail);
    }
    return details;
}

QMap<QString, qint32> readDayOrderCounts(const QByteArray& body)
{
    QMap<QString, qint32> counts;
    const JsonField list = rootOf(body)["MList"];
    if (!list.isArray())
        return counts;
    for (const JsonField& element : list.entries()) {
        if (!element.isObject())
            continue;
        // Wraps like the 32-bit subtraction it is.
        const quint32 opened = quint32(element["DCount"].toInt32());
        const quint32 closed = quint32(element["CCount"].toInt32());
        // Unsigned arithmetic keeps the wrap defined: 3 opened and 5 closed give 4294967294, which
        // converts to -2. A repeated MPCode replaces the earlier count and is not added to it.
        counts.insert(element["MPCode"].toText(), qint32(opened - closed));
    }
    return counts;
}

SimulantAccountReply readSimulantAccount(const QByteArray& body)
{
    const JsonField root = formRootOf(body);
    return {root["logname"].toText(), root["logpwd"].toText()};
}

QString readPasswordChangeResult(const QByteArray& body)
{
    return formRootOf(body)["result"].toText();
}
