#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

class QNetworkProxy;
class QThread;

// One GET of a TradeWebAccess, run by the network library's HTTP transfer in
// a thread of the reply's own: a head past 64 KiB, a body past the
// request's limit, lengths that lie, a coded body (any Content-Encoding
// other than identity, any Transfer-Encoding other than chunked and
// identity) refuse the response; silence past the request's transfer
// time-out and a transfer past its deadline end it. The body comes whole
// when the reply finishes. Aborting or deleting the reply closes its
// connection; its thread is joined before the reply goes. Any operation
// but GET fails unsent.
class TradeWebReply : public QNetworkReply
{
    Q_OBJECT

public:
    TradeWebReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                  const QNetworkProxy& proxy, QObject* parent);
    ~TradeWebReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // The whole body of a finished reply, read or not; empty unless the
    // server answered it whole within its bounds.
    QByteArray body() const { return m_body; }
    // The server answered with a 2xx status and a body refused (past its
    // limit, its length lying, coded): no answer can be read of it.
    bool refused() const { return m_refused; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    struct Outcome;
    void finishWith(const Outcome& outcome);

    QThread* m_worker = nullptr;
    bool m_abort = false;
    QByteArray m_body;
    qint64 m_read = 0;
    bool m_refused = false;
};
