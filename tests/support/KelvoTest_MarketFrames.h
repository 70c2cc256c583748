#pragma once

#include <QByteArray>
#include <QVector>

// Frames of the quote and chart-data servers as they go on the wire
// (little-endian), and quote bodies, for tests and benchmarks. Builders that
// take a length field write it as given, so damaged frames are made the
// same way as good ones.
class KelvoTest_MarketFrames
{
public:
    // A quote body: 22 32-bit words in host byte order.
    using QuoteWords = QVector<quint32>;

    // Last price (word 0), volume (word 6), amount (word 7) and the time in
    // seconds of the server clock (words 20-21); every other word 0.
    static QuoteWords quoteWords(float price, qint32 volume, qint64 serverSecs, float amount = 0.0f);
    static void setFloat(QuoteWords& words, int word, float value);
    static float floatOf(quint32 word);

    // Quote link: the 8-byte header (kind, length, market, id) and the
    // body; the length field is the frame's size when lengthField is -1.
    static QByteArray priceFrame(qint16 kind, quint16 market, quint16 id, const QByteArray& body, int lengthField = -1);
    // Kind 1: the code NUL-padded to 24 bytes.
    static QByteArray codeFrame(quint16 market, quint16 id, const QByteArray& code);
    // Kind 2.
    static QByteArray quoteFrame(quint16 market, quint16 id, const QuoteWords& words);

    // Chart-data link: the 4-byte header (kind, length) and the body.
    static QByteArray graphFrame(qint16 kind, const QByteArray& body, int lengthField = -1);
    // Kind 3: a series of `count` items follows.
    static QByteArray seriesFrame(quint32 market, const QByteArray& code, quint16 count, quint16 period);
    struct Bar
    {
        float open;
        float close;
        float high;
        float low;
        qint32 volume;
        qint64 serverSecs;
    };
    // Kind 4, a bar, and kind 5, a time-sharing point (another field order).
    static QByteArray barFrame(const Bar& bar);
    static QByteArray pointFrame(const Bar& bar);
};
