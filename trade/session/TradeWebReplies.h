#pragma once

#include "MerpDInfo.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkRequest>
#include <QString>

class QNetworkReply;

// The centre's web services that the session asks: merchandise details, the
// owner name of system listings and the day's order counts. Replies are
// JSON, parsed, never evaluated.

// Time allowed for one web transfer, in ms.
constexpr int kTradeWebTimeoutMs = 30000;

// A GET request of url with the transfer time-out.
QNetworkRequest tradeWebRequest(const QString& url);

// A value for a URL query, percent-encoded.
QString tradeQueryValue(const QString& value);

// The body of a finished reply; empty after a network error or with an HTTP
// status outside 200-299, so that no error page is taken for an answer.
QByteArray tradeWebReplyBody(QNetworkReply* reply);

// The objects of the array "mer" by their "SMid", a later one replacing an
// earlier; text members as they come, whole and real numbers through their
// text. Empty when the body is no JSON object or "mer" no array.
QMap<qint32, MerpDInfo> readMerpDetails(const QByteArray& body);

// For each object of the array "MList": "MPCode" to "DCount" - "CCount".
QMap<QString, qint32> readDayOrderCounts(const QByteArray& body);

// The new demo account of a registration reply: "logname" and "logpwd" as
// texts, read up to the body's first NUL; empty when the body is no JSON
// object or lacks them.
struct SimulantAccountReply
{
    QString logname;
    QString logpwd;
};
SimulantAccountReply readSimulantAccount(const QByteArray& body);

// The one-letter "result" of a demo-account password change, read like the
// registration reply; empty when missing.
QString readPasswordChangeResult(const QByteArray& body);
