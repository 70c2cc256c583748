#pragma once

#include "KelvoMessageSystemExport.h"

#include <QString>

// A cached message body as shown: the file's bytes before the first NUL
// (all of them without one), read as GBK.
namespace KelvoMessageBody {

// False when the file cannot be opened.
MESSAGE_EXPORT bool read(const QString& path, QString* text);

} // namespace KelvoMessageBody
