// The HTTP response reader on a head at its 64 KiB limit and on a chunked
// body of one-byte chunks whose size lines are at their 1 KiB limit, fed
// whole, in reads of 1,460 bytes (a segment) and byte by byte, as a peer
// that trickles its answer hands it over: the cost per byte stays the same
// however the stream is cut.
#include "Tovi_HttpResponseReader.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

QByteArray headAtItsLimit()
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
    head += QByteArray(64 * 1024 - head.size(), 'a');
    return head + "\r\n\r\nok";
}

QByteArray longChunkLines()
{
    QByteArray stream = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray chunk = "1;" + QByteArray(1022, 'e') + "\r\nx\r\n";
    for (int i = 0; i < 64; ++i)
        stream += chunk;
    return stream + "0\r\n\r\n";
}

void read(benchmark::State& state, const QByteArray& stream)
{
    const int piece = int(state.range(0)) > 0 ? int(state.range(0)) : stream.size();
    for (auto _ : state) {
        Tovi_HttpResponseReader reader(0);
        QByteArray body;
        QBuffer sink(&body);
        sink.open(QIODevice::WriteOnly);
        Tovi_HttpResponseReader::Result result = Tovi_HttpResponseReader::NeedMore;
        for (int at = 0; at < stream.size() && result == Tovi_HttpResponseReader::NeedMore; at += piece)
            result = reader.feed(stream.mid(at, piece), &sink);
        if (result != Tovi_HttpResponseReader::Done)
            state.SkipWithError("not read");
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_HeadAtItsLimit(benchmark::State& state)
{
    read(state, headAtItsLimit());
}

void BM_LongChunkLines(benchmark::State& state)
{
    read(state, longChunkLines());
}

} // namespace

BENCHMARK(BM_HeadAtItsLimit)->Arg(0)->Arg(1460)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongChunkLines)->Arg(0)->Arg(1460)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
