#pragma once

#include <QByteArray>
#include <QString>

// The fixed, keyless transform that the trade server expects of a request's
// parameter text ("para"). It hides nothing: anyone can undo it, and the
// five-digit "check" beside it only catches damage in transit.

// One 16-byte block: the S-box, row-shift and column-mix steps of the AES
// standard with nothing added between them, then the S-box and row-shift
// steps once more. Byte k of a block is row k mod 4, column k div 4.
void paraBlock(const unsigned char in[16], unsigned char out[16]);

// The bytes zero-padded to whole blocks (no block added when they fill the
// last one), chained block to block from a zero block, in Base64. Empty bytes
// give an empty text.
QByteArray paraOfBytes(const QByteArray& bytes);

// paraOfBytes() of the text's GBK bytes.
QString encryptPara(const QString& text);
