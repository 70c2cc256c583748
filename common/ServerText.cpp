/*
 * Cuts by QChar count, then steps back from a split pair or tag, so head() may return fewer than
 * max.
 */
#include "ServerText.h"

#include <QTextDocument>

QString ServerText::head(const QString& text, int max)
{
    QString kept = text.left(max);
    if (kept.size() == text.size())
        return kept;
    // A cut between the halves of a pair would leave half a character.
    if (!kept.isEmpty() && kept.at(kept.size() - 1).isHighSurrogate() && text.at(kept.size()).isLowSurrogate())
        kept.chop(1);
    if (!Qt::mightBeRichText(kept))
        return kept;
    // In "x<b>y</b" the last "<" has no ">" after it, so "x<b>y" is kept.
    const int open = kept.lastIndexOf(QLatin1Char('<'));
    if (open >= 0 && kept.indexOf(QLatin1Char('>'), open) < 0)
        kept.truncate(open);
    return kept;
}

QString ServerText::cut(const QString& text)
{
    if (text.size() <= kMaxChars)
        return text;
    return head(text, kMaxChars) + QChar(0x2026);
}
