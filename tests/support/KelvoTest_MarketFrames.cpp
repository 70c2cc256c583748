/*
 * Builds byte strings field by field: a body is put together first, then a header is set before it
 * whose length is taken from that body unless the caller gives one. Code, quote, series, bar and
 * point frames all end in priceFrame() or graphFrame(), while the HK-stock blocks carry a record
 * count instead of a length. That count is not compared with the records, so a caller can make the
 * two disagree. Quote words stay in host order until quoteFrame() writes them out.
 */
#include "KelvoTest_MarketFrames.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr int kWordCount = 22;
constexpr int kCodeSize = 24;

// The callers name T, so the width on the wire does not hang on the argument's type: 0x1234 put as
// quint16 appends the bytes 34 12.
template <typename T>
void put(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    bytes.append(raw, int(sizeof(T)));
}

void putFloat(QByteArray& bytes, float value)
{
    // The bit pattern is moved into an integer first, so that floats get the same byte order as
    // the integer fields.
    quint32 raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    put<quint32>(bytes, raw);
}

QByteArray paddedCode(const QByteArray& code)
{
    // A longer code is cut to 24 bytes, which keeps the padding count from going negative; "AU"
    // gets 22 NULs, and a code of 24 bytes or more ends without one.
    QByteArray padded = code.left(kCodeSize);
    padded.append(QByteArray(kCodeSize - padded.size(), '\0'));
    return padded;
}

} // namespace

KelvoTest_MarketFrames::QuoteWords KelvoTest_MarketFrames::quoteWords(float price, qint32 volume, qint64 serverSecs,
                                                                      float amount)
{
    QuoteWords words(kWordCount, 0);
    setFloat(words, 0, price);
    words[6] = quint32(volume);
    setFloat(words, 7, amount);
    // The low half goes first: 4294967297 (2^32 + 1) puts 1 in word 20 and 1 in word 21.
    words[20] = quint32(quint64(serverSecs));
    words[21] = quint32(quint64(serverSecs) >> 32);
    return words;
}

void KelvoTest_MarketFrames::setFloat(QuoteWords& words, int word, float value)
{
    // `word` must lie within the vector. The non-const access detaches a shared vector first, so
    // copies of these words keep their values.
    std::memcpy(&words[word], &value, sizeof value);
}

float KelvoTest_MarketFrames::floatOf(quint32 word)
{
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

QByteArray KelvoTest_MarketFrames::priceFrame(qint16 kind, quint16 market, quint16 id, const QByteArray& body,
                                              int lengthField)
{
    QByteArray frame;
    put<qint16>(frame, kind);
    // Counts the 8 header bytes too: a code frame has 8 + 24 = 32. The field has 16 bits, so a
    // body may have at most 65527 bytes for the computed length to fit.
    put<quint16>(frame, quint16(lengthField < 0 ? 8 + body.size() : lengthField));
    put<quint16>(frame, market);
    put<quint16>(frame, id);
    return frame + body;
}

QByteArray KelvoTest_MarketFrames::codeFrame(quint16 market, quint16 id, const QByteArray& code)
{
    return priceFrame(1, market, id, paddedCode(code));
}

QByteArray KelvoTest_MarketFrames::quoteFrame(quint16 market, quint16 id, const QuoteWords& words)
{
    QByteArray body;
    // The body has 22 words whatever the vector's size: value() gives 0 for missing words, and
    // extra ones are left out. The frame is thus 8 + 88 = 96 bytes.
    for (int i = 0; i < kWordCount; ++i)
        put<quint32>(body, words.value(i));
    return priceFrame(2, market, id, body);
}

QByteArray KelvoTest_MarketFrames::graphFrame(qint16 kind, const QByteArray& body, int lengthField)
{
    QByteArray frame;
    put<qint16>(frame, kind);
    // Here the header counts 4 bytes: a series frame has 4 + 32 = 36, without the items that
    // follow it.
    put<quint16>(frame, quint16(lengthField < 0 ? 4 + body.size() : lengthField));
    return frame + body;
}

QByteArray KelvoTest_MarketFrames::seriesFrame(quint32 market, const QByteArray& code, quint16 count, quint16 period)
{
    QByteArray body;
    put<quint32>(body, market);
    body.append(paddedCode(code));
    put<quint16>(body, count);
    put<quint16>(body, period);
    return graphFrame(3, body);
}

QByteArray KelvoTest_MarketFrames::barFrame(const Bar& bar)
{
    QByteArray body;
    putFloat(body, bar.open);
    putFloat(body, bar.close);
    putFloat(body, bar.high);
    putFloat(body, bar.low);
    put<qint32>(body, bar.volume);
    put<qint64>(body, bar.serverSecs);
    return graphFrame(4, body);
}

QByteArray KelvoTest_MarketFrames::pointFrame(const Bar& bar)
{
    // Same fields and size as a bar, 28 bytes, but the volume comes before high and low; swapping
    // the two builders would go unnoticed by a check of the length alone.
    QByteArray body;
    putFloat(body, bar.open);
    putFloat(body, bar.close);
    put<qint32>(body, bar.volume);
    putFloat(body, bar.high);
    putFloat(body, bar.low);
    put<qint64>(body, bar.serverSecs);
    return graphFrame(5, body);
}

// Names each word from 8 to 19 once. Entry i belongs to float i of `levels`, so levels[3] is meant
// for word 8.
const int KelvoTest_MarketFrames::hksDepthWords[12] = {9, 11, 13, 8, 10, 12, 15, 17, 19, 14, 16, 18};

QByteArray KelvoTest_MarketFrames::hksBlock(quint8 kind, quint32 count, const QByteArray& records)
{
    QByteArray bytes(1, char(kind));
    put<quint32>(bytes, count);
    return bytes + records;
}

QByteArray KelvoTest_MarketFrames::hksTickBlock(quint16 id, quint32 count, const QByteArray& records)
{
    QByteArray bytes(1, char(1));
    put<quint16>(bytes, id);
    put<quint32>(bytes, count);
    return bytes + records;
}

QByteArray KelvoTest_MarketFrames::hksBarBlock(quint8 flags, quint16 id, quint32 count, const QByteArray& records)
{
    QByteArray bytes(1, char(5));
    bytes.append(char(flags));
    put<quint16>(bytes, id);
    put<quint32>(bytes, count);
    return bytes + records;
}

QByteArray KelvoTest_MarketFrames::hksTick(quint32 time, float price, float volume)
{
    QByteArray bytes;
    put<quint32>(bytes, time);
    putFloat(bytes, price);
    putFloat(bytes, volume);
    // Closes the 16-byte record with a word that is the same in every tick and that callers cannot
    // set.
    put<quint32>(bytes, 0xdeadbeef);
    return bytes;
}

QByteArray KelvoTest_MarketFrames::hksBar(const HksBar& bar)
{
    QByteArray bytes;
    put<quint32>(bytes, bar.time);
    for (float value : {bar.open, bar.close, bar.high, bar.low, bar.volume, bar.amount})
        putFloat(bytes, value);
    return bytes;
}

QByteArray KelvoTest_MarketFrames::hksSnapshot(quint32 time, quint16 id, const QVector<float>& words0to7,
                                               const QVector<float>& levels)
{
    QByteArray bytes;
    put<quint32>(bytes, time);
    put<quint16>(bytes, id);
    // value() fills in 0 for missing floats, so a test may pass short or empty lists and the
    // record keeps its 4 + 2 + 32 + 48 = 86 bytes.
    for (int i = 0; i < 8; ++i)
        putFloat(bytes, words0to7.value(i));
    for (int i = 0; i < 12; ++i)
        putFloat(bytes, levels.value(i));
    return bytes;
}

QByteArray KelvoTest_MarketFrames::hksDepth(quint16 id, const QVector<float>& levels)
{
    QByteArray bytes;
    put<quint16>(bytes, id);
    for (int i = 0; i < 12; ++i)
        putFloat(bytes, levels.value(i));
    return bytes;
}

QByteArray KelvoTest_MarketFrames::hksTrade(quint32 time, quint16 id, float price, float word1, float volume,
                                            float word7)
{
    QByteArray bytes;
    put<quint32>(bytes, time);
    put<quint16>(bytes, id);
    for (float value : {price, word1, volume, word7})
        putFloat(bytes, value);
    return bytes;
}
