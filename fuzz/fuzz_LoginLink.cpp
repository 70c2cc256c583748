// The login link's framing and reply handling: the first byte chooses how
// the rest is cut into reads. Cut any way, the stream gives the same
// messages as whole, none holding the terminator or only white space; each
// goes to the link as it would arrive. A message's text decoded in pieces
// is the text decoded whole.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoAnalyst_LoginInterfaceFraming.h"
#include "KelvoAnalyst_LoginInterfaceWire.h"

#include <QJsonObject>

namespace {

using Wire = KelvoAnalyst_LoginInterfaceWire;

int recordForumCommand(QString, const QVariant&)
{
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KelvoFuzz::ensureApplication();
    KelvoAnalyst_LoginInterface::setForumCommand(&recordForumCommand);
    const QByteArray stream = KelvoFuzz::bytesOf(data + 1, size - 1);

    QByteArray all(stream.constData(), stream.size());
    const QList<QByteArray> expected = KelvoAnalyst_LoginInterfaceFraming().take(all);
    for (const QByteArray& message : expected) {
        FUZZ_CHECK(!message.contains(Wire::terminator()));
        FUZZ_CHECK(!message.trimmed().isEmpty());
        FUZZ_CHECK(GbkCodec::toUtf8(message, 1 + data[0] % 8) == GbkCodec::toUnicode(message).toUtf8());
        QJsonObject object;
        QString error;
        FUZZ_CHECK(Wire::decode(message, &object, &error) == error.isEmpty());
    }
    FUZZ_CHECK(!all.contains(Wire::terminator()));

    QList<QByteArray> got;
    QByteArray buffer;
    KelvoAnalyst_LoginInterfaceFraming framing;
    KelvoAnalyst_LoginInterface link;
    int results = 0;
    QObject::connect(&link, &KelvoAnalyst_LoginInterface::signal_LoginEnd,
                     [&results](const QSharedPointer<KelvoAnalyst_JsonParserLogin>& result) {
                         FUZZ_CHECK(result);
                         FUZZ_CHECK(result->status >= -1);
                         ++results;
                     });
    KelvoFuzz::Reads reads(stream, data[0]);
    while (reads.appendNextTo(buffer)) {
        QByteArray copy = buffer;
        got += framing.take(buffer);
        link.onReceive(copy);
        FUZZ_CHECK(copy == buffer);
    }
    FUZZ_CHECK(got == expected);
    FUZZ_CHECK(buffer == all);
    link.onLoopEnd();
    FUZZ_CHECK(results >= 1);
    return 0;
}
