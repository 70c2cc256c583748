#pragma once

#include "KelvoMessageSystemExport.h"

#include <QTextDocument>

class QLabel;

// A text document for message bodies and titles from the server: it loads
// nothing (no image, no style sheet from a file, a resource or the network),
// so a body shown as rich text can only show its own text.
class MESSAGE_EXPORT KelvoMessageTextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit KelvoMessageTextDocument(QObject* parent = nullptr);

    // Shows `text` in a label: plain, or as rich text without its images
    // when it looks like HTML (Qt::mightBeRichText).
    static void setLabelText(QLabel* label, const QString& text);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
