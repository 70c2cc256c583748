#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThread>
#include <functional>

class KelvoTest_TcpServerWorker;

// A TCP server on 127.0.0.1 (a free port) for tests. It runs in a thread of
// its own, so a test may block on a client call while the server answers.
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
// Every byte received is recorded per connection. All members may be called
// from the test's thread; the waits spin the caller's event loop.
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
        // Closes the connection once the step's bytes are written.
        bool drop = false;
    };
    using Steps = QList<Step>;
    using Handler = std::function<Steps(int connection, QByteArray& pending)>;

    static Step whole(const QByteArray& bytes, int pauseMs = 0);
    static Step split(const QByteArray& bytes, const QList<int>& offsets, int pauseMs = 30);
    static Step stream(const QByteArray& bytes, int repeat);
    static Step close(int pauseMs = 0);
    // A loopback port with nothing listening on it.
    static quint16 unusedPort();

    KelvoTest_TcpServer();
    ~KelvoTest_TcpServer() override;

    quint16 port() const { return m_port; }

    void setConnectScript(int connection, const Steps& steps);
    void setDefaultConnectScript(const Steps& steps);
    void setHandler(const Handler& handler);
    // Sends steps on an open connection.
    void send(int connection, const Steps& steps);
    // Closes a connection at once, dropping what was not yet written.
    void drop(int connection);

    int connectionCount() const;
    QByteArray received(int connection) const;
    bool isOpen(int connection) const;

    bool waitForConnections(int count, int timeoutMs = 5000) const;
    bool waitForReceived(int connection, int bytes, int timeoutMs = 5000) const;
    bool waitForReceived(int connection, const QByteArray& text, int timeoutMs = 5000) const;
    bool waitForClosed(int connection, int timeoutMs = 5000) const;

private:
    QThread m_thread;
    KelvoTest_TcpServerWorker* m_worker;
    quint16 m_port = 0;
};
