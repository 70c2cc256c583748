// The registration server's replies (the input, GBK text as the one-shot
// request hands it over): a check-code reply succeeds only with the number
// 0 as "rst" and a checksum; a registration reply exactly when its "rst" is
// the number 0; both readers agree on what counts as rst 0.
#include "FuzzSupport.h"
#include "GbkCodec.h"
#include "JsonReader.h"
#include "KelvoAnalystUi_LoginRegisterWire.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = GbkCodec::toUnicode(KelvoFuzz::bytesOf(data, size));
    QString checksum = QStringLiteral("stale");
    const int rst = KelvoAnalystUi_LoginRegisterWire::readCheckSumReply(reply, &checksum);
    const bool registered = KelvoAnalystUi_LoginRegisterWire::readRegisterReply(reply);
    FUZZ_CHECK(registered == (rst == 0));
    FUZZ_CHECK(rst == 0 || checksum.isEmpty());

    const QJsonDocument document = JsonReader::parse(reply.toUtf8());
    const bool numericRst = document.isObject() && document.object().value(QStringLiteral("rst")).isDouble();
    FUZZ_CHECK(numericRst || rst == -1);
    return 0;
}
