#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class Tovi_LongLinkInterface;

// The part of a long link that lives in the link's thread: the socket, the
// receive buffer, the timers and the event loop that drives them. Made and
// run by Tovi_LongLinkInterface::run; other threads reach it only through
// queued calls of wake().
class Tovi_LongLinkSession : public QObject
{
    Q_OBJECT

public:
    explicit Tovi_LongLinkSession(Tovi_LongLinkInterface* link);

    // Runs connections until the loop ends.
    void exec();
    // Writes the link's queued requests, in order.
    void flush();

public slots:
    void wake();

private:
    enum State { Idle, Connecting, Connected, Ending, Waiting, Finished };

    void connectNow();
    void onConnected();
    void onReadyRead();
    void onSocketEnded();
    void onBytesWritten(qint64 bytes);
    void onLoopTick();
    void countdown();
    void checkFlags();
    void endConnection();
    void finish();
    void write(const QByteArray& bytes);
    void armHeartbeat();

    Tovi_LongLinkInterface* const m_link;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    QTimer m_heartTimer;
    QTimer m_loopTimer;
    QTimer m_countdownTimer;
    QEventLoop m_loop;
    QByteArray m_buffer;
    State m_state = Idle;
    int m_countdown = 0;
    int m_armedHeartSecs = 0;
    bool m_inHandler = false;
    bool m_endAfterHandler = false;
};
