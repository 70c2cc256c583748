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

} // namespace GbkCodec
