#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

// The one place where text crosses between Unicode and the GBK bytes used on
// the wire, in Configs.xml, style sheets, INI files and Lua strings. The
// process locale stays UTF-8, so every such conversion goes through here.
namespace GbkCodec {

// The GBK codec; never null on a Qt build with its codecs.
QTextCodec* codec();

QByteArray fromUnicode(const QString& text);
QString toUnicode(const QByteArray& bytes);
QString toUnicode(const char* bytes, int length);
// The text of `bytes` as UTF-8, as toUnicode(bytes).toUtf8() gives it but
// without the whole UTF-16 copy: ASCII text is returned as it is, shared,
// any other is decoded a piece of about chunkBytes at a time.
QByteArray toUtf8(const QByteArray& bytes, int chunkBytes = 1 << 20);

} // namespace GbkCodec
