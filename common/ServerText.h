#pragma once

#include <QString>

// What a server names (a board, a category, a title, a short text) as the
// program keeps it: no screen shows a line of kMaxChars characters, so a
// longer one is cut where it is read, and the cut shows. Every view that
// lists such names measures and elides them: the shorter they are kept,
// the less that costs.
namespace ServerText {

constexpr int kMaxChars = 1024;

// The first `max` characters of `text`, less the first half of a pair the
// cut would go through; when they hold markup, they stop before a tag that
// the cut goes through, so what is kept reads as it would have in the whole
// text.
QString head(const QString& text, int max);

// `text` whole up to kMaxChars characters; a longer one is its head ending
// in "…".
QString cut(const QString& text);

} // namespace ServerText
