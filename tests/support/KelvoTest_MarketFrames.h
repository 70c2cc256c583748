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

    // HK-stock blocks (both links). A block of any kind with its 32-bit
    // count as given and the records appended as they are.
    static QByteArray hksBlock(quint8 kind, quint32 count, const QByteArray& records);
    // Kind 1: id, count, ticks. Kind 5: flags, id, count, bars.
    static QByteArray hksTickBlock(quint16 id, quint32 count, const QByteArray& records);
    static QByteArray hksBarBlock(quint8 flags, quint16 id, quint32 count, const QByteArray& records);
    // Times are seconds since 1970 (UTC).
    static QByteArray hksTick(quint32 time, float price, float volume);
    struct HksBar
    {
        quint32 time;
        float open;
        float close;
        float high;
        float low;
        float volume;
        float amount;
    };
    static QByteArray hksBar(const HksBar& bar);
    // A snapshot: time, id, then the floats of words 0-7 and of the depth
    // levels (see hksDepthLevels); a depth update: id and the levels; a
    // trade: time, id, last price, word 1, volume, word 7.
    static QByteArray hksSnapshot(quint32 time, quint16 id, const QVector<float>& words0to7,
                                  const QVector<float>& levels);
    static QByteArray hksDepth(quint16 id, const QVector<float>& levels);
    static QByteArray hksTrade(quint32 time, quint16 id, float price, float word1, float volume, float word7);
    // The quote words the 12 level floats of a snapshot or depth update
    // fill, in record order: prices of 9, 11, 13, volumes of 8, 10, 12,
    // prices of 15, 17, 19, volumes of 14, 16, 18.
    static const int hksDepthWords[12];
};
