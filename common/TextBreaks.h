#pragma once

#include <QString>

// Places to wrap a plain text that has none: a run of characters without a
// place to break (a long word, a digit string, a URL) overflows any width.
namespace TextBreaks {

// `text` with a zero-width space after every `maxRun` characters of each run
// that has no place to break; a character is never split from its pair.
QString breakable(const QString& text, int maxRun);

} // namespace TextBreaks
