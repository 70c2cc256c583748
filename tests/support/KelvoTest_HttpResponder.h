#pragma once

#include "KelvoTest_TcpServer.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>

// A small HTTP/1.1 server on 127.0.0.1 for tests, built on
// KelvoTest_TcpServer. Each request target (path and query, as sent) gets
// its scripted response, or what the handler makes of it, or the default
// one (404 with an empty body). Every response closes the connection.
// Targets and heads are recorded while its server records.
class KelvoTest_HttpResponder
{
public:
    enum Failure {
        NoFailure,
        // Announces the whole body, sends half of it, then closes.
        DropMidBody,
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        // Wait before anything of the response is sent, in ms.
        int delayMs = 0;
        Failure failure = NoFailure;
        // Chunked transfer encoding instead of Content-Length.
        bool chunked = false;
        // Further header lines, as written (without their line ends).
        QList<QByteArray> headers;
        // Offsets into the response bytes (head included) at which they are
        // written apart, 10 ms from each other.
        QList<int> splits;
        // Kept back, nothing of it sent, until release(), so a test decides
        // when the request it answers ends; the server answers other
        // requests meanwhile.
        bool held = false;
        // The body goes this many times back to back, its length not
        // announced: it ends with the connection (kEndless: never); with
        // trickleMs, each time after the first waits that long.
        int repeat = 1;
        int trickleMs = 0;
        // Bytes of a streamed body sent once, before its repeats.
        QByteArray lead;
        // When not empty, the head as written in place of the one made of
        // status, chunked and headers: the status line and header lines
        // with their line ends, and the blank line that ends the head only
        // when it holds one. The body follows as it would follow any head.
        QByteArray rawHead;
    };

    // Fills the response for a target without a scripted one and returns
    // true, or returns false for the default; called in the server's thread.
    using Handler = std::function<bool(const QString& target, Response* response)>;

    // A repeat no client waits for.
    static constexpr int kEndless = std::numeric_limits<int>::max();

    static Response ok(const QByteArray& body);
    // lead, then body sent `repeat` times, trickleMs apart (see Response).
    static Response stream(const QByteArray& body, int repeat, int trickleMs = 0, const QByteArray& lead = {});
    static Response status(int code);

    // Listens on `port` of 127.0.0.1; 0 takes a free one.
    explicit KelvoTest_HttpResponder(quint16 port = 0);

    quint16 port() const { return m_server.port(); }
    // "http://127.0.0.1:<port>" followed by target.
    QString url(const QString& target) const;

    void setResponse(const QString& target, const Response& response);
    // The target answered by the handler or the default again.
    void removeResponse(const QString& target);
    void setDefaultResponse(const Response& response);
    void setHandler(const Handler& handler);
    // Sends every held response kept back, each on its own connection (one
    // the client closed meanwhile gets nothing), and those to come at once.
    void release();
    // Sends the held response kept back for this connection alone; the
    // others stay held, and later ones are held as before.
    void release(int connection);
    // The connections whose held responses are kept back now, in the order
    // their requests came; one the client closed stays listed until
    // release().
    QList<int> heldConnections() const;

    // Request targets in the order they came.
    QStringList requests() const;
    // The request heads (request line and headers) in the order they came.
    QList<QByteArray> requestHeads() const;

    KelvoTest_TcpServer& server() { return m_server; }

private:
    struct Held
    {
        int connection = 0;
        Response response;
    };

    KelvoTest_TcpServer::Steps answer(int connection, QByteArray& pending);
    static KelvoTest_TcpServer::Steps stepsOf(const Response& response);
    // Sends each on its connection; called outside m_mutex.
    void sendHeld(const QList<Held>& held);

    mutable QMutex m_mutex;
    QHash<QString, Response> m_responses;
    Response m_default;
    Handler m_handler;
    QStringList m_requests;
    QList<QByteArray> m_heads;
    // Under m_mutex with m_released, so that a response held back while
    // release() runs is either taken and sent by it or sent at once. What
    // is kept back at the end goes with the responder, unsent: its server
    // goes first and closes every connection.
    QList<Held> m_held;
    bool m_released = false;
    // Last, so that it goes first: its thread runs the handler, which uses
    // every member above.
    KelvoTest_TcpServer m_server;
};
