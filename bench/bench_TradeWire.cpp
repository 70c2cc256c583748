// Trade requests and replies on one core: an add_order envelope written with
// its digest and para transform, against the same object and envelope
// written without them (the baseline), and a 4 KB load_userinfo reply
// envelope read.
#include "GbkCodec.h"
#include "KelvoTest_TradeWire.h"
#include "QPeltClient_AddOrderRequestQ.h"
#include "tReplyEnvelope.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <json/json.h>

namespace {

QPeltClient_AddOrderRequestQ addOrder(int round)
{
    QPeltClient_AddOrderRequestQ request;
    request.setOrderInfo(100234, QStringLiteral("AG9999"), 1, 2.0 + round % 7, 5321.5, 1, 88123 + round, 5100.25,
                         5600.75, 2, 1, 0, 0.5, -1, 1201, QString::fromUtf8("张三丰"), 0);
    request.clidoid = QString::number(request.posid);
    return request;
}

void reportEnvelopes(benchmark::State& state, qint64 characters)
{
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 characters per envelope")
                       .arg(characters / qMax<qint64>(1, state.iterations()))
                       .toStdString());
}

void encodeAddOrder(benchmark::State& state)
{
    int round = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString envelope = addOrder(++round).buildRequestEnvelope();
        bytes += envelope.size();
        benchmark::DoNotOptimize(envelope.constData());
    }
    reportEnvelopes(state, bytes);
}
BENCHMARK(encodeAddOrder);

// The same parameter object and envelope, "check" and "para" left as they
// come: no digest, no transform.
void encodeAddOrderBaseline(benchmark::State& state)
{
    int round = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QPeltClient_AddOrderRequestQ request = addOrder(++round);
        QString text = request.toJson();
        text.chop(1);
        Json::Value envelope(Json::objectValue);
        envelope["Bc"] = QPeltClient_Request::jsonString(request.Bc);
        envelope["Len"] = int(text.size());
        envelope["Tag"] = QPeltClient_Request::jsonString(request.Tag);
        envelope["check"] = "00000";
        envelope["para"] = QPeltClient_Request::jsonString(text);
        const QString written = QPeltClient_Request::jsonText(envelope);
        bytes += written.size();
        benchmark::DoNotOptimize(written.constData());
    }
    reportEnvelopes(state, bytes);
}
BENCHMARK(encodeAddOrderBaseline);

// A load_userinfo reply of ten positions and ten orders, as the link hands
// it over: the envelope's text without its terminator.
QString accountReply()
{
    QByteArray message
        = KelvoTest_TradeWire::reply(QStringLiteral("load_userinfo"), KelvoTest_TradeWire::accountPara(10), 100234);
    message.chop(4);
    return GbkCodec::toUnicode(message);
}

void decodeAccountReply(benchmark::State& state)
{
    const QString text = accountReply();
    for (auto _ : state) {
        tReplyEnvelope envelope;
        parseReplyEnvelope(envelope, text);
        benchmark::DoNotOptimize(envelope.Para.constData());
        if (envelope.Bc.isEmpty())
            state.SkipWithError("the reply was not read");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * GbkCodec::fromUnicode(text).size());
    state.SetLabel(QStringLiteral("%1 bytes per reply").arg(GbkCodec::fromUnicode(text).size()).toStdString());
}
BENCHMARK(decodeAccountReply);

} // namespace

int main(int argc, char** argv)
{
    // The switches are read from the application's arguments.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
