/*
 * Answers HTTP requests with scripted responses over a KelvoTest_TcpServer. The server calls
 * answer(), which cuts the head out of the pending bytes, records it, picks a response under
 * m_mutex and has stepsOf() turn it into the steps the server plays. A held response is parked in
 * m_held instead, and release() later sends it through the same stepsOf(). The test's thread and
 * the server's share the scripts, records and held list, so these are touched only under the mutex
 * once the server is running.
 */
#include "KelvoTest_HttpResponder.h"

#include <QMutexLocker>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Cuts the body into chunks of 1000 bytes: 2500 bytes go as "3e8", "3e8" and "1f4", then the zero
// chunk. An empty body gives the zero chunk alone.
QByteArray chunkedBody(const QByteArray& body)
{
    const int chunk = 1000;
    QByteArray out;
    // Each chunk's size line ("3e8\r\n") and end, and the last chunk.
    out.reserve(body.size() + (body.size() / chunk + 1) * 7 + 5);
    for (int from = 0; from < body.size(); from += chunk) {
        const QByteArray piece = body.mid(from, chunk);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

} // namespace

KelvoTest_HttpResponder::Response KelvoTest_HttpResponder::ok(const QByteArray& body)
{
    Response response;
    response.body = body;
    return response;
}

// The repeat must be above 1 for stepsOf() to treat the response as streamed; with 1 the length is
// announced and the lead is not sent.
KelvoTest_HttpResponder::Response KelvoTest_HttpResponder::stream(const QByteArray& body, int repeat, int trickleMs,
                                                                  const QByteArray& lead)
{
    Response response = ok(body);
    response.repeat = repeat;
    response.trickleMs = trickleMs;
    response.lead = lead;
    return response;
}

// The reason phrase doubles as the body, so a 404 carries "Not Found".
KelvoTest_HttpResponder::Response KelvoTest_HttpResponder::status(int code)
{
    Response response;
    response.status = code;
    response.body = reasonOf(code);
    return response;
}

KelvoTest_HttpResponder::KelvoTest_HttpResponder(quint16 port)
    : m_server(port)
{
    m_default = status(404);
    m_server.setHandler([this](int connection, QByteArray& pending) { return answer(connection, pending); });
}

QString KelvoTest_HttpResponder::url(const QString& target) const
{
    // The target is put in last, so percent escapes in it, such as %20, are not taken for place
    // markers.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(target);
}

void KelvoTest_HttpResponder::setResponse(const QString& target, const Response& response)
{
    QMutexLocker lock(&m_mutex);
    m_responses.insert(target, response);
}

void KelvoTest_HttpResponder::removeResponse(const QString& target)
{
    QMutexLocker lock(&m_mutex);
    m_responses.remove(target);
}

void KelvoTest_HttpResponder::setDefaultResponse(const Response& response)
{
    QMutexLocker lock(&m_mutex);
    m_default = response;
}

void KelvoTest_HttpResponder::setHandler(const Handler& handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = handler;
}

void KelvoTest_HttpResponder::release()
{
    QList<Held> held;
    {
        QMutexLocker lock(&m_mutex);
        // Stays set for the responder's life: responses marked held that are chosen after this are
        // answered at once.
        m_released = true;
        held.swap(m_held);
    }
    sendHeld(held);
}

// The steps are made only now, so a held response's delayMs runs from its release, not from its
// request.
void KelvoTest_HttpResponder::sendHeld(const QList<Held>& held)
{
    for (const Held& each : held)
        m_server.send(each.connection, stepsOf(each.response));
}

void KelvoTest_HttpResponder::release(int connection)
{
    QList<Held> held;
    {
        QMutexLocker lock(&m_mutex);
        for (auto each = m_held.begin(); each != m_held.end();) {
            if (each->connection == connection) {
                held.append(*each);
                // erase() gives the next element, so the iterator is moved on by hand only when
                // nothing was removed.
                each = m_held.erase(each);
            } else {
                ++each;
            }
        }
    }
    sendHeld(held);
}

QList<int> KelvoTest_HttpResponder::heldConnections() const
{
    QList<int> connections;
    QMutexLocker lock(&m_mutex);
    for (const Held& each : m_held)
        connections.append(each.connection);
    return connections;
}

QStringList KelvoTest_HttpResponder::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<QByteArray> KelvoTest_HttpResponder::requestHeads() const
{
    QMutexLocker lock(&m_mutex);
    return m_heads;
}

// Returns no steps until the blank line that ends a head has come, leaving the pending bytes to
// grow. From "GET /a?b=1 HTTP/1.1" the target is "/a?b=1".
KelvoTest_TcpServer::Steps KelvoTest_HttpResponder::answer(int connection, QByteArray& pending)
{
    const int end = pending.indexOf("\r\n\r\n");
    if (end < 0)
        return {};
    const QByteArray head = pending.left(end);
    // Drops whatever came behind the head as well, so a request body is neither read nor recorded.
    pending.clear();
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString target = requestLine.size() >= 2 ? QString::fromLatin1(requestLine.at(1)) : QString();

    Response response;
    {
        QMutexLocker lock(&m_mutex);
        // Target and head are added together, which keeps the two lists in step: the same index
        // means the same request. Held requests are recorded too.
        if (m_server.isRecording()) {
            m_requests.append(target);
            m_heads.append(head);
        }
        // A scripted response wins over the handler, and the handler over the default. The handler
        // runs with m_mutex locked, so it must not call this responder's setters, release() or
        // request lists: the mutex is not recursive and the thread would wait for itself.
        const auto scripted = m_responses.constFind(target);
        if (scripted != m_responses.constEnd())
            response = *scripted;
        else if (!m_handler || !m_handler(target, &response))
            response = m_default;
        // Tested under the same lock that release() takes to set m_released and empty the list, so
        // no response can be parked after the list was emptied for good.
        if (response.held && !m_released) {
            m_held.append({connection, response});
            return {};
        }
    }
    return stepsOf(response);
}

// Turns a response into a head and body sent apart, or into one run of bytes when it has splits or
// breaks off. A streamed response takes the first way whatever its splits and failure say.
KelvoTest_TcpServer::Steps KelvoTest_HttpResponder::stepsOf(const Response& response)
{
    const bool streamed = response.repeat > 1;
    QByteArray bytes = response.rawHead;
    // A raw head replaces all of this, so status and headers have no effect then; chunked still
    // decides how the body is framed.
    if (bytes.isEmpty()) {
        bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
        if (response.chunked)
            bytes += "Transfer-Encoding: chunked\r\n";
        else if (!streamed)
            bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (const QByteArray& header : response.headers)
            bytes += header + "\r\n";
        bytes += "Connection: close\r\n\r\n";
    }
    // A body sent whole goes apart from the head, not copied into it.
    if (streamed || (response.failure == NoFailure && response.splits.isEmpty())) {
        const QByteArray body = response.chunked ? chunkedBody(response.body) : response.body;
        KelvoTest_TcpServer::Steps steps;
        steps << KelvoTest_TcpServer::whole(bytes, response.delayMs);
        // The lead goes as it is, shared, not copied behind the head.
        if (streamed && !response.lead.isEmpty())
            steps << KelvoTest_TcpServer::whole(response.lead);
        steps << KelvoTest_TcpServer::trickle(body, response.repeat, response.trickleMs);
        // The connection closes after the last step, which is what ends a body sent without an
        // announced length.
        steps.last().drop = true;
        return steps;
    }
    // The head has announced the full length, but only half follows: 2 bytes of a body of 5.
    if (response.failure == DropMidBody)
        bytes += response.body.left(response.body.size() / 2);
    else
        bytes += response.chunked ? chunkedBody(response.body) : response.body;

    KelvoTest_TcpServer::Steps steps;
    // With its drop taken back, this step serves only as the wait of delayMs, leaving the reply's
    // own pause for the gaps between its splits.
    steps << KelvoTest_TcpServer::close(response.delayMs);
    steps.first().drop = false;
    KelvoTest_TcpServer::Step reply = KelvoTest_TcpServer::split(bytes, response.splits, 10);
    // Without splits there are no gaps to wait for, so the reply goes without a pause.
    if (response.splits.isEmpty())
        reply.pauseMs = 0;
    reply.drop = true;
    steps << reply;
    return steps;
}
