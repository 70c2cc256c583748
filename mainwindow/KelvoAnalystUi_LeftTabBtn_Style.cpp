/*
 * Draws captions vertically for the buttons that share one lazily made style.
 */
#include "KelvoAnalystUi_LeftTabBtn_Style.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

KelvoAnalystUi_LeftTabBtn::Style::Style() = default;

KelvoAnalystUi_LeftTabBtn::Style* KelvoAnalystUi_LeftTabBtn::Style::shared()
{
    // The pointer clears itself when the application object deletes the style, so no dangling
    // style is returned.
    static QPointer<Style> style;
    QCoreApplication* application = QCoreApplication::instance();
    if (!style && application) {
        style = new Style;
        style->setParent(application);
    }
    return style;
}

void KelvoAnalystUi_LeftTabBtn::Style::drawItemText(QPainter* painter, const QRect&, int, const QPalette& palette,
                                                     bool, const QString& text, QPalette::ColorRole textRole) const
{
    // The rectangle and flags given are those of a horizontal caption; the
    // vertical one takes the whole button.
    if (textRole != QPalette::NoRole)
        painter->setPen(palette.color(textRole));
    const int lineHeight = painter->fontMetrics().height();
    const QRect window = painter->window();
    // Centres the block of lines: 4 characters of 15 pixels in a height of 100 start at 20, then
    // 35, 50 and 65. A caption taller than the button starts above it, losing both ends equally.
    const int top = (window.height() - text.size() * lineHeight) / 2;
    for (int i = 0; i < text.size(); ++i) {
        const QRect line(QPoint(window.left(), top + i * lineHeight),
                         QPoint(window.right(), top + i * lineHeight + lineHeight - 1));
        painter->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, text.mid(i, 1));
    }
}
