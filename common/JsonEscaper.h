#pragma once

#include <QString>

// Puts a value between the quotes of a JSON string in a request template.
namespace JsonEscaper {

// `"` and `\` get a backslash, control characters their escape (\n, \t,
// \u001f ...), so that typed text can neither end the string nor break the
// message framing; every other character stays as it is.
QString escape(const QString& text);

} // namespace JsonEscaper
