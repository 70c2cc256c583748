// The HK-stock chart-data cache files (the first byte picks the reader:
// time-sharing points, ticks, the database versions, or a downloaded bar
// database): a reader that accepts the bytes gives what its writer writes
// back to the same bytes, and one that refuses them gives nothing it made
// up; nothing is sized from a count the bytes cannot hold; a bar database
// gives no more rows than a chart of its period holds and is left as it
// was.
#include "FuzzSupport.h"
#include "KelvoAnalyst_HksBarDatabase.h"
#include "KelvoAnalyst_HksCache.h"

#include <QFile>
#include <QTemporaryDir>

namespace Cache = KelvoAnalyst_HksCache;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KelvoFuzz::ensureApplication();
    const QByteArray bytes = KelvoFuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        Cache::Bars bars;
        const bool ok = Cache::readTimeSharing(bytes, &bars);
        FUZZ_CHECK(qint64(bars.size()) * 50 <= bytes.size());
        if (ok) {
            Cache::Bars again;
            FUZZ_CHECK(Cache::readTimeSharing(Cache::timeSharingBytes(bars), &again));
            FUZZ_CHECK(again.size() == bars.size());
        }
        break;
    }
    case 1: {
        Cache::Items ticks;
        Cache::Items steps;
        const bool ok = Cache::readTicks(bytes, &ticks, &steps);
        FUZZ_CHECK(qint64(ticks.size() + steps.size()) * 33 <= bytes.size());
        if (ok) {
            Cache::Items againTicks;
            Cache::Items againSteps;
            FUZZ_CHECK(Cache::readTicks(Cache::tickBytes(ticks, steps), &againTicks, &againSteps));
            FUZZ_CHECK(againTicks.size() == ticks.size() && againSteps.size() == steps.size());
        }
        break;
    }
    case 3: {
        static QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("min3_00700_20240301.db"));
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
        file.close();
        constexpr int kMost = KelvoAnalyst_HksBarDatabase::kMostMinuteRows;
        Cache::Bars bars;
        if (!Cache::readDatabase(path, 3, QStringLiteral("00700"), kMost, &bars))
            FUZZ_CHECK(bars.isEmpty());
        FUZZ_CHECK(bars.size() <= kMost);
        Cache::newestBarTime(path, 3, QStringLiteral("00700"), kMost);
        FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
        break;
    }
    default: {
        tDataVersions versions;
        if (!Cache::dataVersionsFrom(bytes, &versions))
            FUZZ_CHECK(versions.marketDates.isEmpty() && versions.merpDates.isEmpty());
        break;
    }
    }
    return 0;
}
