#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>

// A network access manager whose every request is a TradeWebReply: read by
// the network library's own HTTP reader, its head and body bounded, in a
// thread of the reply's own. The bounds of a body and of the whole transfer
// ride on the request (see the attributes below), its silence limit is the
// request's transfer time-out. The manager's proxy is kept; no cookie is
// kept or sent, and no redirect is followed. GUI thread.
class TradeWebAccess : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // The most body bytes of the reply (qint64); the time the transfer may
    // take in all, in ms (int, 0 for no limit).
    static constexpr QNetworkRequest::Attribute kMaxBytesAttribute = QNetworkRequest::User;
    static constexpr QNetworkRequest::Attribute kDeadlineAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);

    explicit TradeWebAccess(QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;
};
