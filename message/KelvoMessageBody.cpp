#include "KelvoMessageBody.h"

#include "GbkCodec.h"

#include <QFile>

bool KelvoMessageBody::read(const QString& path, QString* text)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    *text = GbkCodec::toUnicode(bytes);
    return true;
}
