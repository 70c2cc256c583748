/*
 * Cuts the raw bytes at the first zero byte before decoding, so nothing after it reaches the GBK
 * decoder.
 */
#include "KelvoAnalystUi_GbkStyleSheet.h"

#include "GbkCodec.h"

#include <QFile>

QString gbkStyleSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return GbkCodec::toUnicode(bytes);
}
