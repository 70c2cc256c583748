#include "KelvoAnalyst_PriceInterfaceWire.h"

#include "GbkCodec.h"
#include "JsonEscaper.h"
#include "KelvoAnalyst_JsonParserLogin.h"
#include "LinkFrameReader.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

using Wire = KelvoAnalyst_PriceInterfaceWire;

constexpr int kKindCode = 1;
constexpr int kKindQuote = 2;

quint16 u16At(const char* bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

// The least length a frame of this kind can have without its body reaching
// into the next frame.
int minimumLength(qint16 kind)
{
    switch (kind) {
    case kKindCode:
        return Wire::kCodeFrameSize;
    case kKindQuote:
        return Wire::kQuoteFrameSize;
    default:
        return Wire::kHeaderSize;
    }
}

// Length of the text up to the first NUL, at most `size` bytes.
int lengthUntilNul(const char* bytes, int size)
{
    const void* nul = std::memchr(bytes, 0, size_t(size));
    return nul ? int(static_cast<const char*>(nul) - bytes) : size;
}

// The front of every packet of a commodity: code length, then the code as
// the bytes that came. They are ASCII, which the local 8-bit encoding keeps
// as they are.
QByteArray packetPrefix(const char* code)
{
    const qint32 codeSize = lengthUntilNul(code, Wire::kCodeSize);
    QByteArray prefix(4 + codeSize, Qt::Uninitialized);
    std::memcpy(prefix.data(), &codeSize, 4);
    std::memcpy(prefix.data() + 4, code, size_t(codeSize));
    return prefix;
}

QSharedPointer<QByteArray> packet(QuotePacketPool& pool, const QByteArray& prefix, qint32 market, const char* body)
{
    const int prefixSize = prefix.size();
    QSharedPointer<QByteArray> result = pool.packet(prefixSize + 4 + Wire::kQuoteBodySize);
    char* out = result->data();
    std::memcpy(out, prefix.constData(), size_t(prefixSize));
    std::memcpy(out + prefixSize, &market, 4);
    std::memcpy(out + prefixSize + 4, body, Wire::kQuoteBodySize);
    return result;
}

} // namespace

Wire::Outcome KelvoAnalyst_PriceInterfaceWire::parse(QByteArray& buffer, QVector<QSharedPointer<QByteArray>>* packets)
{
    LinkFrameReader reader(buffer);
    LinkFrameReader::Frame frame;
    LinkFrameReader::Step step;
    while ((step = reader.next(&minimumLength, &frame)) == LinkFrameReader::Whole) {
        const quint16 id = u16At(frame.bytes + 6);
        if (frame.kind == kKindCode) {
            if (id >= m_prefixById.size())
                m_prefixById.resize(id + 1);
            if (m_prefixById.at(id).isEmpty())
                m_namedIds.append(id);
            m_prefixById[id] = packetPrefix(frame.bytes + kHeaderSize);
        } else if (frame.kind == kKindQuote && id < m_prefixById.size()) {
            const QByteArray& prefix = m_prefixById.at(id);
            if (!prefix.isEmpty())
                packets->append(packet(m_packetPool, prefix, u16At(frame.bytes + 4), frame.bytes + kHeaderSize));
        }
        reader.take(frame);
    }
    reader.dropTaken(buffer);
    return step == LinkFrameReader::Broken ? OutOfStep : InStep;
}

void KelvoAnalyst_PriceInterfaceWire::reset()
{
    // Only the entries named on this connection hold a prefix; the table
    // itself stays for the next one instead of being freed and grown again.
    for (const quint16 id : qAsConst(m_namedIds))
        m_prefixById[id] = QByteArray();
    m_namedIds.clear();
}

// Codes are ASCII as a rule, which needs no trip through the GBK codec. A
// code equal to the one in `code` is kept: quotes mostly repeat the
// commodity of the one before (an empty code is set anew, as empty rather
// than null).
void KelvoAnalyst_PriceInterfaceWire::readCode(const char* bytes, int size, QString* code)
{
    const bool ascii = std::all_of(bytes, bytes + size, [](char c) { return uchar(c) < 0x80; });
    if (!ascii)
        *code = GbkCodec::toUnicode(bytes, size);
    else if (size == 0 || *code != QLatin1String(bytes, size))
        *code = QString::fromLatin1(bytes, size);
}

bool KelvoAnalyst_PriceInterfaceWire::readPacket(const QByteArray& packet, QString* code, qint32* market,
                                                 quint32* words)
{
    const char* bytes = nullptr;
    int size = 0;
    if (!readPacketBytes(packet, &bytes, &size, market, words))
        return false;
    readCode(bytes, size, code);
    return true;
}

bool KelvoAnalyst_PriceInterfaceWire::readPacketBytes(const QByteArray& packet, const char** code, int* codeSize,
                                                      qint32* market, quint32* words)
{
    const char* data = packet.constData();
    const qint64 size = packet.size();
    if (size < 4)
        return false;
    qint32 sizeField = 0;
    std::memcpy(&sizeField, data, 4);
    if (sizeField < 0 || 4 + qint64(sizeField) + 4 + kQuoteBodySize > size)
        return false;
    *code = data + 4;
    *codeSize = lengthUntilNul(data + 4, sizeField);
    std::memcpy(market, data + 4 + sizeField, 4);
    const char* body = data + 8 + sizeField;
    for (int i = 0; i < kQuoteWordCount; ++i)
        words[i] = qFromLittleEndian<quint32>(body + 4 * i);
    return true;
}

QByteArray KelvoAnalyst_PriceInterfaceWire::marketSubscription(const KelvoAnalyst_JsonParserLogin& result)
{
    QStringList entries;
    for (const tLoginMarket& market : result.markets)
        entries << QStringLiteral("{marketID:\"") + JsonEscaper::escape(market.id) + QStringLiteral("\"}");
    const QString text = QStringLiteral("{\"cmdCode\":\"7004\",marketIDs:[") + entries.join(QLatin1Char(','))
        + QStringLiteral("]}\r\n\r\n");
    return GbkCodec::fromUnicode(text);
}
