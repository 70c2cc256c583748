#include "KelvoMessageTextDocument.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QVariant>

KelvoMessageTextDocument::KelvoMessageTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

QVariant KelvoMessageTextDocument::loadResource(int, const QUrl&)
{
    return QVariant();
}

void KelvoMessageTextDocument::setLabelText(QLabel* label, const QString& text)
{
    if (!Qt::mightBeRichText(text)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    // A label loads what its HTML names: the images go before it sees it.
    KelvoMessageTextDocument document;
    document.setHtml(text);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd();) {
            const QTextFragment fragment = it.fragment();
            ++it;
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                QTextCursor cursor(&document);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
        }
    }
    label->setTextFormat(Qt::RichText);
    label->setText(document.toHtml());
}
