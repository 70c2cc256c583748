/*
 * Builds the text of history requests and cuts the reply bytes into whole series. A header frame
 * opens a series and sets the count of items to come; each item frame passes through addItem and
 * lowers the count, and at zero the series is handed out. The open series and its count outlive a
 * call to parse, so one series may be spread over many buffers, and reset must clear them before
 * another connection's bytes are parsed.
 */
#include "KelvoAnalyst_GraphInterfaceWire.h"

#include "BarPeriods.h"
#include "GbkCodec.h"
#include "JsonEscaper.h"
#include "LinkFrameReader.h"
#include "MarketConversions.h"
#include "tMerpQuote.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

using Wire = KelvoAnalyst_GraphInterfaceWire;

constexpr int kKindSeries = 3;
constexpr int kKindBar = 4;
constexpr int kKindPoint = 5;
constexpr int kCodeSize = 24;
// Bars reserved ahead for a series; a header may announce up to 65535 items
// that never come.
constexpr int kMostReserved = 1024;
// Bar times past the year 9999 are no times at all (and would overflow the
// conversion to milliseconds).
constexpr qint64 kMostServerSecs = 253402300799;

const QString kFirstRequest = QStringLiteral(
    "{\"cmdCode\":\"7002\",\"marketID\":%1,\"mpCode\":\"%2\",\"mpName\":\"mpName\",\"time\":\"%3\"}\r\n\r\n");
const QString kOlderRequest
    = QStringLiteral("{\"cmdCode\":\"7002\",\"marketID\":%1,\"mpCode\":\"%2\",\"mpName\":\"mpName\",\"time\":\"%3\","
                     "\"EndTime\":\"%4\",\"Count\":\"300\"}\r\n\r\n");

quint16 u16At(const char* bytes)
{
    return qFromLittleEndian<quint16>(bytes);
}

double floatAt(const char* bytes)
{
    return double(tMerpQuote::floatOf(qFromLittleEndian<quint32>(bytes)));
}

double int32At(const char* bytes)
{
    return double(qFromLittleEndian<qint32>(bytes));
}

// The frame reader gets this as the least length for a kind, so the fixed offsets read in parse
// and addItem lie inside the frame.
int minimumLength(qint16 kind)
{
    switch (kind) {
    case kKindSeries:
        return Wire::kSeriesFrameSize;
    case kKindBar:
    case kKindPoint:
        return Wire::kItemFrameSize;
    default:
        return Wire::kHeaderSize;
    }
}

} // namespace

QByteArray KelvoAnalyst_GraphInterfaceWire::historyRequest(qint32 marketId, const QString& code, int period,
                                                           const QDateTime& oldest)
{
    // Made text because the arg overload that fills several places at once takes strings only.
    // Filling them in one pass keeps a code that contains something like %3 from being filled in
    // again.
    const QString market = QString::number(marketId);
    const QString escapedCode = JsonEscaper::escape(code);
    const QString periodName = barPeriodName(period);
    const QString text = oldest.isValid()
        ? kOlderRequest.arg(market, escapedCode, periodName, oldest.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        : kFirstRequest.arg(market, escapedCode, periodName);
    return GbkCodec::fromUnicode(text);
}

Wire::Outcome KelvoAnalyst_GraphInterfaceWire::parse(QByteArray& buffer, QVector<QSharedPointer<tGraphData>>* series)
{
    LinkFrameReader reader(buffer);
    LinkFrameReader::Frame frame;
    LinkFrameReader::Step step;
    while ((step = reader.next(&minimumLength, &frame)) == LinkFrameReader::Whole) {
        const char* bytes = frame.bytes;
        if (frame.kind == kKindSeries) {
            // Items of the open series would go to the wrong commodity.
            if (m_remaining != 0)
                break;
            const quint16 market = quint16(qFromLittleEndian<quint32>(bytes + 4));
            // A code that uses all 24 bytes has no terminating zero, so the search is bounded and
            // the full size is used then.
            const void* nul = std::memchr(bytes + 8, 0, kCodeSize);
            const int codeSize = nul ? int(static_cast<const char*>(nul) - (bytes + 8)) : kCodeSize;
            const int count = u16At(bytes + 32);
            m_current = QSharedPointer<tGraphData>::create(market, GbkCodec::toUnicode(bytes + 8, codeSize),
                                                           int(u16At(bytes + 34)));
            m_remaining = count;
            // No item frame will follow to complete it, so it goes out now; mergeHistory takes a
            // series without bars as the sign that the history is exhausted.
            if (count == 0) {
                series->append(m_current);
                m_current.reset();
            } else {
                m_current->bars.reserve(std::min(count, kMostReserved));
            }
        } else if (frame.kind == kKindBar || frame.kind == kKindPoint) {
            if (m_remaining < 1 || !m_current)
                break;
            addItem(frame.kind, bytes);
            // A count of 3 falls to 2, 1 and 0 as the items come. Only at 0 are the bars turned
            // round to oldest first, the order mergeHistory needs when it takes the last bar as
            // the latest.
            if (--m_remaining == 0) {
                std::reverse(m_current->bars.begin(), m_current->bars.end());
                series->append(m_current);
                m_current.reset();
            }
        }
        // Frames of other kinds come here too and are skipped. The breaks above pass this line by,
        // which is what leaves an offending frame at the front of the buffer.
        reader.take(frame);
    }
    reader.dropTaken(buffer);
    // Only a frame that cannot be right stops the loop before the data ends.
    return step == LinkFrameReader::Wait ? InStep : OutOfStep;
}

// Both go together: a count left above zero would make parse refuse the first header of the new
// connection.
void KelvoAnalyst_GraphInterfaceWire::reset()
{
    m_current.reset();
    m_remaining = 0;
}

void KelvoAnalyst_GraphInterfaceWire::addItem(qint16 kind, const char* frame)
{
    // The time stands at byte 24 in both item kinds and ends with the frame at byte 32.
    const qint64 seconds = qFromLittleEndian<qint64>(frame + 24);
    // The item still counts toward the series; it has no place in a history.
    if (seconds > kMostServerSecs || seconds < -kMostServerSecs)
        return;
    auto bar = QSharedPointer<tBar>::create(false);
    bar->open = floatAt(frame + 4);
    bar->close = floatAt(frame + 8);
    // The kinds share open and close but order bytes 12 to 23 differently: a bar has high, low,
    // volume, a point has volume, high, low.
    if (kind == kKindBar) {
        bar->high = floatAt(frame + 12);
        bar->low = floatAt(frame + 16);
        bar->volume = int32At(frame + 20);
    } else {
        bar->volume = int32At(frame + 12);
        bar->high = floatAt(frame + 16);
        bar->low = floatAt(frame + 20);
    }
    bar->time = serverSecsToDateTime(seconds);
    m_current->bars.append(bar);
}
