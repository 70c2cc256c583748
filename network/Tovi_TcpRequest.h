#pragma once

#include "ToviNetworkHelperExport.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

// A one-shot request: connects, sends a text once (as GBK bytes) and
// collects the reply without blocking the caller. signal_Result comes
// exactly once per request, from the event loop of the object's thread and
// never from within request(): with the reply decoded from GBK, or with a
// null pointer when no reply came within the time-out (15 s by default).
// In one-line mode the reply is the first line (without its line end); the
// peer closing the connection also ends it. Otherwise the reply is all the
// peer sends until it closes. stop() abandons the request: no signal follows.
class TOVI_EXPORT Tovi_TcpRequest : public QObject
{
    Q_OBJECT

public:
    explicit Tovi_TcpRequest(QObject* parent = nullptr);
    ~Tovi_TcpRequest() override;

    void setOneLine(bool on);
    void setTimeout(int ms);
    // Ignored while a request runs.
    void request(const QString& host, unsigned short port, const QString& text);
    void stop();

signals:
    void signal_Result(QSharedPointer<QString> reply);

private:
    void onReadyRead();
    void onClosed();
    void finish(bool replied);

    QTcpSocket m_socket;
    QTimer m_timer;
    QByteArray m_reply;
    bool m_oneLine = false;
    bool m_running = false;
    bool m_inRequest = false;
};
