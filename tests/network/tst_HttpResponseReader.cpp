/*
 * Feeds canned HTTP responses to Tovi_HttpResponseReader and checks that the way the bytes are cut
 * into reads does not change the outcome. Each data row holds a raw stream, a body limit, whether
 * the response must succeed and the body then expected. read() plays the connection: it feeds
 * pieces until the reader settles and, if the bytes run out first, reports the close. The test
 * function runs each row with three piece sizes, so a new case needs just a new row.
 */
#include "Tovi_HttpResponseReader.h"

#include <QBuffer>
#include <QtTest>

// What the response reader makes of a stream: the same fed whole, in reads
// of 7 bytes and byte by byte.
class tst_HttpResponseReader : public QObject
{
    Q_OBJECT

private slots:
    void outcomeDoesNotDependOnTheCuts_data();
    void outcomeDoesNotDependOnTheCuts();
};

namespace {

// body is whatever reached the sink, so it means something only together with a result of Done.
struct Outcome
{
    Tovi_HttpResponseReader::Result result;
    QByteArray body;
};

// One reader takes the whole stream, since it has to remember across calls where the last piece
// broke off. Feeding stops at the first result other than NeedMore, so bytes behind a settled
// response are not offered to it.
Outcome read(const QByteArray& stream, int piece, quint64 maxBody)
{
    Tovi_HttpResponseReader reader(maxBody);
    QByteArray body;
    QBuffer sink(&body);
    sink.open(QIODevice::WriteOnly);
    Tovi_HttpResponseReader::Result result = Tovi_HttpResponseReader::NeedMore;
    // mid() shortens the last piece by itself: 38 bytes in sevens end with a piece of 3.
    for (int at = 0; at < stream.size() && result == Tovi_HttpResponseReader::NeedMore; at += piece)
        result = reader.feed(stream.mid(at, piece), &sink);
    // Still undecided with all bytes in: the peer's close settles it. A body without a length is
    // complete at this point, one that announced more bytes is cut short.
    if (result == Tovi_HttpResponseReader::NeedMore)
        result = reader.closed();
    return Outcome{result, body};
}

// A head of exactly `length` bytes before its blank line, announcing `body`.
QByteArray headOf(int length, const QByteArray& body)
{
    // For the body "ok" this start takes 17 + 19 + 7 = 43 bytes, so a length of 65536 leaves 65493
    // bytes of padding. A length below the start's own size could not be met.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nX-Pad: ";
    head += QByteArray(length - head.size(), 'a');
    return head + "\r\n\r\n" + body;
}

} // namespace

void tst_HttpResponseReader::outcomeDoesNotDependOnTheCuts_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<quint64>("maxBody");
    // Whether the reader must end with Done; otherwise it must end with Failed, not with NeedMore.
    QTest::addColumn<bool>("done");
    // Compared only when done is true, so failing rows may hold anything here.
    QTest::addColumn<QByteArray>("body");
    // A maxBody of 0 sets no limit: five bytes pass with it.
    QTest::newRow("sized") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << quint64(0) << true
                           << QByteArray("hello");
    // The chunks of 5 and 6 bytes join to the 11 of "hello world"; neither the extension x=1 nor
    // the trailer may leak into the body.
    QTest::newRow("chunked with extension and trailer")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world\r\n0\r\n"
                      "T: 1\r\n\r\n")
        << quint64(0) << true << QByteArray("hello world");
    // Neither a length nor chunks, so feed() cannot know the end, and success has to come from
    // closed().
    QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nrest") << quint64(0) << true
                                 << QByteArray("rest");
    QTest::newRow("interim responses first")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok") << quint64(0)
        << true << QByteArray("ok");
    // Five of nine announced bytes arrive before the close, so closed() must refuse what is there.
    QTest::newRow("closed early") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort") << quint64(0)
                                  << false << QByteArray();
    QTest::newRow("error status") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno")
                                  << quint64(0) << false << QByteArray();
    QTest::newRow("sized over the limit") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello")
                                          << quint64(4) << false << QByteArray();
    // Neither chunk passes the limit alone; their sum, 3 + 2 = 5, does. The limit therefore has to
    // be held against the running total.
    QTest::newRow("chunks over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")
        << quint64(4) << false << QByteArray();
    QTest::newRow("until close over the limit") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhello") << quint64(4) << false
                                                << QByteArray();
    // The limit is inclusive: four bytes pass a limit of 4, while the row above fails with five.
    QTest::newRow("at the limit") << QByteArray("HTTP/1.0 200 OK\r\n\r\nhell") << quint64(4) << true
                                  << QByteArray("hell");
    // The head limit holds for the head's length, wherever the reads end.
    QTest::newRow("head at its limit") << headOf(64 * 1024, "ok") << quint64(0) << true << QByteArray("ok");
    QTest::newRow("head over its limit") << headOf(64 * 1024 + 1, "ok") << quint64(0) << false << QByteArray();
    // The limit on a chunk's size line covers its extension. "2;" and 1022 bytes of padding make
    // 1024 bytes without the line end, which passes; one byte more fails.
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;";
    QTest::newRow("chunk line at its limit")
        << chunked + QByteArray(1022, 'e') + "\r\nok\r\n0\r\n\r\n" << quint64(0) << true << QByteArray("ok");
    QTest::newRow("chunk line over its limit")
        << chunked + QByteArray(1023, 'e') + "\r\nok\r\n0\r\n\r\n" << quint64(0) << false << QByteArray();
    // A body is taken only as it is: one coded all the same fails, whatever
    // it holds; a coding that changes nothing passes.
    const QByteArray deflated = qCompress(QByteArray(64 * 1024, ' '), 9).mid(4);
    QTest::newRow("deflate-coded")
        << "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + QByteArray::number(deflated.size())
            + "\r\n\r\n" + deflated
        << quint64(0) << false << QByteArray();
    // Header names and coding names are matched without regard to case, and the coding is refused
    // even where no length is given.
    QTest::newRow("gzip-coded, unsized, in capitals")
        << QByteArray("HTTP/1.0 200 OK\r\nCONTENT-ENCODING: GZIP\r\n\r\nhello") << quint64(0) << false << QByteArray();
    // The whole list counts: a harmless first entry must not hide the coding after it.
    QTest::newRow("identity, then br")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: identity, br\r\nContent-Length: 5\r\n\r\nhello")
        << quint64(0) << false << QByteArray();
    QTest::newRow("identity named twice")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: Identity,identity\r\nContent-Length: 5\r\n\r\nhello")
        << quint64(0) << true << QByteArray("hello");
    // An empty value names no coding, so it is treated like a missing header.
    QTest::newRow("no coding named")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Encoding: \r\nContent-Length: 5\r\n\r\nhello") << quint64(0)
        << true << QByteArray("hello");
    // Lengths are numbers the peer may lie about: one that is no count of
    // bytes, or two that disagree, fail the response.
    for (const QByteArray& length : {QByteArray("-1"), QByteArray("-2"), QByteArray("9223372036854775808"),
                                     QByteArray("five"), QByteArray("+5"), QByteArray("5 5"), QByteArray("")})
        QTest::addRow("Content-Length \"%s\"", length.constData())
            << "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\n\r\nhello" << quint64(0) << false << QByteArray();
    QTest::newRow("two lengths disagreeing")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 4\r\n\r\nhello") << quint64(0)
        << false << QByteArray();
    // The second name is in lower case, so the two are recognised as the same header before their
    // values are compared.
    QTest::newRow("two lengths agreeing")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello") << quint64(0)
        << true << QByteArray("hello");
    // Headers end within the head's limit, however they are shaped.
    QTest::newRow("a header line without end")
        << "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(128 * 1024, 'a') << quint64(0) << false << QByteArray();
    // Five million bytes in lines of five: a limit on the single line would not stop this, one on
    // their sum does.
    QByteArray manyLines = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 1000 * 1000; ++i)
        manyLines += "a:b\r\n";
    QTest::newRow("a million header lines") << manyLines + "\r\nok" << quint64(0) << false << QByteArray();
    // The bound is on all of a response's header lines: its interim heads
    // and its trailers count with its head.
    const QByteArray chunkedHello = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n";
    // A trailer line is 11 + 1000 + 2 = 1013 bytes. Sixty of them make 60780, which with the short
    // head stays below 65536; seventy make 70910 and go past it.
    const QByteArray trailer = "X-Trailer: " + QByteArray(1000, 't') + "\r\n";
    QTest::newRow("trailers within the head's limit")
        << chunkedHello + trailer.repeated(60) + "\r\n" << quint64(0) << true << QByteArray("hello");
    QTest::newRow("trailers past the head's limit")
        << chunkedHello + trailer.repeated(70) + "\r\n" << quint64(0) << false << QByteArray();
    // One interim head is 1034 bytes with its blank line: sixty come to 62040 and leave room for
    // the final head, seventy come to 72380. Each alone is far below the limit, so the count must
    // not start afresh with each head.
    const QByteArray interim = "HTTP/1.1 100 Continue\r\nX-Pad: " + QByteArray(1000, 'c') + "\r\n\r\n";
    const QByteArray finalOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    QTest::newRow("interim heads within the head's limit")
        << interim.repeated(60) + finalOk << quint64(0) << true << QByteArray("ok");
    QTest::newRow("interim heads past the head's limit")
        << interim.repeated(70) + finalOk << quint64(0) << false << QByteArray();
    // Only chunked and identity transfers are read; any other coding fails,
    // sized, to the close or chunked after it.
    const QList<QPair<QByteArray, bool>> transfers{{"gzip", false},          {"gzip, chunked", false},
                                                   {"x-unknown", false},     {"deflate, identity", false},
                                                   {"chunked, gzip", false}, {"identity", true},
                                                   {"Chunked", true},        {"identity, chunked", true},
                                                   {"chunked, chunked", false}};
    for (const auto& transfer : transfers) {
        // The last coding named decides how the body is framed here, so "chunked, gzip" gets a
        // plain body and "chunked, chunked" gets chunks.
        const bool chunked = transfer.first.toLower().endsWith("chunked");
        // The blank line is left out, so that each row can still add a Content-Length or end the
        // head itself.
        const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: " + transfer.first + "\r\n";
        QTest::addRow("Transfer-Encoding \"%s\", sized", transfer.first.constData())
            << head + (chunked ? "\r\n5\r\nhello\r\n0\r\n\r\n" : "Content-Length: 5\r\n\r\nhello") << quint64(0)
            << transfer.second << QByteArray("hello");
        QTest::addRow("Transfer-Encoding \"%s\", to the close", transfer.first.constData())
            << head + (chunked ? "\r\n5\r\nhello\r\n0\r\n\r\n" : "\r\nhello") << quint64(0) << transfer.second
            << QByteArray("hello");
    }
}

// Whole, the stream shows the plain reading; pieces of 7 drift across line ends and chunk borders;
// single bytes cut at each possible place.
void tst_HttpResponseReader::outcomeDoesNotDependOnTheCuts()
{
    QFETCH(QByteArray, stream);
    QFETCH(quint64, maxBody);
    QFETCH(bool, done);
    QFETCH(QByteArray, body);
    for (int piece : {stream.size(), 7, 1}) {
        const Outcome outcome = read(stream, piece, maxBody);
        // Failures must agree too: a limit that depended on how much arrived at once would show up
        // as a different result for one of the sizes.
        QCOMPARE(outcome.result, done ? Tovi_HttpResponseReader::Done : Tovi_HttpResponseReader::Failed);
        if (done)
            QCOMPARE(outcome.body, body);
    }
}

QTEST_GUILESS_MAIN(tst_HttpResponseReader)
#include "tst_HttpResponseReader.moc"
