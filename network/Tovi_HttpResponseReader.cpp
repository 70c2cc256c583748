/*
 * Parses an HTTP/1.x response as a state machine over a stream that may be cut anywhere. feed()
 * appends a piece to m_pending and process() goes from stage to stage until the bytes run out;
 * readHead() picks the body stage from the headers, and takeBody() hands body bytes to the sink.
 * closed() must be called when the peer hangs up, since a body without a length ends only there.
 * Complete and Broken are final.
 */
#include "Tovi_HttpResponseReader.h"

#include "Tovi_ContentEncoding.h"

#include <QIODevice>
#include <QList>

#include <algorithm>

namespace {

const int kMaxHead = 64 * 1024;
const int kMaxLine = 1024;

} // namespace

QString Tovi_HttpResponseReader::tooLargeError()
{
    return QStringLiteral("response body too large");
}

Tovi_HttpResponseReader::Tovi_HttpResponseReader(quint64 maxBody)
    : m_maxBody(maxBody)
{
}

Tovi_HttpResponseReader::Result Tovi_HttpResponseReader::feed(const QByteArray& bytes, QIODevice* sink)
{
    // Both final stages answer before the append, so bytes after a complete response are ignored
    // and do not pile up in m_pending.
    if (m_stage == Broken)
        return Failed;
    if (m_stage == Complete)
        return Done;
    m_pending.append(bytes);
    const Result result = process(sink);
    // Used bytes go in one cut here, not at each step; m_searched counts from m_pos, so it stays
    // right.
    m_pending.remove(0, m_pos);
    m_pos = 0;
    return result;
}

Tovi_HttpResponseReader::Result Tovi_HttpResponseReader::closed()
{
    switch (m_stage) {
    case Complete:
        return Done;
    // Here the close is the proper end of the body; in the stages under default it cuts the
    // response short.
    case UntilClose:
        m_stage = Complete;
        return Done;
    case Broken:
        return Failed;
    default:
        return fail(QStringLiteral("connection closed before the response was complete"));
    }
}

Tovi_HttpResponseReader::Result Tovi_HttpResponseReader::process(QIODevice* sink)
{
    for (;;) {
        const int available = m_pending.size() - m_pos;
        switch (m_stage) {
        case Head: {
            // The limit is on the head's length, so that a head passes or
            // fails however the stream was cut: without its end in yet, the
            // head is at least as long as what came minus a partial end.
            // Interim heads count with the head that follows them.
            const int room = kMaxHead - m_headBytes;
            const int end = findEnd("\r\n\r\n");
            // The last three bytes may be a partial end mark: with no head bytes counted before,
            // 65539 bytes without an end still wait and 65540 fail.
            if (end < 0 ? available - 3 > room : end - m_pos > room)
                return fail(QStringLiteral("response head too long"));
            if (end < 0)
                return NeedMore;
            const QByteArray head = m_pending.mid(m_pos, end - m_pos);
            m_headBytes += head.size();
            m_pos = end + 4;
            if (!readHead(head))
                return Failed;
            break;
        }
        case ChunkSize:
        case ChunkEnd:
        case Trailer: {
            const int end = findEnd("\r\n");
            if (end < 0 ? available - 1 > kMaxLine : end - m_pos > kMaxLine)
                return fail(QStringLiteral("chunk line too long"));
            if (end < 0)
                return NeedMore;
            const QByteArray line = m_pending.mid(m_pos, end - m_pos);
            m_pos = end + 2;
            if (m_stage == ChunkEnd) {
                if (!line.isEmpty())
                    return fail(QStringLiteral("chunk not followed by its line end"));
                m_stage = ChunkSize;
            } else if (m_stage == Trailer) {
                // Trailers count with the head.
                m_headBytes += line.size();
                if (m_headBytes > kMaxHead)
                    return fail(QStringLiteral("response head too long"));
                // Without trailers this is the first line after the zero chunk, so "0\r\n\r\n"
                // ends the body at once.
                if (line.isEmpty())
                    m_stage = Complete;
            } else {
                // An extension is cut off first, "1a;x=1" giving 26. The limit of fifteen hex
                // digits below is 60 bits, so no accepted size overflows.
                const QByteArray digits = line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')).trimmed();
                bool ok = false;
                const quint64 size = digits.toULongLong(&ok, 16);
                if (!ok || digits.size() > 15)
                    return fail(QStringLiteral("bad chunk size"));
                if (size == 0) {
                    m_stage = Trailer;
                } else {
                    // Under a limit m_received never passes m_maxBody, so the difference cannot
                    // wrap. With a limit of 100 and 80 received, a chunk of 15 hex (21) fails
                    // before any of it is written.
                    if (m_maxBody && size > m_maxBody - m_received)
                        return fail(tooLargeError());
                    m_left = size;
                    m_stage = ChunkData;
                }
            }
            break;
        }
        case ChunkData:
        case Sized: {
            if (available == 0)
                return NeedMore;
            const int count = int(qMin<quint64>(m_left, quint64(available)));
            if (!takeBody(count, sink))
                return Failed;
            m_left -= quint64(count);
            if (m_left == 0)
                m_stage = m_stage == Sized ? Complete : ChunkEnd;
            break;
        }
        case UntilClose:
            if (available == 0)
                return NeedMore;
            // No length was announced, so each arriving piece is checked whole; one that goes over
            // is not written even in part.
            if (m_maxBody && quint64(available) > m_maxBody - m_received)
                return fail(tooLargeError());
            if (!takeBody(available, sink))
                return Failed;
            return NeedMore;
        case Complete:
            return Done;
        case Broken:
            return Failed;
        }
    }
}

bool Tovi_HttpResponseReader::readHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    bool ok = false;
    // A wrong prefix leaves ok false, so it meets the same refusal as a status that is no number.
    // "HTTP/1.1 200 OK" gives 200.
    const int status
        = statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/1.") ? statusLine.at(1).toInt(&ok) : 0;
    if (!ok || status < 100 || status > 999) {
        fail(QStringLiteral("not an HTTP response"));
        return false;
    }
    m_status = status;
    if (status < 200) {
        m_stage = Head; // an interim response; the real one follows
        return true;
    }
    // Redirects fail too. m_status is set by now, so status() still tells a 404 after the failure.
    if (status >= 300) {
        fail(QStringLiteral("HTTP status %1").arg(status));
        return false;
    }

    bool chunked = false;
    bool sized = false;
    quint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            // Read as it comes, or in chunks once: any other coding is no
            // body to be taken as it is.
            for (const QByteArray& coding : value.toLower().split(',')) {
                const QByteArray codingName = coding.trimmed();
                // "identity, chunked" passes; "chunked, identity" and a second chunked fail, also
                // when spread over several header lines.
                if (codingName == "chunked" && !chunked) {
                    chunked = true;
                } else if (codingName != "identity" || chunked) {
                    fail(QStringLiteral("response transfer coded, not sent as it is"));
                    return false;
                }
            }
        } else if (name == "content-length") {
            // Digits alone, a count of bytes; a second length must agree.
            const bool digits = !value.isEmpty() && value.size() <= 18
                && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
            // At most 18 digits get here, so the conversion cannot overflow 64 bits.
            const quint64 announced = digits ? value.toULongLong() : 0;
            if (!digits || (sized && announced != length)) {
                fail(QStringLiteral("bad Content-Length"));
                return false;
            }
            sized = true;
            length = announced;
        } else if (name == "content-encoding" && !toviBodySentAsIs(value)) {
            fail(QStringLiteral("response body coded, not sent as it is"));
            return false;
        }
    }

    if (status == 204 || status == 304) {
        m_stage = Complete;
    } else if (chunked) {
        // Chunks win over a Content-Length, which then goes unused: m_total stays 0.
        m_stage = ChunkSize;
    } else if (sized) {
        if (m_maxBody && length > m_maxBody) {
            fail(tooLargeError());
            return false;
        }
        m_total = length;
        m_left = length;
        // An empty body must complete here: Sized waits for at least one byte and would never
        // report Done.
        m_stage = length == 0 ? Complete : Sized;
    } else {
        m_stage = UntilClose;
    }
    return true;
}

int Tovi_HttpResponseReader::findEnd(const char* end)
{
    // An end may straddle what was searched and what came since.
    const int straddle = int(qstrlen(end)) - 1;
    // After 100 bytes searched in vain for "\r\n\r\n", the next search starts at 97, three back.
    const int found = m_pending.indexOf(end, m_pos + qMax(0, m_searched - straddle));
    m_searched = found < 0 ? m_pending.size() - m_pos : 0;
    return found;
}

bool Tovi_HttpResponseReader::takeBody(int count, QIODevice* sink)
{
    // A short write fails as well; the counters move only once the sink has taken all count bytes.
    if (sink->write(m_pending.constData() + m_pos, count) != count) {
        fail(QStringLiteral("cannot write the body: %1").arg(sink->errorString()));
        return false;
    }
    m_pos += count;
    m_received += quint64(count);
    return true;
}

Tovi_HttpResponseReader::Result Tovi_HttpResponseReader::fail(const QString& error)
{
    // Broken keeps this first error: later calls of feed() and closed() return Failed without
    // coming here.
    m_stage = Broken;
    m_error = error;
    return Failed;
}
