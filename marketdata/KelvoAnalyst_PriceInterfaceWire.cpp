#include "KelvoAnalyst_PriceInterfaceWire.h"

#include "GbkCodec.h"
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

// Text up to the first NUL, at most `size` bytes.
QByteArray untilNul(const char* bytes, int size)
{
    const void* nul = std::memchr(bytes, 0, size_t(size));
    return QByteArray(bytes, nul ? int(static_cast<const char*>(nul) - bytes) : size);
}

// The code goes on as the bytes that came: they are ASCII, which the local
// 8-bit encoding keeps as they are.
QSharedPointer<QByteArray> packet(const QByteArray& code, qint32 market, const char* body)
{
    const qint32 codeSize = code.size();
    auto result = QSharedPointer<QByteArray>::create(4 + codeSize + 4 + Wire::kQuoteBodySize, Qt::Uninitialized);
    char* out = result->data();
    std::memcpy(out, &codeSize, 4);
    std::memcpy(out + 4, code.constData(), size_t(codeSize));
    std::memcpy(out + 4 + codeSize, &market, 4);
    std::memcpy(out + 8 + codeSize, body, Wire::kQuoteBodySize);
    return result;
}

// Codes are ASCII as a rule, which needs no trip through the GBK codec.
QString codeText(const QByteArray& bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    return ascii ? QString::fromLatin1(bytes) : GbkCodec::toUnicode(bytes);
}

} // namespace

Wire::Outcome KelvoAnalyst_PriceInterfaceWire::parse(QByteArray& buffer,
                                                     QVector<QSharedPointer<QByteArray>>* packets)
{
    LinkFrameReader reader(buffer);
    LinkFrameReader::Frame frame;
    LinkFrameReader::Step step;
    while ((step = reader.next(&minimumLength, &frame)) == LinkFrameReader::Whole) {
        const quint16 id = u16At(frame.bytes + 6);
        if (frame.kind == kKindCode) {
            m_codeById.insert(id, untilNul(frame.bytes + kHeaderSize, kCodeSize));
        } else if (frame.kind == kKindQuote) {
            const auto it = m_codeById.constFind(id);
            if (it != m_codeById.constEnd())
                packets->append(packet(it.value(), u16At(frame.bytes + 4), frame.bytes + kHeaderSize));
        }
        reader.take(frame);
    }
    reader.dropTaken(buffer);
    return step == LinkFrameReader::Broken ? OutOfStep : InStep;
}

void KelvoAnalyst_PriceInterfaceWire::reset()
{
    m_codeById.clear();
}

bool KelvoAnalyst_PriceInterfaceWire::readPacket(const QByteArray& packet, QString* code, qint32* market,
                                                 quint32* words)
{
    const char* data = packet.constData();
    const qint64 size = packet.size();
    if (size < 4)
        return false;
    qint32 codeSize = 0;
    std::memcpy(&codeSize, data, 4);
    if (codeSize < 0 || 4 + qint64(codeSize) + 4 + kQuoteBodySize > size)
        return false;
    *code = codeText(untilNul(data + 4, codeSize));
    std::memcpy(market, data + 4 + codeSize, 4);
    const char* body = data + 8 + codeSize;
    for (int i = 0; i < kQuoteWordCount; ++i)
        words[i] = qFromLittleEndian<quint32>(body + 4 * i);
    return true;
}
