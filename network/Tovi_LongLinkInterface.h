#pragma once

#include "ToviNetworkHelperExport.h"
#include "Tovi_LongLinkCommander.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <typeinfo>

class Tovi_LongLinkSession;

// A long-lived TCP connection kept by a thread of its own. Every connection
// starts with onLoopStart, the commander's onLoopStart and the first message;
// received bytes are appended to one buffer handed to onReceive, which
// removes from its front what it used. When a connection fails or ends and
// reconnection is on, the link counts down (signal_ReconnectTimer(n), one
// step a second) and tries again (signal_Reconnect()); otherwise the loop
// ends, onLoopEnd runs once, and finished() follows.
//
// The socket, the buffer and every virtual hook live in the link's thread.
// The setters, sendRequest, stop, endLoop and the state readers may be used
// from any thread. The destructor stops the loop and waits for it; but by
// then the parts of a subclass are gone, so a class that overrides a hook
// stops the loop and waits for it first thing in its own destructor. A
// subclass whose thread still runs when this destructor begins ends the
// program with its name, before a hook can run on what is left of it.
class TOVI_EXPORT Tovi_LongLinkInterface : public QThread
{
    Q_OBJECT

public:
    using Commander = Tovi_LongLinkCommander;

    // What the heartbeat sends; every receiver of this system skips it.
    static const QByteArray& heartbeat();

    explicit Tovi_LongLinkInterface(QObject* parent = nullptr);
    ~Tovi_LongLinkInterface() override;

    // Set before start.
    void setFirstMsg(const QByteArray& message);
    QByteArray firstMsg() const;
    void setCommander(Commander* commander);
    Commander* commander() const { return m_commander.data(); }

    // Seconds without sending after which the heartbeat goes out; 0 or less
    // turns it off. Acts on a running link too.
    void setHeartSecs(int seconds);
    int heartSecs() const { return m_heartSecs; }
    // Off: a failed or lost connection ends the loop. Acts on a running link.
    void setNeedReconnect(bool on);
    bool needReconnect() const { return m_needReconnect; }

    // Countdown before a new attempt, in steps (default 5), and the length of
    // one step in milliseconds (default 1000).
    void setReconnectSecs(int steps);
    int reconnectSecs() const { return m_reconnectSecs; }
    void setReconnectStepMs(int ms);
    // Time allowed for one connection attempt (default 15000 ms).
    void setConnectTimeout(int ms);
    // The commander's tick in milliseconds (default 20; 100 on links whose
    // commander pumps slow work); while the commander is busy it runs every
    // tenth of this, at rest not at all.
    void setLoopInterval(int ms);
    int loopInterval() const { return m_loopInterval; }
    // A buffer that grows past this many bytes without the handler taking
    // them is a peer out of step: the connection is dropped (default 64 MiB).
    void setMaxBufferSize(int bytes);

    // Connects to host:port in the link's own thread. Ignored while running.
    void start(const QString& host, short port);
    // Ends the loop: the current connection is dropped and none follows.
    // Callable inside onReceive; bytes left in the buffer are not handed on.
    void stop();
    // Removes every connection of the four link-state signals, so nothing
    // shows or follows the state of a link being dropped.
    void disconnectLinkState();
    // Ends the current connection; a new one follows when reconnection is on.
    void endLoop();
    // Queues bytes for the current connection; from any thread. Bytes given
    // while no connection stands are dropped and false is returned. With
    // connection, the number of the connection they were queued for
    // (standingConnection() at that moment) is written there when sent.
    bool sendRequest(const QByteArray& bytes, quint64* connection = nullptr);
    // The connections of the link are numbered from 1 as they stand; the
    // number of the one standing now, 0 while none stands. A request sent
    // on a connection numbered below it can get no answer any more.
    quint64 standingConnection() const;

    // Raised by stop(); hand it to blocking calls made inside the handlers.
    const bool* abortFlag() const { return &m_abort; }
    bool isAborted() const;
    // Non-zero while a connection stands (after its first message was sent).
    quint8 connectedState() const { return m_connected; }
    bool isConnected() const { return m_connected != 0; }
    // A handler sets 1 when the stream is out of step: the buffer is cleared
    // and the connection dropped as soon as the handler returns.
    void setErrorFlag(qint16 value = 1) { m_errorFlag = value; }
    qint16 errorFlag() const { return m_errorFlag; }

    // Runs the commander's onLoop soon; from any thread.
    void wakeCommander();

    // The hooks, all run in the link's thread. onReceive gets the same buffer
    // object every time; what it leaves there waits for the next read. Its
    // default drops the bytes, so a link torn down while running never
    // reaches a hook that no longer exists.
    virtual void onReceive(QByteArray& buffer);
    virtual void onLoopStart();
    virtual void onLoopEnd();

signals:
    void signal_NetStateChanged(int state);
    // Emitted just before each signal_NetStateChanged, from the same thread:
    // connection is the number of the connection that stood up (state 1)
    // or ended (state 0). Queued, it comes after every message the link
    // read before the change: what is read on a connection is handled
    // before its end, whatever stands by the time it is handled.
    void signal_ConnectionChanged(quint64 connection, int state);
    void signal_Reconnect();
    void signal_ReconnectTimer(int count);
    void signal_ReconnectError();

protected:
    void run() override;

private:
    friend class Tovi_LongLinkSession;

    void postWake();
    QList<QByteArray> takeOutgoing();
    void setConnected(bool connected);
    // The session reports through these; the link emits its own signals.
    void notifyNetState(int state);
    void notifyReconnect() { emit signal_Reconnect(); }
    void notifyReconnectTimer(int count) { emit signal_ReconnectTimer(count); }
    void notifyReconnectError() { emit signal_ReconnectError(); }

    mutable QMutex m_mutex;
    QString m_host;
    quint16 m_port = 0;
    QByteArray m_firstMsg;
    QList<QByteArray> m_outgoing;
    // Counts the connections that stood; under m_mutex.
    quint64 m_connectionNumber = 0;
    Tovi_LongLinkSession* m_session = nullptr;

    QPointer<Commander> m_commander;
    // The class of the object that started the thread last.
    const std::type_info* m_startedAs = nullptr;
    bool m_abort = false;
    std::atomic<quint8> m_connected{0};
    std::atomic<qint16> m_errorFlag{0};
    std::atomic<int> m_loopInterval{20};
    std::atomic<int> m_heartSecs{0};
    std::atomic<bool> m_needReconnect{false};
    std::atomic<int> m_reconnectSecs{5};
    std::atomic<int> m_reconnectStepMs{1000};
    std::atomic<int> m_connectTimeoutMs{15000};
    std::atomic<int> m_maxBufferSize{64 * 1024 * 1024};
    std::atomic<bool> m_endConnection{false};
    std::atomic<bool> m_commanderWake{false};
    std::atomic<bool> m_wakePending{false};
};
