// The trade-server list and its version file read from any bytes: the
// same every time it is read.
#include "FuzzSupport.h"
#include "SvrConfigReader.h"

#include <QBuffer>
#include <QVector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The buffer reads from this local array, so bytes has to outlive device and stay unchanged
    // between the two passes.
    QByteArray bytes = KelvoFuzz::bytesOf(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const SvrConfigReader::List list = SvrConfigReader::readList(device);
    // Closing and opening again puts the buffer back at position 0. Without it the second read
    // would start where the first one stopped and the comparison would mean nothing.
    device.close();
    device.open(QIODevice::ReadOnly);
    const SvrConfigReader::List again = SvrConfigReader::readList(device);
    // The sizes are compared before the loop, which indexes both lists up to the size of the
    // first.
    FUZZ_CHECK(again.wellFormed == list.wellFormed && again.servers.size() == list.servers.size());
    for (int i = 0; i < list.servers.size(); ++i) {
        FUZZ_CHECK(again.servers[i].AcName == list.servers[i].AcName);
        FUZZ_CHECK(again.servers[i].Ip == list.servers[i].Ip && again.servers[i].Port == list.servers[i].Port);
    }

    for (const char* name : {"version", "ConfigVersion", "ConfigUrl"}) {
        device.close();
        device.open(QIODevice::ReadOnly);
        const QString first = SvrConfigReader::firstElementText(device, QString::fromLatin1(name));
        device.close();
        device.open(QIODevice::ReadOnly);
        FUZZ_CHECK(SvrConfigReader::firstElementText(device, QString::fromLatin1(name)) == first);
    }
    return 0;
}
