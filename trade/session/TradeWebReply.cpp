/*
 * Runs a GET on a worker thread and presents it as an ordinary QNetworkReply. The constructor
 * copies what the transfer needs and starts the worker, which gathers its result in an Outcome and
 * posts it back to the reply's thread. There finishWith() publishes it and emits the signals;
 * aborts and unsendable requests go through it too, and the first outcome wins. The abort flag is
 * the one member both threads use.
 */
#include "TradeWebReply.h"

#include "FunctionThread.h"
#include "KelvoLogging.h"
#include "Tovi_Flag.h"
#include "Tovi_HttpTransfer.h"
#include "TradeWebAccess.h"
#include "TradeWebSink.h"

#include <QNetworkProxy>
#include <QTimer>
#include <QUrl>
#include <cstring>

// One transfer's result, copied into the queued call so that it outlives the worker's stack. The
// defaults describe a request that was never sent; status 0 means that no response status is
// known.
struct TradeWebReply::Outcome
{
    Tovi_HttpTransfer::Outcome outcome = Tovi_HttpTransfer::NotSent;
    int status = 0;
    QAbstractSocket::SocketError socketError = QAbstractSocket::UnknownSocketError;
    QString error;
    QByteArray body;
};

namespace {

// The error Qt gives a request that failed before it was written: the
// forms tell these apart from a request that may have been carried out.
QNetworkReply::NetworkError unsentError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Only a refused response is judged by its status: 503 gives UnknownServerError, 404 and 302 give
// UnknownContentError, and 200 gives ProtocolFailure.
QNetworkReply::NetworkError errorOf(Tovi_HttpTransfer::Outcome outcome, int status,
                                    QAbstractSocket::SocketError socketError)
{
    switch (outcome) {
    case Tovi_HttpTransfer::Succeeded:
        return QNetworkReply::NoError;
    case Tovi_HttpTransfer::NotSent:
        return unsentError(socketError);
    case Tovi_HttpTransfer::Aborted:
    case Tovi_HttpTransfer::TimedOut:
        return QNetworkReply::OperationCanceledError;
    case Tovi_HttpTransfer::Lost:
        return QNetworkReply::RemoteHostClosedError;
    case Tovi_HttpTransfer::Refused:
        break;
    }
    // A status outside 2xx is the server's error (no redirect is followed);
    // a response refused otherwise breaks the protocol.
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 300)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::ProtocolFailure;
}

} // namespace

TradeWebReply::TradeWebReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                             const QNetworkProxy& proxy, QObject* parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    open(QIODevice::ReadOnly);
    const qint64 maxBytes = request.attribute(TradeWebAccess::kMaxBytesAttribute).toLongLong();
    // A missing attribute reads as 0, so a request made without a limit ends here too.
    if (operation != QNetworkAccessManager::GetOperation || maxBytes <= 0) {
        // Finished from the event loop, as any reply is.
        Outcome unsent;
        unsent.error = QStringLiteral("only a GET with a body limit is sent");
        // The delay lets the caller connect to the signals first; with this as context, the call
        // is dropped if the reply is deleted before it.
        QTimer::singleShot(0, this, [this, unsent] { finishWith(unsent); });
        return;
    }
    const QString address = request.url().toString(QUrl::FullyEncoded);
    const int silenceMs = request.transferTimeout();
    const int deadlineMs = request.attribute(TradeWebAccess::kDeadlineAttribute).toInt();
    // The request's values are captured by copy, because the worker may not read the reply's
    // members while the reply's own thread uses them. Of the reply it uses only m_abort and the
    // pointer for posting the result.
    m_worker = new FunctionThread([this, address, proxy, maxBytes, silenceMs, deadlineMs] {
        TradeWebSink sink(maxBytes);
        sink.open(QIODevice::WriteOnly);
        Tovi_HttpTransfer transfer(address, 0, &sink);
        transfer.setSecureAllowed(true);
        transfer.setProxy(proxy);
        transfer.setAbortFlag(&m_abort);
        transfer.setMaxBody(quint64(maxBytes));
        transfer.setIdleTimeout(silenceMs);
        transfer.setDeadline(deadlineMs);
        transfer.exec();
        Outcome outcome;
        outcome.outcome = transfer.outcome();
        outcome.status = transfer.status();
        outcome.socketError = transfer.socketError();
        outcome.error = transfer.errorString();
        // A body cut short is left behind with the sink, so no partial answer reaches the caller.
        if (outcome.outcome == Tovi_HttpTransfer::Succeeded)
            outcome.body = sink.bytes();
        // Queued, so finishWith() runs in the reply's thread. The pointer is valid here because
        // the destructor waits for this thread, and Qt discards a posted call whose receiver has
        // gone.
        QMetaObject::invokeMethod(this, [this, outcome] { finishWith(outcome); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

TradeWebReply::~TradeWebReply()
{
    // The flag must be set before the wait, or deleting a reply would block until the transfer
    // ended by itself. m_worker is null when the request was never sent.
    toviSetFlag(&m_abort, true);
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void TradeWebReply::abort()
{
    // The transfer closes its connection within a tick.
    toviSetFlag(&m_abort, true);
    // The reply finishes at once, without waiting for the worker; the outcome the worker posts
    // later is ignored by finishWith().
    Outcome aborted;
    aborted.outcome = Tovi_HttpTransfer::Aborted;
    aborted.error = QStringLiteral("aborted");
    finishWith(aborted);
}

qint64 TradeWebReply::bytesAvailable() const
{
    // The base class adds what QIODevice has already buffered from readData() but not yet handed
    // out.
    return m_body.size() - m_read + QNetworkReply::bytesAvailable();
}

qint64 TradeWebReply::readData(char* data, qint64 maxSize)
{
    // With 10 body bytes, 8 of them read, a request for 4 copies the last 2. After that the result
    // is -1 for the end, while 0 before the finish means that more may come.
    const qint64 count = qMin(maxSize, qint64(m_body.size()) - m_read);
    if (count <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

void TradeWebReply::finishWith(const Outcome& outcome)
{
    // An abort and the worker's own result can both arrive here; the second must change nothing
    // and emit nothing.
    if (isFinished())
        return;
    if (outcome.status != 0) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, outcome.status);
        emit metaDataChanged();
    }
    m_body = outcome.body;
    // A refused 200 counts, a refused 404 does not: there the status already says that no answer
    // came.
    m_refused = outcome.outcome == Tovi_HttpTransfer::Refused && outcome.status >= 200 && outcome.status <= 299;
    const NetworkError error = errorOf(outcome.outcome, outcome.status, outcome.socketError);
    if (m_refused || outcome.outcome == Tovi_HttpTransfer::TimedOut) {
        // The query may hold a name and a password digest.
        qCWarning(lcTrade).noquote() << "web reply of" << url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                                     << "dropped:" << outcome.error;
    }
    if (error != NoError)
        setError(error, outcome.error);
    // Error, body and finished state are all set before the signals below, so a slot that reads
    // the reply sees its final state.
    setFinished(true);
    if (!m_body.isEmpty())
        emit readyRead();
    if (error != NoError)
        emit errorOccurred(error);
    emit finished();
}
