/*
 * Prepares text for labels, tool tips and text edits so that markup in it loads nothing. The three
 * functions for widgets cut the text first, then let Qt::mightBeRichText() choose between a plain
 * and a rich path. On the rich path labels and edits get the output of inert(), which parses the
 * HTML into an InertDocument, edits the tree and writes it out again, while a tool tip gets its
 * markup escaped. plainText() uses the same document to read only the text.
 */
#include "KelvoAnalystUi_SafeRichText.h"

#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextFragment>
#include <QTextTable>

namespace {

// More than any label, tool tip or box shows: a longer text is cut, so
// laying it out cannot hold up the GUI thread.
constexpr int kMaxShown = 65536;
constexpr int kMaxToolTip = 4096;

// Parses without loading anything the HTML names.
class InertDocument : public QTextDocument
{
protected:
    // The base class would look up images and style sheets by their address; an invalid QVariant
    // leaves each of them missing.
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Calls itself for child frames, so tables nested inside other tables or frames are reached from
// the root frame.
void clearBackgroundImages(QTextFrame* frame)
{
    QTextFrameFormat format = frame->frameFormat();
    if (format.hasProperty(QTextFormat::BackgroundImageUrl)) {
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        frame->setFrameFormat(format);
    }
    // A table's cells keep their formats apart from the text's.
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                // A cell spanning several rows or columns comes up once for each position it
                // covers; later visits find the property already cleared.
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat cellFormat = cell.format();
                if (cellFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
                    cellFormat.clearProperty(QTextFormat::BackgroundImageUrl);
                    cell.setFormat(cellFormat);
                }
            }
        }
    }
    for (QTextFrame* child : frame->childFrames())
        clearBackgroundImages(child);
}

} // namespace

namespace KelvoAnalystUi_SafeRichText {

QString inert(const QString& html)
{
    InertDocument document;
    document.setHtml(html);
    clearBackgroundImages(document.rootFrame());
    // First everything to change, then the changes from the back, so no
    // change moves what is still to come.
    struct Piece
    {
        int position;
        int length;
        QTextCharFormat format;
    };
    QList<int> blocks;
    QList<Piece> pieces;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BackgroundImageUrl))
            blocks.append(block.position());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Neighbouring images of equal format can share one fragment, so the length is kept
            // along with the position.
            if (format.isImageFormat() || format.hasProperty(QTextFormat::BackgroundImageUrl))
                pieces.append({fragment.position(), fragment.length(), format});
        }
    }
    // With an image at position 5 and a formatted piece at 10, removing the image first would
    // shift the piece to 9. Going backwards, the piece at 10 is handled while its position still
    // holds.
    for (int i = pieces.size() - 1; i >= 0; --i) {
        const Piece& piece = pieces.at(i);
        QTextCursor cursor(&document);
        cursor.setPosition(piece.position);
        cursor.setPosition(piece.position + piece.length, QTextCursor::KeepAnchor);
        QTextCharFormat format = piece.format;
        if (format.isImageFormat()) {
            cursor.removeSelectedText();
        } else {
            format.clearProperty(QTextFormat::BackgroundImageUrl);
            // setCharFormat() replaces the whole format, so it gets the piece's own format less
            // the one property; bold, colour and the rest stay.
            cursor.setCharFormat(format);
        }
    }
    for (int position : qAsConst(blocks)) {
        QTextCursor cursor(document.findBlock(position));
        QTextBlockFormat format = cursor.blockFormat();
        format.clearProperty(QTextFormat::BackgroundImageUrl);
        cursor.setBlockFormat(format);
    }
    return document.toHtml();
}

QString plainText(const QString& html)
{
    InertDocument document;
    document.setHtml(html);
    // Paragraph and line breaks come back as '\n'.
    return document.toPlainText();
}

void setLabelText(QLabel* label, const QString& whole)
{
    const QString text = whole.left(kMaxShown);
    label->setOpenExternalLinks(false);
    // Only the two link flags are cleared; others, such as text selection, stay as the caller set
    // them.
    label->setTextInteractionFlags(label->textInteractionFlags()
                                   & ~(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard));
    if (!Qt::mightBeRichText(text)) {
        // Set explicitly, since the label may still be in rich text mode from an earlier call.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        return;
    }
    label->setTextFormat(Qt::RichText);
    // The cut counts markup too and can fall inside a tag; inert() parses what is left and writes
    // a complete document.
    label->setText(inert(text));
}

QString plainToolTip(const QString& whole)
{
    // Cut before escaping, so the cut cannot split an entity such as "&lt;".
    const QString text = whole.left(kMaxToolTip);
    if (!Qt::mightBeRichText(text))
        return text;
    // The wrapper makes the tool tip read HTML, and the escaping makes it show the tags:
    // "<b>a</b>" appears with its tags. The pre style keeps line breaks and runs of spaces.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void setEditText(QTextEdit* edit, const QString& whole)
{
    const QString text = whole.left(kMaxShown);
    if (!Qt::mightBeRichText(text))
        edit->setPlainText(text);
    else
        edit->setHtml(inert(text));
}

} // namespace KelvoAnalystUi_SafeRichText
