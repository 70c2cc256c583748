/*
 * Turns connections on a local socket into a wake-up signal, with one clock, started by start()
 * and restarted at each raise, to hold back knocks that follow too closely.
 */
#include "KelvoAnalyst_WatchDog.h"

#include "KelvoLogging.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>

KelvoAnalyst_WatchDog::KelvoAnalyst_WatchDog(const QString& serverPath, int quietMs, QObject* parent)
    : QObject(parent)
    , m_serverPath(serverPath)
    , m_quietMs(quietMs)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &KelvoAnalyst_WatchDog::onNewConnection);
}

KelvoAnalyst_WatchDog::~KelvoAnalyst_WatchDog()
{
    if (isListening())
        stop();
}

bool KelvoAnalyst_WatchDog::start()
{
    if (isListening())
        return true;
    // A socket file left behind on Unix would make listen() fail. The name is removed whoever
    // holds it, so the caller must know that this is the first copy.
    QLocalServer::removeServer(m_serverPath);
    if (!m_server->listen(m_serverPath)) {
        qCWarning(lcShell) << "WatchDog cannot listen:" << m_server->errorString();
        return false;
    }
    m_sinceLastWake.start();
    return true;
}

void KelvoAnalyst_WatchDog::stop()
{
    if (!isListening())
        return;
    m_server->close();
    qCDebug(lcShell) << "dog quit";
}

bool KelvoAnalyst_WatchDog::isListening() const
{
    return m_server->isListening();
}

void KelvoAnalyst_WatchDog::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Nothing a peer sends is read: its connecting is the whole message.
        // The answer tells it that this copy took it.
        socket->write("1", 1);
        socket->flush();
        // abort() discards unsent data, hence the flush before it.
        socket->abort();
        socket->deleteLater();
        // Strictly more: with 4000, a knock at 4000 ms is dropped and one at 4001 raises.
        if (m_sinceLastWake.elapsed() > m_quietMs) {
            m_sinceLastWake.restart();
            emit dogwakeup();
            qCDebug(lcShell) << "WatchDog Worked!!!!!";
        }
    }
}
