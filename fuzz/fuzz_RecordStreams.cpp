// Bars and series points read from any stream, as a cache would be read:
// the first byte chooses the record and the stream version. What was read
// is written back and reads the same again, so a record never carries a
// time Qt cannot write.
#include "FuzzSupport.h"
#include "tBar.h"
#include "tFBFJItem.h"

#include <QDataStream>
#include <cstring>

namespace {

bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameTime(const QDateTime& a, const QDateTime& b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || (a == b && a.timeSpec() == b.timeSpec()));
}

template <typename Record, typename Same>
void roundTrip(const QByteArray& bytes, int version, Record read, Same same)
{
    QDataStream in(bytes);
    in.setVersion(version);
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        in >> read;
        if (in.status() != QDataStream::Ok)
            break;
        QByteArray written;
        {
            QDataStream out(&written, QIODevice::WriteOnly);
            out.setVersion(version);
            out << read;
            FUZZ_CHECK(out.status() == QDataStream::Ok);
        }
        QDataStream back(written);
        back.setVersion(version);
        Record again = read;
        back >> again;
        FUZZ_CHECK(back.status() == QDataStream::Ok);
        FUZZ_CHECK(same(read, again));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = KelvoFuzz::bytesOf(data + 1, size - 1);
    const int version = (data[0] & 1) ? QDataStream::Qt_5_15 : QDataStream::Qt_4_6;
    if (data[0] & 2) {
        roundTrip(bytes, version, tBar(false), [](const tBar& a, const tBar& b) {
            return a.isExtended() == b.isExtended() && sameValue(a.open, b.open) && sameValue(a.close, b.close)
                && sameValue(a.high, b.high) && sameValue(a.low, b.low) && sameValue(a.volume, b.volume)
                && sameValue(a.amount(), b.amount()) && sameTime(a.time, b.time);
        });
    } else {
        roundTrip(bytes, version, tFBFJItem(), [](const tFBFJItem& a, const tFBFJItem& b) {
            return sameValue(a.price, b.price) && sameValue(a.volume, b.volume) && sameValue(a.change, b.change)
                && sameTime(a.time, b.time);
        });
    }
    return 0;
}
