#pragma once

#include "KelvoTest_TcpServer.h"

#include <QMap>
#include <QMutex>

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
    int connectionCount() const;
    QByteArray received(int connection) const;
    bool isOpen(int connection) const;

    // The server's thread.
    quint16 listen();
    void shutdown();
    void send(int connection, const KelvoTest_TcpServer::Steps& steps);
    void drop(int connection);

private:
    struct Piece
    {
        QByteArray bytes;
        int pauseMs = 0;
        int repeat = 1;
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

    mutable QMutex m_mutex;
    QList<QByteArray> m_received;
    QList<bool> m_open;
    QMap<int, KelvoTest_TcpServer::Steps> m_scripts;
    KelvoTest_TcpServer::Steps m_defaultScript;
    KelvoTest_TcpServer::Handler m_handler;

    QTcpServer* m_server = nullptr;
    QList<Connection> m_connections;
    quint64 m_lastSerial = 0;
};
