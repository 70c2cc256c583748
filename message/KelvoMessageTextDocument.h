#pragma once

#include "KelvoMessageSystemExport.h"

#include <QTextDocument>

// A text document for message bodies from the server: it loads
// nothing (no image, no style sheet from a file, a resource or the network),
// so a body shown as rich text can only show its own text.
class MESSAGE_EXPORT KelvoMessageTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit KelvoMessageTextDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
