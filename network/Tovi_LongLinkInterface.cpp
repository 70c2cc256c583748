/*
 * Runs one session object in the link's own thread and lets other threads steer it. The timing
 * settings are atomics; the address, the outgoing queue, the connection number and the session
 * pointer share m_mutex. run() publishes the session while its loop runs, and other threads reach
 * it by a queued "wake" posted under that mutex. setConnected() ties queued bytes to one
 * connection, so sendRequest() accepts none before a connection stands.
 */
#include "Tovi_LongLinkInterface.h"

#include "Tovi_Flag.h"
#include "Tovi_LongLinkSession.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <cxxabi.h>

const QByteArray& Tovi_LongLinkInterface::heartbeat()
{
    static const QByteArray bytes("\r\n");
    return bytes;
}

Tovi_LongLinkInterface::Tovi_LongLinkInterface(QObject* parent)
    : QThread(parent)
{
}

Tovi_LongLinkInterface::~Tovi_LongLinkInterface()
{
    // The subclass part is already gone and typeid(*this) would name this class, so the type
    // stored by start() is compared instead.
    if (isRunning() && m_startedAs && *m_startedAs != typeid(Tovi_LongLinkInterface)) {
        char* const name = abi::__cxa_demangle(m_startedAs->name(), nullptr, nullptr, nullptr);
        qFatal("%s destroyed with its link thread running: its destructor must stop it and wait for it",
               name ? name : m_startedAs->name());
    }
    stop();
    wait();
    if (m_commander)
        m_commander->m_link = nullptr;
}

void Tovi_LongLinkInterface::setFirstMsg(const QByteArray& message)
{
    QMutexLocker lock(&m_mutex);
    m_firstMsg = message;
}

QByteArray Tovi_LongLinkInterface::firstMsg() const
{
    QMutexLocker lock(&m_mutex);
    return m_firstMsg;
}

void Tovi_LongLinkInterface::setCommander(Commander* commander)
{
    if (m_commander)
        m_commander->m_link = nullptr;
    m_commander = commander;
    if (commander)
        commander->m_link = this;
}

void Tovi_LongLinkInterface::setHeartSecs(int seconds)
{
    m_heartSecs = seconds;
    postWake();
}

void Tovi_LongLinkInterface::setNeedReconnect(bool on)
{
    m_needReconnect = on;
}

void Tovi_LongLinkInterface::setReconnectSecs(int steps)
{
    m_reconnectSecs = qMax(0, steps);
}

void Tovi_LongLinkInterface::setReconnectStepMs(int ms)
{
    m_reconnectStepMs = qMax(1, ms);
}

void Tovi_LongLinkInterface::setConnectTimeout(int ms)
{
    m_connectTimeoutMs = qMax(1, ms);
}

void Tovi_LongLinkInterface::setLoopInterval(int ms)
{
    m_loopInterval = qMax(1, ms);
}

void Tovi_LongLinkInterface::setMaxBufferSize(int bytes)
{
    m_maxBufferSize = qMax(1, bytes);
}

void Tovi_LongLinkInterface::start(const QString& host, short port)
{
    if (isRunning())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_host = host;
        // The port comes as a short: 40000 arrives as -25536 and the cast turns it back.
        m_port = quint16(port);
    }
    // Clears what an earlier run left before the thread starts; an old stop() would otherwise end
    // this run too.
    toviSetFlag(&m_abort, false);
    m_endConnection = false;
    m_errorFlag = 0;
    m_startedAs = &typeid(*this);
    QThread::start();
}

void Tovi_LongLinkInterface::stop()
{
    toviSetFlag(&m_abort, true);
    postWake();
}

void Tovi_LongLinkInterface::disconnectLinkState()
{
    disconnect(this, &Tovi_LongLinkInterface::signal_NetStateChanged, nullptr, nullptr);
    disconnect(this, &Tovi_LongLinkInterface::signal_ConnectionChanged, nullptr, nullptr);
    disconnect(this, &Tovi_LongLinkInterface::signal_Reconnect, nullptr, nullptr);
    disconnect(this, &Tovi_LongLinkInterface::signal_ReconnectError, nullptr, nullptr);
    disconnect(this, &Tovi_LongLinkInterface::signal_ReconnectTimer, nullptr, nullptr);
}

void Tovi_LongLinkInterface::endLoop()
{
    m_endConnection = true;
    postWake();
}

bool Tovi_LongLinkInterface::sendRequest(const QByteArray& bytes, quint64* connection)
{
    QMutexLocker lock(&m_mutex);
    // The connected state changes under this mutex, so bytes queued here
    // always belong to the connection that stands now.
    if (!m_connected || !m_session)
        return false;
    m_outgoing.append(bytes);
    if (connection)
        *connection = m_connectionNumber;
    // In the link's thread the session is flushed directly. The lock is released first, since
    // m_mutex is not recursive and takeOutgoing() locks it again; the session stays alive, as only
    // this thread destroys it.
    if (QThread::currentThread() == this) {
        Tovi_LongLinkSession* session = m_session;
        lock.unlock();
        session->flush();
    } else if (!m_wakePending.exchange(true)) {
        // A wake already pending covers these bytes too, so a burst of requests posts one event.
        QMetaObject::invokeMethod(m_session, "wake", Qt::QueuedConnection);
    }
    return true;
}

bool Tovi_LongLinkInterface::isAborted() const
{
    return toviFlagRaised(&m_abort);
}

void Tovi_LongLinkInterface::wakeCommander()
{
    m_commanderWake = true;
    postWake();
}

void Tovi_LongLinkInterface::onReceive(QByteArray& buffer)
{
    buffer.clear();
}

void Tovi_LongLinkInterface::onLoopStart() { }

void Tovi_LongLinkInterface::onLoopEnd() { }

void Tovi_LongLinkInterface::run()
{
    {
        Tovi_LongLinkSession session(this);
        {
            QMutexLocker lock(&m_mutex);
            m_session = &session;
        }
        session.exec();
        // Declared after the session, the lock is released before the session is destroyed; with
        // m_session null, no thread can post to it by then.
        QMutexLocker lock(&m_mutex);
        m_session = nullptr;
        m_outgoing.clear();
    }
    onLoopEnd();
}

void Tovi_LongLinkInterface::postWake()
{
    QMutexLocker lock(&m_mutex);
    // Posted under the mutex, so run() cannot destroy the session meanwhile; with no session the
    // wake is dropped and the flag left alone.
    if (m_session && !m_wakePending.exchange(true))
        QMetaObject::invokeMethod(m_session, "wake", Qt::QueuedConnection);
}

QList<QByteArray> Tovi_LongLinkInterface::takeOutgoing()
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> taken;
    taken.swap(m_outgoing);
    return taken;
}

void Tovi_LongLinkInterface::setConnected(bool connected)
{
    QMutexLocker lock(&m_mutex);
    m_connected = connected ? 1 : 0;
    // The number rises only when a connection stands up. On its end the queue is emptied, so bytes
    // meant for connection 1 never go out on connection 2.
    if (connected)
        ++m_connectionNumber;
    else
        m_outgoing.clear();
}

void Tovi_LongLinkInterface::notifyNetState(int state)
{
    quint64 connection = 0;
    {
        // Released before the signals: a directly connected slot may call standingConnection() or
        // sendRequest(), which lock it too. After an end the number is still that of the ended
        // connection.
        QMutexLocker lock(&m_mutex);
        connection = m_connectionNumber;
    }
    emit signal_ConnectionChanged(connection, state);
    emit signal_NetStateChanged(state);
}

quint64 Tovi_LongLinkInterface::standingConnection() const
{
    QMutexLocker lock(&m_mutex);
    return m_connected ? m_connectionNumber : 0;
}
