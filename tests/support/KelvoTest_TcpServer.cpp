#include "KelvoTest_TcpServer.h"

#include "KelvoTest_TcpServerWorker.h"

#include <QTcpServer>
#include <QTest>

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

KelvoTest_TcpServer::Step KelvoTest_TcpServer::close(int pauseMs)
{
    Step step = whole(QByteArray(), pauseMs);
    step.drop = true;
    return step;
}

quint16 KelvoTest_TcpServer::unusedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

KelvoTest_TcpServer::KelvoTest_TcpServer()
    : m_worker(new KelvoTest_TcpServerWorker)
{
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &KelvoTest_TcpServerWorker::listen, Qt::BlockingQueuedConnection, &m_port);
}

KelvoTest_TcpServer::~KelvoTest_TcpServer()
{
    QMetaObject::invokeMethod(m_worker, &KelvoTest_TcpServerWorker::shutdown, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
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
    QMetaObject::invokeMethod(
        worker, [worker, connection, steps] { worker->send(connection, steps); }, Qt::QueuedConnection);
}

void KelvoTest_TcpServer::drop(int connection)
{
    KelvoTest_TcpServerWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, connection] { worker->drop(connection); }, Qt::QueuedConnection);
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

bool KelvoTest_TcpServer::waitForConnections(int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return connectionCount() >= count; }, timeoutMs);
}

bool KelvoTest_TcpServer::waitForReceived(int connection, int bytes, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return received(connection).size() >= bytes; }, timeoutMs);
}

bool KelvoTest_TcpServer::waitForReceived(int connection, const QByteArray& text, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return received(connection).contains(text); }, timeoutMs);
}

bool KelvoTest_TcpServer::waitForClosed(int connection, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return connection < connectionCount() && !isOpen(connection); }, timeoutMs);
}
