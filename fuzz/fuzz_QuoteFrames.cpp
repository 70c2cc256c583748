// The quote link's frame parser. The first byte chooses how the rest, the
// byte stream, is cut into reads; a stream out of step is dropped and the
// parser reset, as the link does on its next connection. Cut any way, the
// reads must give the packets the stream gives whole, up to where it goes
// out of step.
#include "FuzzSupport.h"
#include "KelvoAnalyst_PriceInterfaceWire.h"

#include <QString>

namespace {

using Wire = KelvoAnalyst_PriceInterfaceWire;
using Packets = QVector<QSharedPointer<QByteArray>>;

void checkPackets(const Packets& packets)
{
    for (const QSharedPointer<QByteArray>& packet : packets) {
        QString code;
        qint32 market = 0;
        quint32 words[Wire::kQuoteWordCount];
        FUZZ_CHECK(Wire::readPacket(*packet, &code, &market, words));
        FUZZ_CHECK(code.size() <= Wire::kCodeSize);
    }
}

bool samePackets(const Packets& a, const Packets& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (*a[i] != *b[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray stream = KelvoFuzz::bytesOf(data + 1, size - 1);

    // One pair for the run, as a link keeps its parser from connection to
    // connection: the packet pool then uses its arrays again, instead of
    // keeping some from every input (which the leak check would scan for).
    static Wire whole;
    static Wire cut;
    whole.reset();
    cut.reset();
    QByteArray all(stream.constData(), stream.size());
    Packets expected;
    const Wire::Outcome wholeOutcome = whole.parse(all, &expected);
    checkPackets(expected);

    // Reserved once: reads and drops then move bytes instead of asking the
    // sanitizer's allocator, which takes most of a run's time.
    QByteArray buffer;
    buffer.reserve(stream.size());
    Packets packets;
    Packets got;
    bool inStep = true;
    KelvoFuzz::Reads reads(stream, data[0]);
    while (reads.appendNextTo(buffer)) {
        packets.clear();
        const Wire::Outcome outcome = cut.parse(buffer, &packets);
        checkPackets(packets);
        if (inStep)
            got += packets;
        if (outcome == Wire::OutOfStep) {
            inStep = false;
            cut.reset();
            buffer.resize(0);
        }
    }
    FUZZ_CHECK(samePackets(got, expected));
    // Out of step cut into reads exactly when out of step whole.
    FUZZ_CHECK(inStep == (wholeOutcome == Wire::InStep));
    // In step, the same bytes wait for the next read.
    if (wholeOutcome == Wire::InStep)
        FUZZ_CHECK(all == buffer);
    return 0;
}
