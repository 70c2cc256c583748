#pragma once

#include "KelvoTest_TcpServer.h"

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>

class QTcpServer;
class QTcpSocket;

// The thread side of KelvoTest_TcpServer: the listening socket, the
// connections and their queues of pieces to write. The records and the
// scripts are shared with the test's thread under a mutex.
class KelvoTest_TcpServerWorker : public QObject
{
    Q_OBJECT

public:
    KelvoTest_TcpServerWorker();
    ~KelvoTest_TcpServerWorker() override;

    // Any thread.
    void setConnectScript(int connection, const KelvoTest_TcpServer::Steps& steps);
    void setDefaultConnectScript(const KelvoTest_TcpServer::Steps& steps);
    void setHandler(const KelvoTest_TcpServer::Handler& handler);
    void setRecording(bool on);
    bool isRecording() const;
    void setBacklogLimit(qint64 bytes);
    void setStreamBacklog(qint64 bytes);
    int connectionCount() const;
    QByteArray received(int connection) const;
    bool isOpen(int connection) const;
    QList<int> openConnections() const;

    // The server's thread.
    quint16 listen(quint16 port);
    void shutdown();
    void send(int connection, const KelvoTest_TcpServer::Steps& steps);
    void drop(int connection);
    void suspend();
    bool resume();
    int keptConnections() const { return m_connections.size(); }

    // Written by listen(), read once it has returned.
    QString listenError() const { return m_listenError; }
    bool addressInUse() const { return m_addressInUse; }

private:
    struct Piece
    {
        QByteArray bytes;
        int pauseMs = 0;
        int repeat = 1;
        int everyMs = 0;
        // Bytes of the current time already written.
        int written = 0;
        bool drop = false;
        quint64 serial = 0;
        bool waiting = false;
        bool due = false;
    };
    struct Connection
    {
        QTcpSocket* socket = nullptr;
        QByteArray pending;
        QList<Piece> queue;
    };

    void onNewConnection();
    void onReadyRead(int id);
    void onClosed(int id);
    void pump(int id);
    // Bytes of the connection not yet handed to the socket or not yet sent.
    qint64 backlog(const Connection& connection) const;

    mutable QMutex m_mutex;
    int m_accepted = 0;
    QHash<int, QByteArray> m_received;
    QSet<int> m_open;
    QMap<int, KelvoTest_TcpServer::Steps> m_scripts;
    KelvoTest_TcpServer::Steps m_defaultScript;
    KelvoTest_TcpServer::Handler m_handler;
    bool m_recording = true;
    qint64 m_backlogLimit = 0;
    qint64 m_streamBacklog = 4 * 1024 * 1024;

    QTcpServer* m_server = nullptr;
    quint16 m_listenPort = 0;
    QString m_listenError;
    bool m_addressInUse = false;
    QHash<int, Connection> m_connections;
    quint64 m_lastSerial = 0;
};
