#pragma once

#include "ToviNetworkHelperExport.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QString>
#include <functional>

class QIODevice;

// One HTTP/1.1 GET (http, and https where allowed; no redirects). exec()
// runs it on an event loop of the calling thread, so it is meant for a
// thread of its own; runBlocking() gives it such a thread and waits for it.
// A port other than 0 takes the place of the address's own port (80, or
// 443 for https, when it names none).
class TOVI_EXPORT Tovi_HttpTransfer
{
public:
    using Progress = std::function<void(quint64 received, quint64 total)>;

    // How a transfer ended.
    enum Outcome {
        Succeeded,
        // Nothing was written: the connection, the proxy or the secure
        // channel failed first (or the address is not one it takes).
        NotSent,
        // Given up on through the abort flag.
        Aborted,
        // The deadline or the idle time-out ran out.
        TimedOut,
        // The connection failed or closed after the request went out,
        // before the response was whole.
        Lost,
        // The response came and was refused: a status outside 2xx, a head
        // or body past its bounds, lengths that lie, a coded body.
        Refused,
    };

    Tovi_HttpTransfer(const QString& url, quint16 port, QIODevice* sink);

    // Raised from any thread, the transfer gives up within a tick (50 ms),
    // and fails even when its answer came whole before that tick.
    void setAbortFlag(const bool* flag) { m_abort = flag; }
    // Limit on the whole transfer, in ms; 0 for none.
    void setDeadline(int ms) { m_deadline = ms; }
    // Limit on a wait with nothing received, in ms; 0 for none. Only the
    // time this thread could have heard the peer counts: a stretch in which
    // the thread itself was held (a busy machine) counts a fifth of a second.
    void setIdleTimeout(int ms) { m_idleTimeout = ms; }
    // The most body bytes accepted; 0 for no limit.
    void setMaxBody(quint64 bytes) { m_maxBody = bytes; }
    // Called in the transfer's thread as body bytes arrive.
    void setProgress(const Progress& progress) { m_progress = progress; }
    // The proxy the request goes through (none by default): an HTTP proxy
    // is asked for an http address as a proxy is, any other way through a
    // proxy is a tunnel.
    void setProxy(const QNetworkProxy& proxy) { m_proxy = proxy; }
    // Takes https addresses as well (off by default): TLS with the default
    // configuration, a certificate it does not trust failing the
    // connection.
    void setSecureAllowed(bool allowed) { m_secureAllowed = allowed; }

    // True when a 2xx response arrived whole and its body went to the sink.
    bool exec();
    bool runBlocking();

    Outcome outcome() const { return m_outcome; }
    // The status of the response, 0 when none came.
    int status() const { return m_status; }
    // The socket's error of a transfer NotSent or Lost through one;
    // UnknownSocketError otherwise.
    QAbstractSocket::SocketError socketError() const { return m_socketError; }
    QString errorString() const { return m_error; }

private:
    const QString m_url;
    const quint16 m_port;
    QIODevice* const m_sink;
    const bool* m_abort = nullptr;
    int m_deadline = 0;
    int m_idleTimeout = 0;
    quint64 m_maxBody = 0;
    Progress m_progress;
    QNetworkProxy m_proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    bool m_secureAllowed = false;
    Outcome m_outcome = NotSent;
    int m_status = 0;
    QAbstractSocket::SocketError m_socketError = QAbstractSocket::UnknownSocketError;
    QString m_error;
};
