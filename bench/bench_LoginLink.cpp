// One large message on the login link, from its arrival in 64 KiB reads to
// the object its handler gets: a pushed message item whose title is the
// message's bulk (4 MB and 60 MB of ASCII, 60 MB of GBK text), and a 60 MB
// one the JSON reader refuses (a key repeated at its end). Beside the time,
// "peak_MB" is how far the resident size rose above where it stood before
// the first byte came, the received bytes included; "Qt_MB" and "Qt_ms"
// are what Qt's parser alone costs on the same text in UTF-8.
#include "GbkCodec.h"
#include "KelvoAnalyst_LoginInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int kRead = 1 << 16;

qint64 statusKb(const char* name)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(int(qstrlen(name)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

enum Kind { Ascii, Gbk, Refused };

QByteArray message(int size, Kind kind)
{
    const QByteArray filler = kind == Gbk ? GbkCodec::fromUnicode(QStringLiteral("中")) : QByteArray("a");
    QByteArray text = R"({"cmd":108,"para":{"message":{"cmd":1,"id":7,"title":")";
    text += filler.repeated(size / filler.size());
    text += R"(","url":"u"}})";
    text += kind == Refused ? R"(,"para":0})" : "}";
    return text + "\r\n\r\n";
}

void receive(benchmark::State& state, int size, Kind kind)
{
    const QByteArray stream = message(size, kind);
    double peakMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        KelvoAnalyst_LoginInterface link;
        QByteArray buffer;
        resetPeak();
        const qint64 before = statusKb("VmRSS");
        state.ResumeTiming();
        for (int at = 0; at < stream.size(); at += kRead) {
            buffer.append(stream.constData() + at, qMin(kRead, stream.size() - at));
            link.onReceive(buffer);
        }
        state.PauseTiming();
        peakMb = double(statusKb("VmHWM") - before) / 1024;
        state.ResumeTiming();
    }
    // Qt's parser alone on the text in UTF-8, for comparison.
    QByteArray utf8 = GbkCodec::toUnicode(stream.left(stream.size() - 4)).toUtf8();
    resetPeak();
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const bool read = !QJsonDocument::fromJson(utf8).isNull();
    state.counters["Qt_ms"] = double(timer.elapsed());
    state.counters["Qt_MB"] = double(statusKb("VmHWM") - before) / 1024;
    state.counters["peak_MB"] = peakMb;
    state.counters["size_MB"] = double(stream.size()) / (1 << 20);
    state.SetLabel(read ? "Qt reads it" : "Qt refuses it");
}

BENCHMARK_CAPTURE(receive, ascii4MB, 4 << 20, Ascii)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(receive, ascii60MB, 60 << 20, Ascii)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(receive, gbk60MB, 60 << 20, Gbk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(receive, refused60MB, 60 << 20, Refused)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Every large block its own mapping, given back when freed: a freed
    // block kept resident would hide what a later one costs.
    mallopt(M_MMAP_THRESHOLD, 1 << 17);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
