#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads an HTTP/1.1 response as it arrives, in pieces of any size: the
// status line and headers, then a body sized by Content-Length, sent in
// chunks, or running until the peer closes. Body bytes go to a sink as they
// come. Every size read from the peer is bounded: the head, its interim heads
// and trailers counted with it, to 64 KiB, and a
// Content-Length that is not digits alone, or two that disagree, fail. A
// body coded (a Content-Encoding other than identity, a Transfer-Encoding
// other than chunked and identity) fails: it is never inflated.
class Tovi_HttpResponseReader
{
public:
    enum Result { NeedMore, Done, Failed };

    // maxBody: the most body bytes accepted; 0 for no limit.
    explicit Tovi_HttpResponseReader(quint64 maxBody);

    Result feed(const QByteArray& bytes, QIODevice* sink);
    // The peer closed the connection.
    Result closed();

    // The status of the last response line read (an interim one included),
    // 0 before one is read.
    int status() const { return m_status; }
    quint64 received() const { return m_received; }
    // The announced body length, 0 when unknown.
    quint64 total() const { return m_total; }
    QString errorString() const { return m_error; }
    // The error of a body over the limit.
    static QString tooLargeError();

private:
    enum Stage { Head, ChunkSize, ChunkData, ChunkEnd, Trailer, Sized, UntilClose, Complete, Broken };

    Result process(QIODevice* sink);
    bool readHead(const QByteArray& head);
    // Where end (the head's or a line's) begins past m_pos, -1 while it has
    // not come; each byte is searched once however the stream was cut.
    int findEnd(const char* end);
    bool takeBody(int count, QIODevice* sink);
    Result fail(const QString& error);

    const quint64 m_maxBody;
    QByteArray m_pending;
    int m_pos = 0;
    Stage m_stage = Head;
    int m_status = 0;
    quint64 m_received = 0;
    quint64 m_total = 0;
    quint64 m_left = 0;
    // Bytes of the heads and trailers read so far, as the head limit counts
    // them: without the blank line that ends them.
    int m_headBytes = 0;
    // Bytes past m_pos searched for an end without finding it.
    int m_searched = 0;
    QString m_error;
};
