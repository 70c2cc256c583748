/*
 * Accepts connections, records what they send, asks the handler for answers and writes the
 * resulting steps at the pace they ask for. send() turns steps into pieces on the connection's
 * queue, and pump() writes from the front of that queue, woken again by bytesWritten or a pause
 * timer. The connection table and queues belong to the worker's thread and need no lock; m_mutex
 * guards the settings and records that the test's thread also reaches. The mutex is released
 * before sockets or the handler are called.
 */
#include "KelvoTest_TcpServerWorker.h"

#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

// Without recording, a connection whose handler leaves more than this
// unconsumed is out of step and closed.
const int kPendingLimit = 1024 * 1024;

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

void KelvoTest_TcpServerWorker::setRecording(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_recording = on;
}

bool KelvoTest_TcpServerWorker::isRecording() const
{
    QMutexLocker lock(&m_mutex);
    return m_recording;
}

void KelvoTest_TcpServerWorker::setBacklogLimit(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_backlogLimit = bytes;
}

void KelvoTest_TcpServerWorker::setStreamBacklog(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_streamBacklog = bytes;
}

int KelvoTest_TcpServerWorker::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_accepted;
}

QByteArray KelvoTest_TcpServerWorker::received(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_received.value(connection);
}

bool KelvoTest_TcpServerWorker::isOpen(int connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_open.contains(connection);
}

QList<int> KelvoTest_TcpServerWorker::openConnections() const
{
    QList<int> open;
    {
        QMutexLocker lock(&m_mutex);
        open = m_open.values();
    }
    std::sort(open.begin(), open.end());
    return open;
}

quint16 KelvoTest_TcpServerWorker::listen(quint16 port)
{
    m_server = new QTcpServer(this);
    // Keeps a proxy set for the whole application from applying to this loopback listener.
    m_server->setProxy(QNetworkProxy::NoProxy);
    connect(m_server, &QTcpServer::newConnection, this, &KelvoTest_TcpServerWorker::onNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_listenError = m_server->errorString();
        m_addressInUse = m_server->serverError() == QAbstractSocket::AddressInUseError;
        return 0;
    }
    // Holds the port really taken, also when 0 was asked for, so that resume() can return to it.
    m_listenPort = m_server->serverPort();
    return m_listenPort;
}

void KelvoTest_TcpServerWorker::shutdown()
{
    for (Connection& connection : m_connections) {
        if (connection.socket) {
            // Disconnected first, because abort() emits disconnected at once, and onClosed() could
            // then erase the entry this loop stands on.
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
    const auto found = m_connections.find(connection);
    if (found == m_connections.end() || !found->socket || steps.isEmpty())
        return;
    qint64 limit = 0;
    {
        QMutexLocker lock(&m_mutex);
        limit = m_backlogLimit;
    }
    // Refuses the whole call before anything is queued, so a client never gets half of a step; a
    // close among the steps is dropped with the rest. A backlog exactly at the limit still passes.
    if (limit > 0 && backlog(*found) > limit)
        return;
    QList<Piece>& queue = found->queue;
    for (const KelvoTest_TcpServer::Step& step : steps) {
        Piece piece;
        piece.pauseMs = step.pauseMs;
        // Serials are not reused, so a pause timer can tell whether the piece it was started for
        // is still at the front.
        piece.serial = ++m_lastSerial;
        if (step.repeat > 1 || step.splits.isEmpty()) {
            piece.bytes = step.bytes;
            piece.repeat = qMax(1, step.repeat);
            piece.everyMs = step.everyMs;
            piece.drop = step.drop;
            queue.append(piece);
            continue;
        }
        // Ten bytes with offsets 7, 3, 3 and 12 sort to 3, 3, 7, 12 and go out as bytes 0 to 2, 3
        // to 6 and 7 to 9: the repeated 3 and the 12 past the end are skipped, so no piece is
        // empty.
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
        // Set on the last piece alone, so the close comes after all the others.
        piece.drop = step.drop;
        queue.append(piece);
    }
    pump(connection);
}

void KelvoTest_TcpServerWorker::drop(int connection)
{
    const auto found = m_connections.find(connection);
    if (found == m_connections.end() || !found->socket)
        return;
    // Cleared before the abort, which runs onClosed() at once and may erase the entry; found must
    // not be used after it.
    found->queue.clear();
    found->socket->abort();
}

void KelvoTest_TcpServerWorker::suspend()
{
    // Listening stops first, so no new client gets in while the present ones are dropped.
    m_server->close();
    // keys() is a copy, which lets drop() lead to entries being erased during the loop.
    for (int connection : m_connections.keys())
        drop(connection);
}

bool KelvoTest_TcpServerWorker::resume()
{
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, m_listenPort);
}

void KelvoTest_TcpServerWorker::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        KelvoTest_TcpServer::Steps script;
        int id = 0;
        {
            QMutexLocker lock(&m_mutex);
            // The count and the open set change under one lock. Otherwise waitForClosed() could
            // see a connection counted but not yet open and take it for closed.
            id = m_accepted++;
            if (m_recording)
                m_received.insert(id, QByteArray());
            m_open.insert(id);
            script = m_scripts.value(id, m_defaultScript);
        }
        Connection connection;
        connection.socket = socket;
        // Must precede send(), which finds the connection by its number and does nothing for an
        // unknown one.
        m_connections.insert(id, connection);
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
    const auto found = m_connections.find(id);
    if (found == m_connections.end() || !found->socket)
        return;
    const QByteArray bytes = found->socket->readAll();
    KelvoTest_TcpServer::Handler handler;
    bool recording = true;
    // Copied, not shared: readAll's block is far larger than what it read,
    // and the records of every connection live as long as the server.
    {
        QMutexLocker lock(&m_mutex);
        recording = m_recording;
        if (recording)
            m_received[id].append(bytes.constData(), bytes.size());
        handler = m_handler;
    }
    found->pending.append(bytes.constData(), bytes.size());
    if (handler) {
        // Called on a copy and without the mutex, since a handler may call back into the server:
        // the register server's asks isRecording(), which takes that lock.
        const KelvoTest_TcpServer::Steps steps = handler(id, found->pending);
        send(id, steps);
    }
    // Looked up again because send() may have closed the connection and erased its entry, leaving
    // found invalid.
    const auto still = m_connections.find(id);
    if (!recording && still != m_connections.end() && still->socket && still->pending.size() > kPendingLimit)
        still->socket->abort();
}

void KelvoTest_TcpServerWorker::onClosed(int id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    bool recording = true;
    {
        QMutexLocker lock(&m_mutex);
        m_open.remove(id);
        recording = m_recording;
    }
    // Deleted later, as the socket is still emitting the signal that led here.
    if (found->socket)
        found->socket->deleteLater();
    if (recording) {
        found->queue.clear();
        // The entry stays with a null socket, which is how send(), drop() and pump() know the
        // connection is over.
        found->socket = nullptr;
    } else {
        m_connections.erase(found);
    }
}

qint64 KelvoTest_TcpServerWorker::backlog(const Connection& connection) const
{
    qint64 bytes = connection.socket ? connection.socket->bytesToWrite() : 0;
    // Counts a stream in full: 100 bytes in the socket and a 50-byte piece to be sent three times
    // make 250. The product is taken in 64 bits because a long stream can exceed an int.
    for (const Piece& piece : connection.queue)
        bytes += qint64(piece.bytes.size()) * piece.repeat;
    return bytes;
}

// Writes from the front of the queue until it is empty, a pause is due or the socket holds enough.
// It keeps its progress in the piece itself, so it can return at any of these points and be called
// again to carry on.
void KelvoTest_TcpServerWorker::pump(int id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    Connection& connection = *found;
    QTcpSocket* socket = connection.socket;
    qint64 streamBacklog = 0;
    {
        QMutexLocker lock(&m_mutex);
        streamBacklog = m_streamBacklog;
    }
    while (socket && !connection.queue.isEmpty()) {
        Piece& piece = connection.queue.first();
        if (piece.pauseMs > 0 && !piece.due) {
            // bytesWritten may call pump() during the pause; the flag keeps it from starting a
            // second timer.
            if (!piece.waiting) {
                piece.waiting = true;
                const quint64 serial = piece.serial;
                // With the socket as context, the timer dies with it. The piece is found again by
                // number and serial, since the queue may have been cleared or have moved on
                // meanwhile.
                QTimer::singleShot(piece.pauseMs, Qt::PreciseTimer, socket, [this, id, serial] {
                    const auto waiting = m_connections.find(id);
                    if (waiting == m_connections.end())
                        return;
                    QList<Piece>& queue = waiting->queue;
                    if (!queue.isEmpty() && queue.first().serial == serial) {
                        queue.first().due = true;
                        pump(id);
                    }
                });
            }
            return;
        }
        bool paused = false;
        while (piece.repeat > 0) {
            // Nothing is lost by returning: bytesWritten calls pump() again as the socket drains.
            if (socket->bytesToWrite() > streamBacklog)
                return;
            // Bytes longer than the backlog go a backlog at a time, so the
            // socket never holds much more of them.
            const qint64 left = piece.bytes.size() - piece.written;
            if (piece.written == 0 && left <= streamBacklog) {
                if (left > 0)
                    socket->write(piece.bytes);
            } else {
                // With a backlog of 4, ten bytes go as 4, 4 and 2, with written at 4, 8 and 10
                // before it returns to 0. The minimum of 1 keeps a backlog of 0 from stalling the
                // stream.
                const qint64 slice = qMin(left, qMax<qint64>(streamBacklog, 1));
                socket->write(piece.bytes.constData() + piece.written, slice);
                piece.written += int(slice);
                if (piece.written < piece.bytes.size())
                    continue;
                piece.written = 0;
            }
            --piece.repeat;
            // A trickle waits again before each further time.
            if (piece.everyMs > 0 && piece.repeat > 0) {
                // Reuses the pause at the head of the loop: three times at 50 ms with no first
                // pause go out at about 0, 50 and 100 ms. The new serial keeps an older timer from
                // ending this wait.
                piece.pauseMs = piece.everyMs;
                piece.waiting = false;
                piece.due = false;
                piece.serial = ++m_lastSerial;
                paused = true;
                break;
            }
        }
        if (paused)
            continue;
        // Copied first, because removeFirst() destroys the piece that the reference names.
        const bool drop = piece.drop;
        connection.queue.removeFirst();
        if (drop) {
            connection.queue.clear();
            // Unlike abort(), this lets the bytes already handed to the socket go out before
            // closing. It may run onClosed() at once, so the connection is not touched afterwards.
            socket->disconnectFromHost();
            return;
        }
    }
}
