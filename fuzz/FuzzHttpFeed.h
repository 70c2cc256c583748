#pragma once

#include "Tovi_HttpResponseReader.h"

class QByteArray;
class QIODevice;

namespace KelvoFuzz {

// Feeds `reader` the stream cut by `pattern` (see Reads) until it decides,
// the body into `sink`, then tells it of the close if it still wants more.
Tovi_HttpResponseReader::Result feedResponse(Tovi_HttpResponseReader& reader, const QByteArray& stream,
                                             quint8 pattern, QIODevice* sink);

} // namespace KelvoFuzz
