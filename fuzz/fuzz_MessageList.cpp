// A message channel's list reply read from any bytes (GBK, as the download
// delivers it): no entries for a reply that is no XML, no more than
// kMaxEntries, the same entries every time.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "KelvoMessageListReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = GbkCodec::toUnicode(KelvoFuzz::bytesOf(data, size));
    QList<KelvoMessageListReply::Entry> entries;
    bool cut = false;
    const bool ok = KelvoMessageListReply::read(text, &entries, &cut);
    FUZZ_CHECK(ok || (entries.isEmpty() && !cut));
    FUZZ_CHECK(entries.size() <= KelvoMessageListReply::kMaxEntries);
    FUZZ_CHECK(!cut || entries.size() == KelvoMessageListReply::kMaxEntries);
    QList<KelvoMessageListReply::Entry> again;
    FUZZ_CHECK(KelvoMessageListReply::read(text, &again) == ok && again.size() == entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(again[i].id == entries[i].id && again[i].title == entries[i].title);
        FUZZ_CHECK(again[i].url == entries[i].url && again[i].md5 == entries[i].md5);
    }
    return 0;
}
