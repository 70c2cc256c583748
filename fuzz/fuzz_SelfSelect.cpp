// The self-select file read from any bytes: written back and read again,
// the entries stay the same.
#include "FuzzSupport.h"
#include "SelfSelectFile.h"

#include <QBuffer>
#include <QDataStream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = KelvoFuzz::bytesOf(data, size);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const QSet<SelfSelectEntry> entries = SelfSelectFile::read(&device);
    FUZZ_CHECK(entries.size() <= int(size / 8));

    // The file's form, as write() puts it.
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out << qint32(entries.size());
        for (const SelfSelectEntry& entry : entries)
            out << qint32(entry.first) << entry.second;
    }
    QBuffer reread(&again);
    reread.open(QIODevice::ReadOnly);
    FUZZ_CHECK(SelfSelectFile::read(&reread) == entries);
    return 0;
}
