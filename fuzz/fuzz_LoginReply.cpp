// The login result read from a login reply's "para" (the input, JSON text):
// every session kept is a time of day with at most four pairs and weekdays
// 1-7, and every market of the reply's list is built.
#include "FuzzSupport.h"
#include "JsonField.h"
#include "JsonReader.h"
#include "KelvoAnalyst_JsonParserLogin.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document = JsonReader::parse(KelvoFuzz::bytesOf(data, size));
    if (!document.isObject())
        return 0;
    const JsonField para(document.object());

    KelvoAnalyst_JsonParserLogin result;
    result.status = 0;
    bool abort = false;
    // No update check: the settings name no description to fetch.
    result.parse(para, KelvoAnalyst_JsonParserLogin::Settings(), &abort);

    FUZZ_CHECK(result.status == 0 || result.status == -1);
    FUZZ_CHECK(result.IntervalTime != 0 && result.GIntervalTime != 0 && result.PIntervalTime != 0);
    for (auto record = result.sessionRecords.cbegin(); record != result.sessionRecords.cend(); ++record) {
        FUZZ_CHECK(record->count >= 1 && record->count <= tLoginSessions::kMaxPairs);
        FUZZ_CHECK((record->weekdays & 1u) == 0);
        for (int i = 0; i < record->count; ++i) {
            FUZZ_CHECK(record->opens[i] >= 0 && record->opens[i] <= 24 * 60);
            FUZZ_CHECK(record->closes[i] >= 0 && record->closes[i] <= 24 * 60);
        }
    }
    int listed = 0;
    for (const JsonField& entry : para[QStringLiteral("marketlist")].entries())
        listed += entry.isObject() ? 1 : 0;
    FUZZ_CHECK(result.markets.size() == listed);
    return 0;
}
