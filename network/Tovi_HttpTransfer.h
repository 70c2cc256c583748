#pragma once

#include <QString>
#include <functional>

class QIODevice;

// One HTTP/1.1 GET (http only, no proxy, no redirects). exec() runs it on an
// event loop of the calling thread, so it is meant for a thread of its own;
// runBlocking() gives it such a thread and waits for it. A port other than
// 0 takes the place of the address's own port (80 when it names none).
class Tovi_HttpTransfer
{
public:
    using Progress = std::function<void(quint64 received, quint64 total)>;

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

    // True when a 2xx response arrived whole and its body went to the sink.
    bool exec();
    bool runBlocking();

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
    QString m_error;
};
