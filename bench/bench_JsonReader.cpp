// The JSON reader of server replies against Qt's parser alone, on the
// largest trade message (4 MB): a load_userinfo reply envelope as the link
// hands it over, its "Para" text as the account reader gets it, and a text
// nested a million levels deep. The reader's own cost is the difference
// (on a text Qt's parser refuses, the reader stops where Qt's parser stops).
#include "GbkCodec.h"
#include "JsonReader.h"
#include "KelvoTest_TradeWire.h"

#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

constexpr int kLargestMessage = 4 << 20;

// The envelope text as the reply reader parses it: the link's message
// without its terminator, GBK read, in UTF-8.
QByteArray envelopeText(const QJsonObject& para)
{
    QByteArray message = KelvoTest_TradeWire::reply(QStringLiteral("load_userinfo"), para, 100234);
    message.chop(4);
    return GbkCodec::toUnicode(message).toUtf8();
}

// The largest load_userinfo reply envelope.
const QByteArray& largestEnvelope()
{
    static const QByteArray text = [] {
        int rows = 1000;
        const int bytesPerRows = envelopeText(KelvoTest_TradeWire::accountPara(rows)).size() / rows;
        rows = kLargestMessage / bytesPerRows;
        return envelopeText(KelvoTest_TradeWire::accountPara(rows));
    }();
    return text;
}

// Its "Para", as the account reader parses it.
const QByteArray& largestPara()
{
    static const QByteArray text
        = QJsonDocument::fromJson(largestEnvelope()).object().value("Para").toString().toUtf8();
    return text;
}

// {"k":{"k":...0}} of the largest message's size.
const QByteArray& deepText()
{
    static const QByteArray text = [] {
        const int levels = kLargestMessage / 6;
        return QByteArray(R"({"k":)").repeated(levels) + "0" + QByteArray(levels, '}');
    }();
    return text;
}

using Parser = QJsonDocument (*)(const QByteArray&);
using Text = const QByteArray& (*)();

QJsonDocument reader(const QByteArray& text)
{
    return JsonReader::parse(text);
}

QJsonDocument qtParser(const QByteArray& text)
{
    return QJsonDocument::fromJson(text);
}

void parse(benchmark::State& state, Parser parser, Text text)
{
    const QByteArray& input = text();
    bool read = false;
    for (auto _ : state) {
        const QJsonDocument document = parser(input);
        read = !document.isNull();
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
    state.SetLabel(QStringLiteral("%1 bytes, %2").arg(input.size()).arg(read ? "read" : "refused").toStdString());
}

BENCHMARK_CAPTURE(parse, readerTradeEnvelope, reader, largestEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, qtTradeEnvelope, qtParser, largestEnvelope)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, readerTradePara, reader, largestPara)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, qtTradePara, qtParser, largestPara)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, readerDeepText, reader, deepText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parse, qtDeepText, qtParser, deepText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
