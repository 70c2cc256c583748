#pragma once

#include <QString>

class QLabel;
class QTextEdit;

// Server texts shown in labels: plain text as it is, text that looks like
// HTML as rich text that loads nothing (no image, no style from a file, a
// resource or the network) and whose links are not followed. Texts beyond
// what any view shows (64K characters, 4K in a tool tip) are cut first.
namespace KelvoAnalystUi_SafeRichText {

// The HTML of `html` without its images and background images.
QString inert(const QString& html);
// The text `html` shows, read without loading anything.
QString plainText(const QString& html);
void setLabelText(QLabel* label, const QString& text);
// A tool tip that shows `text` as it stands: a tool tip takes text that
// looks like HTML for HTML.
QString plainToolTip(const QString& text);
// The same for a text edit: plain text as it is, HTML that loads nothing.
void setEditText(QTextEdit* edit, const QString& text);

} // namespace KelvoAnalystUi_SafeRichText
