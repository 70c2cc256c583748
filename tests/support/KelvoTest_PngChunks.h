#pragma once

#include <QByteArray>

// PNG chunks built for tests, each with its CRC (a decoder drops a chunk
// whose CRC is wrong), and a PNG stream they are put into.
namespace KelvoTest_PngChunks {

QByteArray bigEndian(quint32 value);
QByteArray chunk(const QByteArray& type, const QByteArray& data);
// Deflated with zlib's header, as a PNG keeps compressed data.
QByteArray deflated(const QByteArray& bytes);
// A compressed text ("zTXt") of `size` bytes once inflated.
QByteArray compressedText(int size);
// The stream `png` (as Qt writes one) of its signature, header, pixels and
// end chunk alone, with `before` between its header and its pixels and
// `after` between its pixels and its end.
QByteArray withChunks(const QByteArray& png, const QByteArray& before, const QByteArray& after = {});

} // namespace KelvoTest_PngChunks
