#pragma once

#include <QString>

// Puts a value between the quotes of a JSON string in a request template.
namespace JsonEscaper {

// `"` and `\` get a backslash, control characters their escape (\n, \t,
// \u001f ...), so that typed text can neither end the string nor break the
// message framing. U+FEFF, a surrogate outside a pair and a character GBK
// cannot carry (the wire's encoding) become \uXXXX (a pair two of them), so
// that parsing the message, in UTF-8 or GBK, gives every text back. Every
// other character stays as it is.
QString escape(const QString& text);

} // namespace JsonEscaper
