// The trade link's framing. The first byte chooses how the stream (the
// input after two bytes) is cut into reads, the second the longest message
// allowed. Cut any way, the reads give the messages the stream gives whole
// and go out of step exactly when it does; no message is longer than
// allowed.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "QPeltClient_TradeFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int maxLength = 1 + data[1] * 4;
    const QByteArray stream = KelvoFuzz::bytesOf(data + 2, size - 2);

    QPeltClient_TradeFraming whole(maxLength);
    QByteArray all(stream.constData(), stream.size());
    const QList<QString> expected = whole.take(all);
    for (const QString& message : expected) {
        FUZZ_CHECK(!message.contains(QChar(0)));
        FUZZ_CHECK(GbkCodec::fromUnicode(message).size() <= maxLength * 2);
    }

    QPeltClient_TradeFraming cut(maxLength);
    QByteArray buffer;
    QList<QString> got;
    KelvoFuzz::Reads reads(stream, data[0]);
    while (reads.appendNextTo(buffer)) {
        got += cut.take(buffer);
    }
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(cut.outOfStep() == whole.outOfStep());
    if (!whole.outOfStep()) {
        FUZZ_CHECK(buffer == all);
        FUZZ_CHECK(!all.contains(QPeltClient_TradeFraming::separator()));
    }
    // A new connection starts afresh.
    cut.reset();
    QByteArray fresh = QPeltClient_TradeFraming::separator();
    fresh.prepend("x");
    FUZZ_CHECK(cut.take(fresh) == QList<QString>{QStringLiteral("x")});
    return 0;
}
