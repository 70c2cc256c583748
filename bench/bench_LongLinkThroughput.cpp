// Throughput of a long link's receive path against a plain QTcpSocket
// reading the same loopback stream of 96-byte frames (64 MiB per run).
// Prints both rates and their ratio; the link should not be the bottleneck.

#include "KelvoTest_TcpServer.h"
#include "Tovi_LongLinkInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QSemaphore>
#include <QTcpSocket>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kFrameSize = 96;
const int kFramesPerBlock = 1024;
const int kBlocks = 683; // 683 blocks of 96 KiB: just over 64 MiB
const qint64 kStreamBytes = qint64(kFrameSize) * kFramesPerBlock * kBlocks;

// Quote-like frames: kind 2, total length, market and id words, a body.
QByteArray frameBlock()
{
    QByteArray block(kFrameSize * kFramesPerBlock, '\0');
    for (int i = 0; i < kFramesPerBlock; ++i) {
        uchar* frame = reinterpret_cast<uchar*>(block.data()) + i * kFrameSize;
        qToLittleEndian<quint16>(2, frame);
        qToLittleEndian<quint16>(kFrameSize, frame + 2);
        qToLittleEndian<quint16>(1, frame + 4);
        qToLittleEndian<quint16>(quint16(i), frame + 6);
    }
    return block;
}

// Walks whole frames by their length fields, as the quote parser does, and
// removes them from the front of the buffer.
qint64 consumeFrames(QByteArray& buffer, quint64& checksum)
{
    const uchar* data = reinterpret_cast<const uchar*>(buffer.constData());
    int offset = 0;
    while (buffer.size() - offset >= 4) {
        const int length = qFromLittleEndian<quint16>(data + offset + 2);
        if (length < 8 || buffer.size() - offset < length)
            break;
        checksum += qFromLittleEndian<quint16>(data + offset + 6);
        offset += length;
    }
    buffer.remove(0, offset);
    return offset;
}

// Times the receive path of every connection: from its start to its last
// frame. It stays up across connections (the server closes each stream,
// the link reconnects at once), as a link does in use.
class FrameLink : public Tovi_LongLinkInterface
{
public:
    FrameLink()
    {
        setNeedReconnect(true);
        setReconnectSecs(0);
    }
    ~FrameLink() override
    {
        stop();
        wait();
    }
    void onLoopStart() override
    {
        consumed = 0;
        clock.start();
    }
    void onReceive(QByteArray& buffer) override
    {
        consumed += consumeFrames(buffer, checksum);
        if (consumed == kStreamBytes) {
            QMutexLocker lock(&mutex);
            seconds.append(clock.nsecsElapsed() / 1e9);
            streams.release();
        }
    }
    // Seconds of the next whole stream; negative when none came in time.
    double next()
    {
        if (!streams.tryAcquire(1, 30000))
            return -1;
        QMutexLocker lock(&mutex);
        return seconds.takeFirst();
    }

    quint64 checksum = 0;

private:
    QElapsedTimer clock;
    qint64 consumed = 0;
    QMutex mutex;
    QList<double> seconds;
    QSemaphore streams;
};

// Seconds to take one whole stream on a new socket read in this thread;
// negative when it did not arrive whole.
double plainPass(quint16 port)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QByteArray buffer;
    qint64 consumed = 0;
    quint64 checksum = 0;
    qint64 nanoseconds = 0;
    QElapsedTimer clock;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { clock.start(); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        if (buffer.isEmpty())
            buffer = socket.readAll();
        else
            buffer.append(socket.readAll());
        consumed += consumeFrames(buffer, checksum);
        if (consumed >= kStreamBytes) {
            nanoseconds = clock.nsecsElapsed();
            loop.quit();
        }
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    benchmark::DoNotOptimize(checksum);
    return consumed == kStreamBytes ? nanoseconds / 1e9 : -1;
}

// Bytes per second of every timed run. Runs on a shared machine fall into
// fast and slow groups by where the threads land, so medians over many runs
// and the best runs are compared.
std::vector<double> g_link;
std::vector<double> g_plain;

double median(std::vector<double> rates)
{
    if (rates.empty())
        return 0;
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

double best(const std::vector<double>& rates)
{
    return rates.empty() ? 0 : *std::max_element(rates.begin(), rates.end());
}

void serveStreams(KelvoTest_TcpServer& server)
{
    server.setDefaultConnectScript({KelvoTest_TcpServer::stream(frameBlock(), kBlocks), KelvoTest_TcpServer::close()});
}

// Times the passes; the first one only warms up (first-touch allocations of
// the stream's size).
template <typename Pass>
void timePasses(benchmark::State& state, Pass pass, std::vector<double>& rates)
{
    pass();
    for (auto _ : state) {
        const double seconds = pass();
        if (seconds <= 0) {
            state.SkipWithError("stream incomplete");
            break;
        }
        state.SetIterationTime(seconds);
        rates.push_back(double(kStreamBytes) / seconds);
    }
    state.SetBytesProcessed(state.iterations() * kStreamBytes);
}

void BM_PlainSocket(benchmark::State& state)
{
    KelvoTest_TcpServer server;
    serveStreams(server);
    timePasses(
        state, [&] { return plainPass(server.port()); }, g_plain);
}

void BM_LongLink(benchmark::State& state)
{
    KelvoTest_TcpServer server;
    serveStreams(server);
    FrameLink link;
    link.start(QStringLiteral("127.0.0.1"), short(server.port()));
    timePasses(
        state, [&] { return link.next(); }, g_link);
    link.stop();
    link.wait();
    benchmark::DoNotOptimize(link.checksum);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Rounds of both, so that a busy moment of the machine does not fall on
    // one side only.
    for (int round = 1; round <= 3; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_PlainSocket" + suffix).c_str(), BM_PlainSocket)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LongLink" + suffix).c_str(), BM_LongLink)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    const double plain = median(g_plain);
    const double link = median(g_link);
    std::printf("%zu runs each, median (best)\nplain QTcpSocket:    %.1f MB/s (%.1f)\n"
                "long link onReceive: %.1f MB/s (%.1f)\nratio link/plain:    %.2f (%.2f)\n",
                g_plain.size(), plain / 1e6, best(g_plain) / 1e6, link / 1e6, best(g_link) / 1e6,
                plain > 0 ? link / plain : 0.0, best(g_plain) > 0 ? best(g_link) / best(g_plain) : 0.0);
    return 0;
}
