#include "GbkCodec.h"

#include <QTextCodec>

namespace GbkCodec {

QTextCodec* codec()
{
    static QTextCodec* const gbk = QTextCodec::codecForName("GBK");
    return gbk;
}

QByteArray fromUnicode(const QString& text)
{
    return codec()->fromUnicode(text);
}

QString toUnicode(const QByteArray& bytes)
{
    return codec()->toUnicode(bytes);
}

QString toUnicode(const char* bytes, int length)
{
    return codec()->toUnicode(bytes, length);
}

} // namespace GbkCodec
