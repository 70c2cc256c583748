#include "KelvoAnalyst_PriceInterfaceWire.h"

#include "GbkCodec.h"

#include <QtEndian>
#include <cstring>

namespace {

using Wire = KelvoAnalyst_PriceInterfaceWire;

constexpr char kHeartbeatLead = '\r';
constexpr int kHeartbeatSize = 2;
constexpr int kKindCode = 1;
constexpr int kKindQuote = 2;
// Kind and length are all a frame must have before its length can be read.
constexpr int kLengthFieldEnd = 4;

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

} // namespace

Wire::Outcome KelvoAnalyst_PriceInterfaceWire::parse(QByteArray& buffer,
                                                     QVector<QSharedPointer<QByteArray>>* packets)
{
    const char* const data = buffer.constData();
    const int size = buffer.size();
    int pos = 0;
    Outcome outcome = InStep;
    while (pos < size) {
        const char* frame = data + pos;
        const int left = size - pos;
        if (*frame == kHeartbeatLead) {
            if (left < kHeartbeatSize)
                break;
            pos += kHeartbeatSize;
            continue;
        }
        if (left < kLengthFieldEnd)
            break;
        const qint16 kind = qint16(u16At(frame));
        const int length = u16At(frame + 2);
        if (length < minimumLength(kind)) {
            outcome = OutOfStep;
            break;
        }
        if (left < length)
            break;

        const quint16 id = u16At(frame + 6);
        if (kind == kKindCode) {
            m_codeById.insert(id, untilNul(frame + kHeaderSize, kCodeSize));
        } else if (kind == kKindQuote) {
            const auto it = m_codeById.constFind(id);
            if (it != m_codeById.constEnd()) {
                // The code goes on as the bytes that came: they are ASCII,
                // which the local 8-bit encoding keeps as they are.
                const QByteArray& code = it.value();
                const qint32 codeSize = code.size();
                const qint32 market = u16At(frame + 4);
                auto packet = QSharedPointer<QByteArray>::create(4 + codeSize + 4 + kQuoteBodySize, Qt::Uninitialized);
                char* out = packet->data();
                std::memcpy(out, &codeSize, 4);
                std::memcpy(out + 4, code.constData(), size_t(codeSize));
                std::memcpy(out + 4 + codeSize, &market, 4);
                std::memcpy(out + 8 + codeSize, frame + kHeaderSize, kQuoteBodySize);
                packets->append(packet);
            }
        }
        pos += length;
    }
    if (pos > 0)
        buffer.remove(0, pos);
    return outcome;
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
    *code = GbkCodec::toUnicode(untilNul(data + 4, codeSize));
    std::memcpy(market, data + 4 + codeSize, 4);
    const char* body = data + 8 + codeSize;
    for (int i = 0; i < kQuoteWordCount; ++i)
        words[i] = qFromLittleEndian<quint32>(body + 4 * i);
    return true;
}
