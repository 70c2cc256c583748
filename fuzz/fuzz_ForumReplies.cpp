// The forum's reply parsers and its choice and value files read from any
// bytes; the first byte picks the reader. Nothing read is sized from a
// count, no reply gives more than kMaxRecords records, a failed parse
// leaves nothing behind (nor a count of records nested too deeply) and no
// category is its own child.
#include "FuzzSupport.h"
#include "KelvoAnalystForum_Data.h"

// The first byte modulo 6 picks the reader and the rest is its input: 7 gives case 1, the
// categories, and 5 or 11 reaches the default.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without a first byte there is nothing to choose by, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    KelvoFuzz::ensureApplication();
    const QByteArray bytes = KelvoFuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 6) {
    case 0: {
        ForumBoardMap publicBoards;
        ForumBoardMap privateBoards;
        bool cut = false;
        const bool ok = KelvoAnalystForum_Data::parseBoards(bytes, publicBoards, privateBoards, &cut);
        FUZZ_CHECK(ok || (publicBoards.isEmpty() && privateBoards.isEmpty() && !cut));
        // The limit holds for both maps together, not for each.
        FUZZ_CHECK(publicBoards.size() + privateBoards.size() <= KelvoAnalystForum_Data::kMaxRecords);
        // Id 1 must not come out as a board in either map.
        FUZZ_CHECK(!publicBoards.contains(1) && !privateBoards.contains(1));
        // A public board is filed under its own id, is not marked private and does not appear in
        // the private map as well.
        for (auto it = publicBoards.cbegin(); it != publicBoards.cend(); ++it)
            FUZZ_CHECK(it.key() == it.value()->id && !it.value()->isprivacy && !privateBoards.contains(it.key()));
        KelvoAnalystForum_Data::toDisplayOrder(publicBoards);
        break;
    }
    case 1: {
        ForumCategoryMap categories;
        QSet<int> top;
        bool cut = false;
        const bool ok = KelvoAnalystForum_Data::parseCategories(bytes, categories, &top, &cut);
        FUZZ_CHECK(ok || (categories.isEmpty() && top.isEmpty() && !cut));
        FUZZ_CHECK(categories.size() <= KelvoAnalystForum_Data::kMaxRecords);
        for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
            // Links must agree in both directions: a listed child exists in the map and names this
            // category as its parent.
            FUZZ_CHECK(!it.value()->children.contains(it.key()));
            for (int child : it.value()->children)
                FUZZ_CHECK(categories.contains(child) && categories.value(child)->parentId == it.key());
        }
        for (int id : top)
            FUZZ_CHECK(categories.contains(id) && categories.value(id)->parentId == 0);
        break;
    }
    case 2: {
        QList<ForumTopicPtr> topics;
        bool cut = false;
        // Starting at -1 shows whether the parser wrote the count at all, since the check below
        // wants 0 or more even after a failure.
        int tooDeep = -1;
        const bool ok = KelvoAnalystForum_Data::parseTopics(bytes, topics, &cut, &tooDeep);
        FUZZ_CHECK(ok || (topics.isEmpty() && !cut && tooDeep == 0));
        FUZZ_CHECK(tooDeep >= 0);
        FUZZ_CHECK(topics.size() <= KelvoAnalystForum_Data::kMaxRecords);
        // A cut list must be exactly full; a full list that was not cut is fine too.
        FUZZ_CHECK(!cut || topics.size() == KelvoAnalystForum_Data::kMaxRecords);
        // Attachment stays within 0 to 3, and the flag bits 0x04 and 0x10 must be clear.
        for (const ForumTopicPtr& topic : topics)
            FUZZ_CHECK(topic->attachment < 4 && (topic->flags & 0x14) == 0);
        break;
    }
    case 3: {
        QList<ForumNewsPtr> news;
        bool cut = false;
        int tooDeep = -1;
        // Parsing inside the check works because FUZZ_CHECK evaluates its condition once in any
        // build.
        FUZZ_CHECK(KelvoAnalystForum_Data::parseNews(bytes, news, &cut, &tooDeep)
                   || (news.isEmpty() && !cut && tooDeep == 0));
        FUZZ_CHECK(tooDeep >= 0);
        FUZZ_CHECK(news.size() <= KelvoAnalystForum_Data::kMaxRecords);
        FUZZ_CHECK(!cut || news.size() == KelvoAnalystForum_Data::kMaxRecords);
        break;
    }
    case 4: {
        const QList<int> ids = KelvoAnalystForum_Data::decodeSelection(bytes);
        // Eight bytes are not counted and each id needs four, so 20 bytes allow at most 3 ids;
        // qMax covers inputs shorter than eight.
        FUZZ_CHECK(ids.size() <= qMax(0, (bytes.size() - 8) / 4));
        // Comparing as sets leaves order and repeats out, so the round trip only has to keep which
        // ids were chosen.
        QSet<int> set(ids.begin(), ids.end());
        const QList<int> again = KelvoAnalystForum_Data::decodeSelection(KelvoAnalystForum_Data::encodeSelection(set));
        FUZZ_CHECK(QSet<int>(again.begin(), again.end()) == set);
        break;
    }
    default: {
        const QByteArray reply = KelvoAnalystForum_Data::decodeValue(bytes);
        // The value is at least four bytes shorter than its input, and an input of up to four
        // bytes must give an empty one.
        FUZZ_CHECK(reply.size() <= qMax(0, bytes.size() - 4));
        break;
    }
    }
    return 0;
}
