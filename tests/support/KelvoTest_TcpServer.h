#pragma once

#include "KelvoTest_WaitFor.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>

class KelvoTest_TcpServerWorker;

// A TCP server on 127.0.0.1 (a free port, or a chosen one) for tests and the
// demonstration centre. It runs in a thread of its own, so a test may block
// on a client call while the server answers.
//
// What a connection gets is scripted in Steps: bytes sent whole, cut at
// chosen offsets into separately written pieces (with a pause before each
// piece, so that the client reads them apart), repeated as a stream, and
// optionally followed by closing the connection. Connections are numbered
// from 0 in the order they are accepted. A script may be set per connection
// number and as a default; it is sent when the connection opens. A handler,
// called in the server's thread with the bytes received and not yet
// consumed (it removes what it used from the front), returns the steps to
// send in answer, so request/response servers build on it.
//
// Every byte received is recorded per connection unless recording is
// switched off: then nothing received is kept, a closed connection leaves no
// trace and a connection whose handler leaves more than 1 MiB unconsumed is
// closed, so a server that runs for hours stays the same size. All members
// may be called from the test's thread; the waits spin the caller's event
// loop.
class KelvoTest_TcpServer : public QObject
{
    Q_OBJECT

public:
    struct Step
    {
        QByteArray bytes;
        // Offsets into bytes, ascending; each piece goes out in its own write.
        QList<int> splits;
        // Pause before every piece, in ms.
        int pauseMs = 0;
        // Sends bytes this many times back to back, as a stream (splits are
        // not applied then); the stream is fed as the socket drains.
        int repeat = 1;
        // With repeat, a pause of this many ms before each time after the
        // first: a stream trickled in.
        int everyMs = 0;
        // Closes the connection once the step's bytes are written.
        bool drop = false;
    };
    using Steps = QList<Step>;
    using Handler = std::function<Steps(int connection, QByteArray& pending)>;

    static Step whole(const QByteArray& bytes, int pauseMs = 0);
    static Step split(const QByteArray& bytes, const QList<int>& offsets, int pauseMs = 30);
    static Step stream(const QByteArray& bytes, int repeat);
    static Step trickle(const QByteArray& bytes, int repeat, int everyMs);
    static Step close(int pauseMs = 0);
    // A loopback port with nothing listening on it, outside the ports the
    // kernel hands to connections and to listeners on port 0, so that it
    // stays free for a server started on it later.
    static quint16 unusedPort();

    // Listens on `port` of 127.0.0.1; 0 takes a free one.
    explicit KelvoTest_TcpServer(quint16 port = 0);
    ~KelvoTest_TcpServer() override;

    // 0 when the server could not listen.
    quint16 port() const { return m_port; }
    bool isListening() const { return m_port != 0; }
    // Why listening failed; empty while it did not.
    QString errorString() const { return m_errorString; }
    // True when listening failed because the port is taken.
    bool addressInUse() const { return m_addressInUse; }

    // On by default.
    void setRecording(bool on);
    bool isRecording() const;
    // Steps for a connection with more than this many bytes waiting to be
    // written are dropped, so a client that stops reading cannot make the
    // server grow; 0, the default, sets no limit.
    void setBacklogLimit(qint64 bytes);
    // A stream is fed while less than this many bytes wait to be written
    // (4 MiB by default), so a client that stops reading holds the server
    // at that size.
    void setStreamBacklog(qint64 bytes);

    void setConnectScript(int connection, const Steps& steps);
    void setDefaultConnectScript(const Steps& steps);
    void setHandler(const Handler& handler);
    // Sends steps on an open connection.
    void send(int connection, const Steps& steps);
    // Closes a connection at once, dropping what was not yet written.
    void drop(int connection);
    // Closes every connection and stops listening, as a server that went
    // down: a client's attempts are refused until resume() listens on the
    // same port again (false when it could not).
    void suspend();
    bool resume();

    // Connections accepted so far.
    int connectionCount() const;
    QByteArray received(int connection) const;
    bool isOpen(int connection) const;
    // The numbers of the connections open now, ascending.
    QList<int> openConnections() const;
    // Connections the server keeps state of: the open ones, and while it
    // records every one it accepted.
    int keptConnections() const;

    bool waitForConnections(int count, int timeoutMs = kKelvoTestPatienceMs) const;
    bool waitForReceived(int connection, int bytes, int timeoutMs = kKelvoTestPatienceMs) const;
    bool waitForReceived(int connection, const QByteArray& text, int timeoutMs = kKelvoTestPatienceMs) const;
    bool waitForClosed(int connection, int timeoutMs = kKelvoTestPatienceMs) const;

private:
    QThread m_thread;
    KelvoTest_TcpServerWorker* m_worker;
    quint16 m_port = 0;
    QString m_errorString;
    bool m_addressInUse = false;
};
