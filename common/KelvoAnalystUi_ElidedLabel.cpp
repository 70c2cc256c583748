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
    m_whole = title.size() <= read;
    const QString cut = title.left(read);
    m_text = (rich ? KelvoAnalystUi_SafeRichText::plainText(cut) : cut).left(kMeasuredChars);
    // One line: a title's lines would stand on each other in a row's height.
    for (QChar& c : m_text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    m_text = m_text.trimmed();
    m_naturalWidth = fontMetrics().horizontalAdvance(m_text);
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
    setText(fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, width)));
}
