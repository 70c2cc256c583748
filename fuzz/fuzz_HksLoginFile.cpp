// The HK-stock login file (the input, GBK text) read as the definitions of
// a reply naming markets 0 to 3: every market of the reply is built, every
// session record kept holds at most four times of day and weekdays 1-7,
// and every chart-data date belongs to a market or commodity built.
#include "FuzzSupport.h"
#include "JsonField.h"
#include "KelvoAnalyst_JsonParserLogin.h"

#include <QJsonArray>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonArray replyMarkets;
    for (int id = 0; id < 4; ++id)
        replyMarkets.append(QJsonObject{{QStringLiteral("marketID"), id}});
    const JsonField para(QJsonObject{{QStringLiteral("marketlist"), replyMarkets}});

    KelvoAnalyst_JsonParserLogin result;
    result.status = 0;
    result.parseHkDefinitions(para, KelvoAnalyst_JsonParserLogin::loginFileDefinitions(KelvoFuzz::bytesOf(data, size)));

    FUZZ_CHECK(result.status == 0 || result.status == -1);
    FUZZ_CHECK(result.markets.size() == 4);
    FUZZ_CHECK(result.dataVersions);
    for (auto record = result.sessionRecords.cbegin(); record != result.sessionRecords.cend(); ++record) {
        FUZZ_CHECK(record->count <= tLoginSessions::kMaxPairs);
        FUZZ_CHECK((record->weekdays & 1u) == 0);
        for (int i = 0; i < record->count; ++i) {
            FUZZ_CHECK(record->opens[i] >= 0 && record->opens[i] <= 24 * 60);
            FUZZ_CHECK(record->closes[i] >= 0 && record->closes[i] <= 24 * 60);
        }
    }
    QSet<int> indexes;
    for (const tLoginMarket& market : qAsConst(result.markets)) {
        for (const tLoginMerp& merp : market.merps)
            indexes.insert(merp.index);
    }
    for (int key : result.dataVersions->marketDates.keys())
        FUZZ_CHECK(key >= 0 && key < 4);
    for (int key : result.dataVersions->merpDates.keys())
        FUZZ_CHECK(indexes.contains(key));
    return 0;
}
