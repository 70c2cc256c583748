/*
 * Forms the side of the server that a test calls, while a worker object in m_thread owns the
 * sockets. Setters and reads of the records go straight to the worker, which locks its own state.
 * Calls that touch sockets are carried into the worker's thread instead, queued when no result is
 * needed and blocking when the caller must see the effect. The waits poll the same reads until
 * they hold or the time is up.
 */
#include "KelvoTest_TcpServer.h"

#include "KelvoTest_TcpServerWorker.h"
#include "KelvoTest_WaitFor.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

KelvoTest_TcpServer::Step KelvoTest_TcpServer::whole(const QByteArray& bytes, int pauseMs)
{
    Step step;
    step.bytes = bytes;
    step.pauseMs = pauseMs;
    return step;
}

KelvoTest_TcpServer::Step KelvoTest_TcpServer::split(const QByteArray& bytes, const QList<int>& offsets, int pauseMs)
{
    Step step = whole(bytes, pauseMs);
    step.splits = offsets;
    return step;
}

KelvoTest_TcpServer::Step KelvoTest_TcpServer::stream(const QByteArray& bytes, int repeat)
{
    Step step = whole(bytes);
    step.repeat = repeat;
    return step;
}

KelvoTest_TcpServer::Step KelvoTest_TcpServer::trickle(const QByteArray& bytes, int repeat, int everyMs)
{
    Step step = stream(bytes, repeat);
    step.everyMs = everyMs;
    return step;
}

// The step has no bytes, so it only waits out its pause and closes; placed last in a script, it
// ends the connection after the earlier steps.
KelvoTest_TcpServer::Step KelvoTest_TcpServer::close(int pauseMs)
{
    Step step = whole(QByteArray(), pauseMs);
    step.drop = true;
    return step;
}

namespace {

// The ports the kernel hands to every connection a process opens and to
// every listener on port 0 (as /proc says, else Linux's default).
QPair<int, int> ephemeralPorts()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        // simplified() turns the tab and line end into plain single spaces, so split(' ') yields
        // just the two numbers.
        const QList<QByteArray> ends = range.readAll().simplified().split(' ');
        bool lowRead = false;
        bool highRead = false;
        const int low = ends.value(0).toInt(&lowRead);
        const int high = ends.value(1).toInt(&highRead);
        if (lowRead && highRead && low <= high)
            return {low, high};
    }
    return {32768, 60999};
}

} // namespace

quint16 KelvoTest_TcpServer::unusedPort()
{
    // Outside the ephemeral range: a port taken from it may be taken again,
    // by a connection any process opens, in the moment after it was seen
    // free, and a server started on it later (a centre started again on
    // its ports) would then find it in use. Above the fixed ports the
    // demonstration centre and the X server listen on.
    constexpr int kLowest = 20000;
    const QPair<int, int> ephemeral = ephemeralPorts();
    // Counts the candidate ports on each side of the ephemeral range. For 32768 to 60999 that is
    // 12768 below (20000 to 32767) and 4536 above (61000 to 65535).
    const int below = qMax(0, ephemeral.first - kLowest);
    // The inner qMax keeps the upper part from reaching under kLowest when the ephemeral range
    // ends below it.
    const int above = qMax(0, 65535 - qMax(ephemeral.second, kLowest - 1));
    for (int tries = 0; below + above > 0 && tries < 100; ++tries) {
        const int pick = int(QRandomGenerator::global()->bounded(below + above));
        // One number covers both parts: with the counts above, pick 0 gives 20000, 12767 gives
        // 32767, 12768 gives 65535 and 17303 gives 61000.
        const int port = pick < below ? kLowest + pick : 65535 - (pick - below);
        QTcpServer probe;
        // Listening is the test of whether the port is free; the probe closes as it leaves scope,
        // which frees the port for the caller.
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return quint16(port);
    }
    // Reached when the ephemeral range leaves no room or a hundred tries found nothing free: the
    // kernel then picks a port, from its own range.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

KelvoTest_TcpServer::KelvoTest_TcpServer(quint16 port)
    : m_worker(new KelvoTest_TcpServerWorker)
{
    // Must come before listen(), which creates the QTcpServer: sockets belong to the thread that
    // makes them, and their signals need that thread's event loop.
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    KelvoTest_TcpServerWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, port] { return worker->listen(port); }, Qt::BlockingQueuedConnection, &m_port);
    // The blocking call has returned: the worker wrote these before.
    m_errorString = m_worker->listenError();
    m_addressInUse = m_worker->addressInUse();
}

KelvoTest_TcpServer::~KelvoTest_TcpServer()
{
    // The order is fixed: sockets are destroyed in their own thread while its event loop still
    // runs, then the loop ends, and the worker is deleted once no thread can be using it.
    QMetaObject::invokeMethod(m_worker, &KelvoTest_TcpServerWorker::shutdown, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

void KelvoTest_TcpServer::setRecording(bool on)
{
    m_worker->setRecording(on);
}

bool KelvoTest_TcpServer::isRecording() const
{
    return m_worker->isRecording();
}

void KelvoTest_TcpServer::setBacklogLimit(qint64 bytes)
{
    m_worker->setBacklogLimit(bytes);
}

void KelvoTest_TcpServer::setStreamBacklog(qint64 bytes)
{
    m_worker->setStreamBacklog(bytes);
}

void KelvoTest_TcpServer::setConnectScript(int connection, const Steps& steps)
{
    m_worker->setConnectScript(connection, steps);
}

void KelvoTest_TcpServer::setDefaultConnectScript(const Steps& steps)
{
    m_worker->setDefaultConnectScript(steps);
}

void KelvoTest_TcpServer::setHandler(const Handler& handler)
{
    m_worker->setHandler(handler);
}

void KelvoTest_TcpServer::send(int connection, const Steps& steps)
{
    KelvoTest_TcpServerWorker* worker = m_worker;
    // Returns before anything is written. Calls made from one thread keep their order, so a drop()
    // after a send() is also carried out after it.
    QMetaObject::invokeMethod(
        worker, [worker, connection, steps] { worker->send(connection, steps); }, Qt::QueuedConnection);
}

void KelvoTest_TcpServer::drop(int connection)
{
    KelvoTest_TcpServerWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, connection] { worker->drop(connection); }, Qt::QueuedConnection);
}

void KelvoTest_TcpServer::suspend()
{
    // Blocks so that the port already refuses clients on return. Called from a handler, it would
    // wait for the very thread it runs in and never return; resume() and keptConnections() share
    // this rule.
    QMetaObject::invokeMethod(m_worker, &KelvoTest_TcpServerWorker::suspend, Qt::BlockingQueuedConnection);
}

bool KelvoTest_TcpServer::resume()
{
    bool listening = false;
    QMetaObject::invokeMethod(m_worker, &KelvoTest_TcpServerWorker::resume, Qt::BlockingQueuedConnection, &listening);
    return listening;
}

int KelvoTest_TcpServer::connectionCount() const
{
    return m_worker->connectionCount();
}

QByteArray KelvoTest_TcpServer::received(int connection) const
{
    return m_worker->received(connection);
}

bool KelvoTest_TcpServer::isOpen(int connection) const
{
    return m_worker->isOpen(connection);
}

QList<int> KelvoTest_TcpServer::openConnections() const
{
    return m_worker->openConnections();
}

int KelvoTest_TcpServer::keptConnections() const
{
    KelvoTest_TcpServerWorker* worker = m_worker;
    int kept = 0;
    // Asked in the worker's thread, because its table of connections is not guarded by the mutex.
    QMetaObject::invokeMethod(
        worker, [worker] { return worker->keptConnections(); }, Qt::BlockingQueuedConnection, &kept);
    return kept;
}

bool KelvoTest_TcpServer::waitForConnections(int count, int timeoutMs) const
{
    return kelvoTestWaitFor([&] { return connectionCount() >= count; }, timeoutMs);
}

bool KelvoTest_TcpServer::waitForReceived(int connection, int bytes, int timeoutMs) const
{
    return kelvoTestWaitFor([&] { return received(connection).size() >= bytes; }, timeoutMs);
}

bool KelvoTest_TcpServer::waitForReceived(int connection, const QByteArray& text, int timeoutMs) const
{
    return kelvoTestWaitFor([&] { return received(connection).contains(text); }, timeoutMs);
}

bool KelvoTest_TcpServer::waitForClosed(int connection, int timeoutMs) const
{
    // The count is checked first, since a number not yet accepted is not open either and would
    // pass for a closed connection.
    return kelvoTestWaitFor([&] { return connection < connectionCount() && !isOpen(connection); }, timeoutMs);
}
