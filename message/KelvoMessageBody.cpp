/*
 * Turns a cached body file into text and shortens it for display, with a visible mark where it was
 * cut.
 */
#include "KelvoMessageBody.h"

#include "GbkCodec.h"
#include "ServerText.h"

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
    const QString head = ServerText::head(body, kMaxShown);
    // The head is tested because it is what gets displayed: in plain text the paragraph tags would
    // appear as characters.
    if (!Qt::mightBeRichText(head))
        return head + QLatin1Char('\n') + cutMark();
    return head + QStringLiteral("<p>") + cutMark() + QStringLiteral("</p>");
}
