#pragma once

#include "KelvoTest_HttpResponder.h"

#include <QList>

// Response heads that lie about their body or never end within a bound,
// each over a body that would read as an answer were it taken as it came:
// only the head can make its request fail.
class KelvoTest_HeaderShape
{
public:
    enum Shape {
        LengthMinusOne,
        LengthMinusTwo,
        LengthTwoToThe63,
        LengthAsText,
        LengthsDisagreeing,
        EndlessHeaderLine,
        MillionHeaderLines,
        TransferGzip,
        TransferGzipChunked,
        TransferUnknown,
        // Trailers after the last chunk that never end.
        EndlessTrailers,
        // Interim responses that never give way to the answer.
        EndlessInterimHeads,
    };

    static QList<Shape> all();
    static const char* name(Shape shape);
    // Whether a reader that bounds heads reads the status line of shape:
    // a head past the bound gives none.
    static bool statusRead(Shape shape);
    // A response of shape (status 200) carrying body.
    static KelvoTest_HttpResponder::Response response(Shape shape, const QByteArray& body);
};
