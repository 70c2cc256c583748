#include "KelvoTest_TcpServerWorker.h"

#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

// A stream is fed while less than this waits in the socket.
const qint64 kStreamBacklog = 4 * 1024 * 1024;

} // namespace

KelvoTest_TcpServerWorker::KelvoTest_TcpServerWorker() = default;

KelvoTest_TcpServerWorker::~KelvoTest_TcpServerWorker() = default;

void KelvoTest_TcpServerWorker::setConnectScript(int connection, const KelvoTest_TcpServer::Steps& steps)
{
    QMutexLocker lock(&m_mutex);
    m_scripts.insert(connection, steps);
}

void KelvoTest_TcpServerWorker::setDefaultConnectScript(const KelvoTest_TcpServer::Steps& steps)
{
    QMutexLocker lock(&m_mutex);
    m_defaultScript = steps;
}

void KelvoTest_TcpServerWorker::setHandler(const KelvoTest_TcpServer::Handler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = handler;
}

int KelvoTest_TcpServerWorker::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_received.size();
}

QByteArray KelvoTest_TcpServerWorker::received(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_received.value(connection);
}

bool KelvoTest_TcpServerWorker::isOpen(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_open.value(connection, false);
}

quint16 KelvoTest_TcpServerWorker::listen()
{
    m_server = new QTcpServer(this);
    m_server->setProxy(QNetworkProxy::NoProxy);
    connect(m_server, &QTcpServer::newConnection, this, &KelvoTest_TcpServerWorker::onNewConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
    return m_server->serverPort();
}

void KelvoTest_TcpServerWorker::shutdown()
{
    for (Connection& connection : m_connections) {
        if (connection.socket) {
            connection.socket->disconnect(this);
            connection.socket->abort();
            delete connection.socket;
            connection.socket = nullptr;
        }
    }
    delete m_server;
    m_server = nullptr;
}

void KelvoTest_TcpServerWorker::send(int connection, const KelvoTest_TcpServer::Steps& steps)
{
    if (connection < 0 || connection >= m_connections.size() || !m_connections[connection].socket)
        return;
    QList<Piece>& queue = m_connections[connection].queue;
    for (const KelvoTest_TcpServer::Step& step : steps) {
        Piece piece;
        piece.pauseMs = step.pauseMs;
        piece.serial = ++m_lastSerial;
        if (step.repeat > 1 || step.splits.isEmpty()) {
            piece.bytes = step.bytes;
            piece.repeat = qMax(1, step.repeat);
            piece.drop = step.drop;
            queue.append(piece);
            continue;
        }
        QList<int> offsets = step.splits;
        std::sort(offsets.begin(), offsets.end());
        int from = 0;
        for (int offset : offsets) {
            if (offset <= from || offset >= step.bytes.size())
                continue;
            piece.bytes = step.bytes.mid(from, offset - from);
            queue.append(piece);
            piece.serial = ++m_lastSerial;
            from = offset;
        }
        piece.bytes = step.bytes.mid(from);
        piece.drop = step.drop;
        queue.append(piece);
    }
    pump(connection);
}

void KelvoTest_TcpServerWorker::drop(int connection)
{
    if (connection < 0 || connection >= m_connections.size() || !m_connections[connection].socket)
        return;
    m_connections[connection].queue.clear();
    m_connections[connection].socket->abort();
}

void KelvoTest_TcpServerWorker::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        const int id = m_connections.size();
        Connection connection;
        connection.socket = socket;
        m_connections.append(connection);
        KelvoTest_TcpServer::Steps script;
        {
            QMutexLocker lock(&m_mutex);
            m_received.append(QByteArray());
            m_open.append(true);
            script = m_scripts.value(id, m_defaultScript);
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadyRead(id); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] { pump(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { onClosed(id); });
        send(id, script);
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0)
            onReadyRead(id);
    }
}

void KelvoTest_TcpServerWorker::onReadyRead(int id)
{
    Connection& connection = m_connections[id];
    if (!connection.socket)
        return;
    const QByteArray bytes = connection.socket->readAll();
    KelvoTest_TcpServer::Handler handler;
    // Copied, not shared: readAll's block is far larger than what it read,
    // and the records of every connection live as long as the server.
    {
        QMutexLocker lock(&m_mutex);
        m_received[id].append(bytes.constData(), bytes.size());
        handler = m_handler;
    }
    connection.pending.append(bytes.constData(), bytes.size());
    if (handler) {
        const KelvoTest_TcpServer::Steps steps = handler(id, m_connections[id].pending);
        if (!steps.isEmpty())
            send(id, steps);
    }
}

void KelvoTest_TcpServerWorker::onClosed(int id)
{
    Connection& connection = m_connections[id];
    {
        QMutexLocker lock(&m_mutex);
        m_open[id] = false;
    }
    connection.queue.clear();
    if (connection.socket) {
        connection.socket->deleteLater();
        connection.socket = nullptr;
    }
}

void KelvoTest_TcpServerWorker::pump(int id)
{
    Connection& connection = m_connections[id];
    QTcpSocket* socket = connection.socket;
    while (socket && !connection.queue.isEmpty()) {
        Piece& piece = connection.queue.first();
        if (piece.pauseMs > 0 && !piece.due) {
            if (!piece.waiting) {
                piece.waiting = true;
                const quint64 serial = piece.serial;
                QTimer::singleShot(piece.pauseMs, Qt::PreciseTimer, socket, [this, id, serial] {
                    QList<Piece>& queue = m_connections[id].queue;
                    if (!queue.isEmpty() && queue.first().serial == serial) {
                        queue.first().due = true;
                        pump(id);
                    }
                });
            }
            return;
        }
        while (piece.repeat > 0) {
            if (socket->bytesToWrite() > kStreamBacklog)
                return;
            if (!piece.bytes.isEmpty())
                socket->write(piece.bytes);
            --piece.repeat;
        }
        const bool drop = piece.drop;
        connection.queue.removeFirst();
        if (drop) {
            connection.queue.clear();
            socket->disconnectFromHost();
            return;
        }
    }
}
