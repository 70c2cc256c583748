#pragma once

#include "KelvoMessageSystemExport.h"

#include <QString>

// A cached message body as shown: the file's bytes before the first NUL
// (all of them without one), read as GBK.
namespace KelvoMessageBody {

// False when the file cannot be opened.
MESSAGE_EXPORT bool read(const QString& path, QString* text);

// The most of a body a page lays out: more would hold the program for
// seconds while it is laid out.
constexpr int kMaxShown = 20000;
// What a page shows of `body`: all of it up to kMaxShown characters; a
// longer one cut there (a rich one before the tag cut through) and ending
// in cutMark(), so the reader sees that the rest is missing.
MESSAGE_EXPORT QString shown(const QString& body);
MESSAGE_EXPORT QString cutMark();

} // namespace KelvoMessageBody
