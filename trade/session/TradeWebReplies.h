#pragma once

#include "MerpDInfo.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class QNetworkReply;
class TradeWebAccess;
class QUrl;

// The centre's web services that the session asks: merchandise details, the
// owner name of system listings and the day's order counts. Replies are
// JSON, parsed, never evaluated.

// Time a web transfer may stay silent, in ms.
constexpr int kTradeWebTimeoutMs = 30000;
// Time a web transfer may take in all, in ms: a body trickled in holds its
// connection no longer.
constexpr int kTradeWebDeadlineMs = 120000;

// The most body bytes each web reply may have, fitted to what it holds:
// every merchandise with its description; one owner name; a count per
// commodity; a demo account or a password change's one letter.
constexpr qint64 kMerpDetailsMaxBytes = 4 * 1024 * 1024;
constexpr qint64 kUserNameMaxBytes = 4 * 1024;
constexpr qint64 kDayOrderCountsMaxBytes = 1024 * 1024;
constexpr qint64 kTradeFormReplyMaxBytes = 64 * 1024;

// GETs url on manager, asking for the body as it is (not compressed). The
// reply fails, its body dropped, when its head passes 64 KiB, when the body
// passes maxBytes (as announced or as it comes), when its lengths lie
// (negative, no number, two that disagree), when it comes coded all the
// same (a Content-Encoding other than identity, a Transfer-Encoding other
// than chunked and identity: never inflated), when nothing comes for
// silenceMs (0: no such limit) and when it is not finished after
// deadlineMs; tradeWebReplyRefused() tells the cases in which the server
// answered with a success status and no answer.
QNetworkReply* getTradeWeb(TradeWebAccess* manager, const QUrl& url, qint64 maxBytes,
                           int silenceMs = kTradeWebTimeoutMs, int deadlineMs = kTradeWebDeadlineMs);
bool tradeWebReplyRefused(const QNetworkReply* reply);

// A value for a URL query, percent-encoded.
QString tradeQueryValue(const QString& value);

// The body of a finished reply of getTradeWeb, as its bound took it in;
// empty after a network error or with an HTTP status outside 200-299, so
// that no error page is taken for an answer.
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
