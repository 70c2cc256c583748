/*
 * Builds responses whose heads misstate the length or coding of the body, or whose heads or
 * trailers do not end. The framing headers are written by hand into rawHead, which the responder
 * sends in place of a head of its own. No state is kept; all(), name() and statusRead() describe
 * the shapes that response() builds, so a new shape has to be fitted into all four.
 */
#include "KelvoTest_HeaderShape.h"

namespace {

const QByteArray kStatusLine = "HTTP/1.1 200 OK\r\n";

KelvoTest_HttpResponder::Response withHead(const QByteArray& headers, const QByteArray& body)
{
    KelvoTest_HttpResponder::Response response = KelvoTest_HttpResponder::ok(body);
    response.rawHead = kStatusLine + headers + "Connection: close\r\n\r\n";
    return response;
}

// Takes text, not a number, so that a value no integer type holds, or no number at all, can be
// announced.
QByteArray lengthOf(const QByteArray& length)
{
    return "Content-Length: " + length + "\r\n";
}

} // namespace

QList<KelvoTest_HeaderShape::Shape> KelvoTest_HeaderShape::all()
{
    return {LengthMinusOne,    LengthMinusTwo,     LengthTwoToThe63, LengthAsText,        LengthsDisagreeing,
            EndlessHeaderLine, MillionHeaderLines, TransferGzip,     TransferGzipChunked, TransferUnknown,
            EndlessTrailers,   EndlessInterimHeads};
}

const char* KelvoTest_HeaderShape::name(Shape shape)
{
    switch (shape) {
    case LengthMinusOne:
        return "Content-Length -1";
    case LengthMinusTwo:
        return "Content-Length -2";
    case LengthTwoToThe63:
        return "Content-Length 2^63";
    case LengthAsText:
        return "Content-Length as text";
    case LengthsDisagreeing:
        return "two Content-Lengths disagreeing";
    case EndlessHeaderLine:
        return "a header line without end";
    case MillionHeaderLines:
        return "a million header lines";
    case TransferGzip:
        return "Transfer-Encoding gzip";
    case TransferGzipChunked:
        return "Transfer-Encoding gzip, chunked";
    case TransferUnknown:
        return "Transfer-Encoding unknown";
    case EndlessTrailers:
        return "trailers without end";
    case EndlessInterimHeads:
        return "interim responses without end";
    }
    return "";
}

// The three shapes left out do not finish their head within a bound. EndlessTrailers does count as
// read: its head is complete and only what follows the body goes on.
bool KelvoTest_HeaderShape::statusRead(Shape shape)
{
    return shape != EndlessHeaderLine && shape != MillionHeaderLines && shape != EndlessInterimHeads;
}

KelvoTest_HttpResponder::Response KelvoTest_HeaderShape::response(Shape shape, const QByteArray& body)
{
    const QByteArray size = QByteArray::number(body.size());
    switch (shape) {
    case LengthMinusOne:
        return withHead(lengthOf("-1"), body);
    case LengthMinusTwo:
        return withHead(lengthOf("-2"), body);
    // One more than the largest signed 64-bit number, so a signed parse overflows.
    case LengthTwoToThe63:
        return withHead(lengthOf("9223372036854775808"), body);
    case LengthAsText:
        return withHead(lengthOf("many"), body);
    // A body of 20 bytes is announced as 30 and then as 20.
    case LengthsDisagreeing:
        // The true length last.
        return withHead(lengthOf(QByteArray::number(body.size() + 10)) + lengthOf(size), body);
    // The raw head stops inside a header value, without a line end, so the streamed blocks only
    // lengthen that value.
    case EndlessHeaderLine: {
        KelvoTest_HttpResponder::Response response
            = KelvoTest_HttpResponder::stream(QByteArray(64 * 1024, 'a'), KelvoTest_HttpResponder::kEndless);
        response.rawHead = kStatusLine + "X-Pad: ";
        return response;
    }
    case MillionHeaderLines: {
        QByteArray lines;
        // Each line has 11 bytes; reserving all 11 million at once spares the loop repeated
        // regrowth.
        lines.reserve(1000 * 1000 * 11);
        for (int i = 0; i < 1000 * 1000; ++i)
            lines += "X-Line: a\r\n";
        return withHead(lines + lengthOf(size), body);
    }
    case TransferGzip:
        return withHead("Transfer-Encoding: gzip\r\n" + lengthOf(size), body);
    // The flag makes the responder frame the body in chunks; the chunking is true and only the
    // gzip is not.
    case TransferGzipChunked: {
        KelvoTest_HttpResponder::Response response = withHead("Transfer-Encoding: gzip, chunked\r\n", body);
        response.chunked = true;
        return response;
    }
    case TransferUnknown:
        return withHead("Transfer-Encoding: x-kelvo\r\n", body);
    // The lead holds the whole body as one chunk with its size in hex (26 bytes give "1a"), then
    // the zero chunk without the blank line that would end the message. What repeats after it
    // therefore reads as trailers. The body must not be empty, as a size of 0 would itself be the
    // last chunk.
    case EndlessTrailers: {
        KelvoTest_HttpResponder::Response response
            = KelvoTest_HttpResponder::stream("X-Trailer: a\r\n", KelvoTest_HttpResponder::kEndless, 0,
                                              QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n");
        response.rawHead = kStatusLine + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        return response;
    }
    // Head and repeated body are the same complete interim response, so a final status line never
    // comes.
    case EndlessInterimHeads: {
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        KelvoTest_HttpResponder::Response response
            = KelvoTest_HttpResponder::stream(interim, KelvoTest_HttpResponder::kEndless);
        response.rawHead = interim;
        return response;
    }
    }
    return KelvoTest_HttpResponder::Response();
}
