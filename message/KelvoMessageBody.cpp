#include "KelvoMessageBody.h"

#include "GbkCodec.h"

#include <QFile>
#include <QTextDocument>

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

QString KelvoMessageBody::cutMark()
{
    return QStringLiteral("……（正文过长，以下从略）");
}

QString KelvoMessageBody::shown(const QString& body)
{
    if (body.size() <= kMaxShown)
        return body;
    QString head = body.left(kMaxShown);
    if (!Qt::mightBeRichText(head))
        return head + QLatin1Char('\n') + cutMark();
    const int tag = head.lastIndexOf(QLatin1Char('<'));
    if (tag > 0)
        head.truncate(tag);
    return head + QStringLiteral("<p>") + cutMark() + QStringLiteral("</p>");
}
