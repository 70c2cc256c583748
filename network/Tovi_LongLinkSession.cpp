/*
 * Runs a link's TCP connection as a state machine on a private event loop: connect, exchange
 * bytes, tear down, count down, connect again, until the link is aborted or wants no reconnect.
 * Socket and timer signals drive the steps; received bytes gather in one buffer from which the
 * link's handler takes what it can use. Flags on the link are only requests, which checkFlags()
 * turns into a call of endConnection() or finish(). The state is set before any call that may
 * signal back, so late or repeated signals find nothing left to do.
 */
#include "Tovi_LongLinkSession.h"

#include "Tovi_LongLinkInterface.h"
#include "Tovi_TcpSocket.h"

#include <QMutexLocker>
#include <QNetworkProxy>
#include <climits>

Tovi_LongLinkSession::Tovi_LongLinkSession(Tovi_LongLinkInterface* link)
    : m_link(link)
{
    // Connects directly, even when the application has a default proxy set.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    for (QTimer* timer : {&m_connectTimer, &m_heartTimer, &m_loopTimer, &m_countdownTimer})
        timer->setSingleShot(true);

    connect(&m_socket, &QTcpSocket::connected, this, &Tovi_LongLinkSession::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &Tovi_LongLinkSession::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &Tovi_LongLinkSession::onSocketEnded);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &Tovi_LongLinkSession::onSocketEnded);
    connect(&m_socket, &QTcpSocket::bytesWritten, this, &Tovi_LongLinkSession::onBytesWritten);
    connect(&m_connectTimer, &QTimer::timeout, this, &Tovi_LongLinkSession::endConnection);
    // Going through write() arms the single-shot timer again, so heartbeats repeat while the line
    // is idle.
    connect(&m_heartTimer, &QTimer::timeout, this, [this] { write(Tovi_LongLinkInterface::heartbeat()); });
    connect(&m_loopTimer, &QTimer::timeout, this, &Tovi_LongLinkSession::onLoopTick);
    connect(&m_countdownTimer, &QTimer::timeout, this, &Tovi_LongLinkSession::countdown);
}

void Tovi_LongLinkSession::exec()
{
    if (m_link->isAborted())
        return;
    // The attempt may fail at once and reach finish() from inside this call. Its quit() has no
    // effect on a loop not yet running, so entering the loop then would never return; hence the
    // state test.
    connectNow();
    if (m_state != Finished)
        m_loop.exec();
}

void Tovi_LongLinkSession::flush()
{
    if (m_state != Connected)
        return;
    for (const QByteArray& bytes : m_link->takeOutgoing())
        write(bytes);
}

void Tovi_LongLinkSession::wake()
{
    // Cleared before the queue is read: clearing it afterwards could wipe out a mark set in
    // between.
    m_link->m_wakePending = false;
    if (m_state == Connected) {
        flush();
        // Only a changed interval restarts the timer here; doing so on every wake-up would keep
        // pushing the heartbeat away.
        if (m_armedHeartSecs != m_link->m_heartSecs)
            armHeartbeat();
        // Reads and clears in one step, so a wake-up set by another thread at this moment is
        // either seen now or kept.
        if (m_link->m_commanderWake.exchange(false))
            onLoopTick();
    }
    checkFlags();
}

void Tovi_LongLinkSession::connectNow()
{
    m_state = Connecting;
    // Requests left from the time between connections must not end the new one in checkFlags().
    m_link->m_errorFlag = 0;
    m_link->m_endConnection = false;
    QString host;
    quint16 port = 0;
    {
        QMutexLocker lock(&m_link->m_mutex);
        host = m_link->m_host;
        port = m_link->m_port;
    }
    m_socket.abort();
    // Started before connectToHost(): if that fails at once, endConnection() stops the timer,
    // which would otherwise be started after the end.
    m_connectTimer.start(m_link->m_connectTimeoutMs);
    m_socket.connectToHost(host, port);
}

void Tovi_LongLinkSession::onConnected()
{
    if (m_state != Connecting)
        return;
    m_connectTimer.stop();
    m_state = Connected;
    // Turns off the gathering of small packets, so short messages leave without delay.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_buffer.clear();

    m_link->onLoopStart();
    Tovi_LongLinkCommander* commander = m_link->commander();
    if (commander)
        commander->onLoopStart();
    const QByteArray first = m_link->firstMsg();
    if (!first.isEmpty())
        write(first);
    armHeartbeat();
    // Connected only now, so that requests of other threads always follow
    // the first message.
    m_link->setConnected(true);
    m_link->notifyNetState(1);
    // A wake-up that came while connecting is not lost.
    if (commander && (m_link->m_commanderWake.exchange(false) || commander->busy()))
        m_loopTimer.start(0);
    checkFlags();
}

void Tovi_LongLinkSession::onReadyRead()
{
    // A handler that spins an event loop of its own must not be entered
    // again; the bytes wait until it returns.
    if (m_inHandler)
        return;
    // Loops because readyRead signals that came while the handler ran were ignored above; their
    // bytes are picked up here.
    while (m_state == Connected && m_socket.bytesAvailable() > 0) {
        // The buffer stays the only owner of its bytes, so the handler's
        // removals from the front never copy the whole read.
        const int before = m_buffer.size();
        if (before == 0)
            m_buffer = m_socket.readAll();
        else
            m_buffer.append(m_socket.readAll());
        // Counts only the new bytes: with 100 left over and 40 read, 140 - 100 gives 40.
        Tovi_TcpSocket::count(Tovi_TcpSocket::Received, quint64(m_buffer.size() - before));
        m_inHandler = true;
        m_link->onReceive(m_buffer);
        m_inHandler = false;
        // An end asked for during the handler is carried out now. m_inHandler is already false, or
        // endConnection() would only postpone it again.
        if (m_endAfterHandler) {
            m_endAfterHandler = false;
            endConnection();
        }
        // The size limit is tested after the handler had its turn, so it bounds the bytes left
        // unconsumed.
        checkFlags();
    }
}

void Tovi_LongLinkSession::onSocketEnded()
{
    // Bytes that came in with the close still reach the handler.
    if (m_state == Connected)
        onReadyRead();
    endConnection();
}

void Tovi_LongLinkSession::onBytesWritten(qint64 bytes)
{
    Tovi_TcpSocket::count(Tovi_TcpSocket::Sent, quint64(bytes));
}

// Called by the timer and directly by wake(), so a pending tick is stopped first. While the
// commander is busy the next tick comes after a tenth of the interval, but at least 1 ms: 50 gives
// 5, and 5 gives 1 instead of a timer of 0 that would spin the loop.
void Tovi_LongLinkSession::onLoopTick()
{
    m_loopTimer.stop();
    Tovi_LongLinkCommander* commander = m_link->commander();
    if (!commander || m_state != Connected)
        return;
    if (m_inHandler) {
        m_loopTimer.start(m_link->m_loopInterval);
        return;
    }
    commander->onLoop();
    checkFlags();
    // At rest the loop sleeps until the commander is woken.
    if (m_state == Connected && commander->busy())
        m_loopTimer.start(qMax(1, m_link->m_loopInterval / 10));
}

// Runs once per step while waiting. Starting from 3 it reports 3, 2 and 1, one step apart, and
// connects on the fourth call; starting from 0 it connects on the first.
void Tovi_LongLinkSession::countdown()
{
    if (m_link->isAborted()) {
        finish();
        return;
    }
    if (m_countdown > 0) {
        m_link->notifyReconnectTimer(m_countdown);
        --m_countdown;
        m_countdownTimer.start(m_link->m_reconnectStepMs);
        return;
    }
    // Asked again, since the answer may have changed during the wait.
    if (!m_link->needReconnect()) {
        finish();
        return;
    }
    m_link->notifyReconnect();
    connectNow();
}

void Tovi_LongLinkSession::checkFlags()
{
    // While waiting there is no connection to end, so only an abort counts.
    if (m_state == Waiting) {
        if (m_link->isAborted())
            finish();
        return;
    }
    if (m_state != Connecting && m_state != Connected)
        return;
    if (m_link->isAborted() || m_link->m_errorFlag != 0 || m_link->m_endConnection
        || m_buffer.size() > m_link->m_maxBufferSize) {
        endConnection();
    }
}

void Tovi_LongLinkSession::endConnection()
{
    if (m_state != Connecting && m_state != Connected)
        return;
    // Not under the feet of a handler that spins an event loop: the buffer
    // it holds stays as it is until it returns.
    if (m_inHandler) {
        m_endAfterHandler = true;
        return;
    }
    const bool wasConnected = m_state == Connected;
    // Set before abort(), whose disconnected signal comes back through onSocketEnded() at once and
    // must find the connection already ending.
    m_state = Ending;
    m_connectTimer.stop();
    m_heartTimer.stop();
    m_loopTimer.stop();
    m_socket.abort();
    m_buffer.clear();
    m_link->m_errorFlag = 0;
    m_link->m_endConnection = false;

    const bool aborted = m_link->isAborted();
    // A connection that was up is reported as down; an attempt that never got through is reported
    // as a failed one, unless the link was aborted.
    if (wasConnected) {
        m_link->setConnected(false);
        if (Tovi_LongLinkCommander* commander = m_link->commander())
            commander->onLoopEnd();
        m_link->notifyNetState(0);
    } else if (!aborted) {
        m_link->notifyReconnectError();
    }

    if (aborted || !m_link->needReconnect()) {
        finish();
        return;
    }
    m_state = Waiting;
    m_countdown = m_link->m_reconnectSecs;
    // Through the event loop, also without a countdown: the socket must not
    // connect again from within its own end-of-connection signal.
    m_countdownTimer.start(0);
}

void Tovi_LongLinkSession::finish()
{
    m_state = Finished;
    m_connectTimer.stop();
    m_heartTimer.stop();
    m_loopTimer.stop();
    m_countdownTimer.stop();
    m_socket.abort();
    m_loop.quit();
}

void Tovi_LongLinkSession::write(const QByteArray& bytes)
{
    // Any write postpones the heartbeat, so one is sent only after a full interval without writes.
    m_socket.write(bytes);
    armHeartbeat();
}

void Tovi_LongLinkSession::armHeartbeat()
{
    // Read once, so that the value remembered for wake() is the one the timer uses.
    const int seconds = m_link->m_heartSecs;
    m_armedHeartSecs = seconds;
    // Capped at 2147483 seconds, because the product in milliseconds must fit an int. Zero or less
    // turns the heartbeat off.
    if (m_state == Connected && seconds > 0)
        m_heartTimer.start(qMin(seconds, INT_MAX / 1000) * 1000);
    else
        m_heartTimer.stop();
}
