#include "KelvoAnalystUi_ElidedLabel.h"

#include "KelvoAnalystUi_SafeRichText.h"

#include <QFontMetrics>
#include <QTextDocument>

namespace {

// No view is wider: the title's text is measured up to this many
// characters, its markup up to a multiple of them.
constexpr int kMeasuredChars = 4096;
constexpr int kMarkupPerChar = 16;

} // namespace

KelvoAnalystUi_ElidedLabel::KelvoAnalystUi_ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setOpenExternalLinks(false);
    setTextInteractionFlags(textInteractionFlags() & ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
}

void KelvoAnalystUi_ElidedLabel::setTitle(const QString& title)
{
    m_title = title;
    const bool rich = Qt::mightBeRichText(title);
    const int read = rich ? kMarkupPerChar * kMeasuredChars : kMeasuredChars;
    const QString cut = title.left(read);
    const QString text = rich ? KelvoAnalystUi_SafeRichText::plainText(cut) : cut;
    m_whole = title.size() <= read && text.size() <= kMeasuredChars;
    m_text = text.left(kMeasuredChars);
    // One line: a title's lines would stand on each other in a row's height.
    for (QChar& c : m_text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    m_text = m_text.trimmed();
    m_naturalWidth = fontMetrics().horizontalAdvance(m_whole ? m_text : m_text + QChar(0x2026));
    setTextFormat(Qt::PlainText);
    apply();
    updateGeometry();
}

QSize KelvoAnalystUi_ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(m_naturalWidth + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height());
}

QSize KelvoAnalystUi_ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void KelvoAnalystUi_ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    apply();
}

void KelvoAnalystUi_ElidedLabel::apply()
{
    const int width = contentsRect().width() - 2 * margin();
    if (m_whole && m_naturalWidth <= width) {
        setText(m_text);
        return;
    }
    // A cut title ends in "…" even when what was kept of it fits.
    const QString text = m_whole ? m_text : m_text + QChar(0x2026);
    setText(fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width)));
}
