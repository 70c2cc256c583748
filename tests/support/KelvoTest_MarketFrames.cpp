#include "KelvoTest_MarketFrames.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr int kWordCount = 22;
constexpr int kCodeSize = 24;

template <typename T>
void put(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian<T>(value, raw);
    bytes.append(raw, int(sizeof(T)));
}

void putFloat(QByteArray& bytes, float value)
{
    quint32 raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    put<quint32>(bytes, raw);
}

QByteArray paddedCode(const QByteArray& code)
{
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
    words[20] = quint32(quint64(serverSecs));
    words[21] = quint32(quint64(serverSecs) >> 32);
    return words;
}

void KelvoTest_MarketFrames::setFloat(QuoteWords& words, int word, float value)
{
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
    for (int i = 0; i < kWordCount; ++i)
        put<quint32>(body, words.value(i));
    return priceFrame(2, market, id, body);
}

QByteArray KelvoTest_MarketFrames::graphFrame(qint16 kind, const QByteArray& body, int lengthField)
{
    QByteArray frame;
    put<qint16>(frame, kind);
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
    QByteArray body;
    putFloat(body, bar.open);
    putFloat(body, bar.close);
    put<qint32>(body, bar.volume);
    putFloat(body, bar.high);
    putFloat(body, bar.low);
    put<qint64>(body, bar.serverSecs);
    return graphFrame(5, body);
}
