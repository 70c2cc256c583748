#pragma once

#include <QString>

class QLabel;

// Server texts shown in labels: plain text as it is, text that looks like
// HTML as rich text that loads nothing (no image, no style from a file, a
// resource or the network) and whose links are not followed.
namespace KelvoAnalystUi_SafeRichText {

// The HTML of `html` without its images and background images.
QString inert(const QString& html);
void setLabelText(QLabel* label, const QString& text);

} // namespace KelvoAnalystUi_SafeRichText
