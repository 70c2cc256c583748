#include "GbkCodec.h"

#include <QTextCodec>

#include <cstring>

namespace {

// Whether every byte is below 0x80, eight at a time.
bool isAscii(const char* bytes, int size)
{
    int at = 0;
    for (; size - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, bytes + at, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; at < size; ++at) {
        if (bytes[at] & 0x80)
            return false;
    }
    return true;
}

bool isLead(uchar c)
{
    return c >= 0x81 && c <= 0xfe;
}

bool isTrail(uchar c)
{
    return c >= 0x40 && c <= 0xfe && c != 0x7f;
}

// The first offset from `from` on where a piece may end, walking from
// `start`, where one ended: after an ASCII byte or a well-formed pair met
// in step; a byte out of step (a broken or four-byte sequence) is followed
// up to two ASCII bytes in a row, which no sequence, whole or broken,
// spans. The end when there is no such offset.
int cutAfter(const char* bytes, int size, int start, int from)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes);
    bool inStep = true;
    for (int at = start; at < size;) {
        if (!inStep && at > start && data[at] < 0x80 && data[at - 1] < 0x80)
            inStep = true;
        if (inStep && at >= from && at > start)
            return at;
        if (data[at] < 0x80) {
            ++at;
        } else if (inStep && isLead(data[at]) && at + 1 < size && isTrail(data[at + 1])) {
            at += 2;
        } else {
            inStep = false;
            ++at;
        }
    }
    return size;
}

} // namespace

namespace GbkCodec {

QTextCodec* codec()
{
    static QTextCodec* const gbk = QTextCodec::codecForName("GBK");
    return gbk;
}

QByteArray fromUnicode(const QString& text)
{
    return codec()->fromUnicode(text);
}

QString toUnicode(const QByteArray& bytes)
{
    return codec()->toUnicode(bytes);
}

QString toUnicode(const char* bytes, int length)
{
    return codec()->toUnicode(bytes, length);
}

QByteArray toUtf8(const QByteArray& bytes, int chunkBytes)
{
    const char* const data = bytes.constData();
    const int size = bytes.size();
    if (isAscii(data, size))
        return bytes;
    QByteArray utf8;
    for (int at = 0; at < size;) {
        const int end = cutAfter(data, size, at, at + qMax(1, chunkBytes));
        utf8 += codec()->toUnicode(data + at, end - at).toUtf8();
        at = end;
    }
    return utf8;
}

} // namespace GbkCodec
