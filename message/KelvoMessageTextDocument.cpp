#include "KelvoMessageTextDocument.h"

#include <QVariant>

KelvoMessageTextDocument::KelvoMessageTextDocument(QObject* parent)
    : QTextDocument(parent)
{
}

QVariant KelvoMessageTextDocument::loadResource(int, const QUrl&)
{
    return QVariant();
}
