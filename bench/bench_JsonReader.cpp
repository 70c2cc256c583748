// The JSON reader of server replies against Qt's parser alone, on texts of
// the largest trade message (4 MB): a load_userinfo reply envelope as the
// link hands it over, its "Para" text as the account reader gets it, a text
// nested a million levels deep, and objects whose keys are costly to tell
// apart (long keys alike but for their end, raw, escaped or both; one long
// key of escapes), one string of escaped quotes, numbers written with an
// exponent, with many digits, near the edge of the doubles' range or with
// no digit after the point; and on 32 MB of escaped keys, tiny, short or
// long. The
// reader's own cost is the difference (on a text Qt's parser refuses, the
// reader stops where Qt's parser stops), and shows alone as "scan": the
// reader on the same text with a key repeated at its end, which it scans
// whole and refuses before Qt's parser sees it. Each also tells the peak of
// the heap one parse takes above its input, and the blocks it takes.
#include "GbkCodec.h"
#include "JsonReader.h"
#include "KelvoTest_HeapCount.h"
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
QByteArray largestEnvelope()
{
    int rows = 1000;
    const int bytesPerRows = envelopeText(KelvoTest_TradeWire::accountPara(rows)).size() / rows;
    rows = kLargestMessage / bytesPerRows;
    return envelopeText(KelvoTest_TradeWire::accountPara(rows));
}

// Its "Para", as the account reader parses it.
QByteArray largestPara()
{
    return QJsonDocument::fromJson(largestEnvelope()).object().value("Para").toString().toUtf8();
}

// {"k":{"k":...0}} of the largest message's size.
QByteArray deepText()
{
    const int levels = kLargestMessage / 6;
    return QByteArray(R"({"k":)").repeated(levels) + "0" + QByteArray(levels, '}');
}

// An object of the given keys (as written), each with the value 0.
QByteArray object(const QList<QByteArray>& keys)
{
    QByteArray text = "{";
    for (const QByteArray& key : keys)
        text += '"' + key + "\":0,";
    text.back() = '}';
    return text;
}

enum class Escaped { None, One, All };

// 1000 keys of 4 KB alike but for their last four characters; none, one or
// all of them with their first character written as an escape.
QByteArray alikeKeys(Escaped escaped)
{
    constexpr int kKeys = 1000;
    const QByteArray body(4096 - 4 - 6, 'a');
    QList<QByteArray> keys;
    for (int k = 0; k < kKeys; ++k) {
        const bool escape = escaped == Escaped::All || (escaped == Escaped::One && k == kKeys / 2);
        keys << (escape ? "\\u0061" : "aaaaaa") + body + QByteArray::number(k).rightJustified(4, '0');
    }
    return object(keys);
}

// One key of \u4e2d escapes, of the largest message's size.
QByteArray longEscapedKey()
{
    return object({QByteArray("\\u4e2d").repeated(kLargestMessage / 6)});
}

// {"k":"\"\"..."}: one string of escaped quotes, of the largest message's
// size.
QByteArray escapedQuotes()
{
    return "{\"k\":\"" + QByteArray("\\\"").repeated(kLargestMessage / 2) + "\"}";
}

// {"k":[n,n,...]} of the largest message's size.
QByteArray numbers(const QByteArray& number)
{
    return "{\"k\":[" + (number + ',').repeated(kLargestMessage / (number.size() + 1)) + "0]}";
}

// 32 MB of keys of the given size, each with an escape.
QByteArray manyEscapedKeys(int keySize)
{
    const int keys = (32 << 20) / (keySize + 4);
    const QByteArray body(keySize - 2 - 8, 'k');
    QList<QByteArray> written;
    written.reserve(keys);
    for (int k = 0; k < keys; ++k)
        written << "\\t" + body + QByteArray::number(k).rightJustified(8, '0');
    return object(written);
}

using Parser = QJsonDocument (*)(const QByteArray&);

QJsonDocument reader(const QByteArray& text)
{
    return JsonReader::parse(text);
}

QJsonDocument qtParser(const QByteArray& text)
{
    return QJsonDocument::fromJson(text);
}

void parse(benchmark::State& state, Parser parser, const QByteArray* input)
{
    bool read = false;
    for (auto _ : state) {
        const QJsonDocument document = parser(*input);
        read = !document.isNull();
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * input->size());
    state.SetLabel(QStringLiteral("%1 bytes, %2").arg(input->size()).arg(read ? "read" : "refused").toStdString());
    if (KelvoTest_HeapCount::isAvailable()) {
        KelvoTest_HeapCount count;
        benchmark::DoNotOptimize(parser(*input));
        count.stop();
        state.counters["peakMB"] = double(count.peakBytes()) / (1 << 20);
        state.counters["blocks"] = double(count.allocations());
    }
}

// `text`, an object, with a key of the kind of its own (escaped or not)
// written twice at its end: the reader scans it whole and refuses it, so
// its own cost shows alone.
QByteArray repeatingAtTheEnd(const QByteArray& text, bool escapedKeys)
{
    const QByteArray key = escapedKeys ? R"("\u007e":0)" : R"("~":0)";
    return text.chopped(1) + ',' + key + ',' + key + '}';
}

struct Shape
{
    const char* name;
    QByteArray (*text)();
    // Whether its objects' keys are escaped.
    bool escapedKeys;
};

const Shape kShapes[] = {
    {"TradeEnvelope", largestEnvelope, false},
    {"TradePara", largestPara, false},
    {"DeepText", deepText, false},
    {"AlikeRawKeys", [] { return alikeKeys(Escaped::None); }, false},
    {"AlikeKeysOneEscaped", [] { return alikeKeys(Escaped::One); }, false},
    {"AlikeEscapedKeys", [] { return alikeKeys(Escaped::All); }, true},
    {"LongEscapedKey", longEscapedKey, true},
    {"EscapedQuotes", escapedQuotes, false},
    {"ExponentNumbers", [] { return numbers("1e1"); }, false},
    {"LongNumbers", [] { return numbers("-12345678901234567890.123456789e-12"); }, false},
    {"EdgeNumbers", [] { return numbers("1.5e308"); }, false},
    {"PointNumbers", [] { return numbers("1."); }, false},
    {"ManyTinyEscapedKeys", [] { return manyEscapedKeys(12); }, true},
    {"ManyShortEscapedKeys", [] { return manyEscapedKeys(32); }, true},
    {"ManyLongEscapedKeys", [] { return manyEscapedKeys(1024); }, true},
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Texts are built once and kept for the whole run: each shape as it
    // is, read by the reader and by Qt's parser, and with a key repeated
    // at its end, scanned and refused by the reader alone.
    std::vector<std::pair<QByteArray, QByteArray>> texts;
    texts.reserve(std::size(kShapes));
    for (const Shape& shape : kShapes) {
        const QByteArray text = shape.text();
        texts.emplace_back(text, repeatingAtTheEnd(text, shape.escapedKeys));
        const std::string name = shape.name;
        benchmark::RegisterBenchmark(("reader" + name).c_str(), parse, &reader, &texts.back().first)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("qt" + name).c_str(), parse, &qtParser, &texts.back().first)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("scan" + name).c_str(), parse, &reader, &texts.back().second)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
