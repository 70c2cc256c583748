#include "KelvoMessageTextDocument.h"

#include <QImage>
#include <QVariant>

KelvoMessageTextDocument::KelvoMessageTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

QVariant KelvoMessageTextDocument::loadResource(int type, const QUrl&)
{
    // An empty answer would make the layout read the image's name as a
    // file itself: an image gets a blank pixel instead.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QVariant();
}
