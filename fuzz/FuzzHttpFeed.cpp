/*
 * Drives a response reader through a stream in pieces until its first verdict.
 */
#include "FuzzHttpFeed.h"

#include "FuzzSupport.h"

namespace KelvoFuzz {

Tovi_HttpResponseReader::Result feedResponse(Tovi_HttpResponseReader& reader, const QByteArray& stream,
                                             quint8 pattern, QIODevice* sink)
{
    Reads reads(stream, pattern);
    QByteArray buffer;
    Tovi_HttpResponseReader::Result result = Tovi_HttpResponseReader::NeedMore;
    while (result == Tovi_HttpResponseReader::NeedMore && reads.appendNextTo(buffer)) {
        result = reader.feed(buffer, sink);
        buffer.clear();
    }
    // An empty stream never enters the loop, so closed() alone decides its result.
    return result == Tovi_HttpResponseReader::NeedMore ? reader.closed() : result;
}

} // namespace KelvoFuzz
