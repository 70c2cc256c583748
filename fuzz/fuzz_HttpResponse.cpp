// The HTTP response reader. The first byte chooses how the stream (the
// input after two bytes) is cut into reads, the second the body limit (0:
// none). Cut any way, the stream gives the outcome and the body it gives
// read whole; a finished body never passes the limit and a sized one has
// its announced length.
#include "FuzzHttpFeed.h"
#include "FuzzSupport.h"
#include "Tovi_HttpResponseReader.h"

#include <QBuffer>

namespace {

struct Outcome
{
    Tovi_HttpResponseReader::Result result;
    QByteArray body;
    quint64 received;
    quint64 total;
};

// The outcome of the stream cut by pattern.
Outcome readAll(const QByteArray& stream, quint8 pattern, quint64 maxBody)
{
    Tovi_HttpResponseReader reader(maxBody);
    QByteArray body;
    QBuffer sink(&body);
    sink.open(QIODevice::WriteOnly);
    const Tovi_HttpResponseReader::Result result = KelvoFuzz::feedResponse(reader, stream, pattern, &sink);
    FUZZ_CHECK(result != Tovi_HttpResponseReader::NeedMore);
    FUZZ_CHECK(result != Tovi_HttpResponseReader::Failed || !reader.errorString().isEmpty());
    return Outcome{result, body, reader.received(), reader.total()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const quint64 maxBody = quint64(data[1]) * 16;
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), int(size - 2));

    const Outcome whole = readAll(stream, 0, maxBody);
    const Outcome cut = readAll(stream, data[0], maxBody);
    FUZZ_CHECK(cut.result == whole.result);
    if (whole.result != Tovi_HttpResponseReader::Done)
        return 0;
    FUZZ_CHECK(cut.body == whole.body);
    FUZZ_CHECK(cut.total == whole.total);
    FUZZ_CHECK(whole.received == quint64(whole.body.size()));
    FUZZ_CHECK(cut.received == whole.received);
    FUZZ_CHECK(maxBody == 0 || quint64(whole.body.size()) <= maxBody);
    FUZZ_CHECK(whole.total == 0 || whole.received == whole.total);
    return 0;
}
