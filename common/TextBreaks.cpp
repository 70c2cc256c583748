/*
 * Copies the text from one line-break boundary to the next, adding break places inside stretches
 * longer than maxRun.
 */
#include "TextBreaks.h"

#include <QTextBoundaryFinder>

namespace TextBreaks {

QString breakable(const QString& text, int maxRun)
{
    if (maxRun < 1 || text.size() <= maxRun)
        return text;
    const QChar zeroWidthSpace(0x200B);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    QString out;
    out.reserve(text.size() + text.size() / maxRun);
    int from = 0;
    while (from < text.size()) {
        int to = finder.toNextBoundary();
        // The finder gives -1 when it has no further boundary; taking the rest as one run keeps
        // the loop advancing.
        if (to <= from)
            to = text.size();
        int at = from;
        while (to - at > maxRun) {
            // With maxRun 4, ten letters become 4, 4 and 2.
            int cut = at + maxRun;
            if (text.at(cut).isLowSurrogate())
                ++cut;
            out += text.midRef(at, cut - at);
            out += zeroWidthSpace;
            at = cut;
        }
        out += text.midRef(at, to - at);
        from = to;
    }
    return out;
}

} // namespace TextBreaks
