#pragma once

class QByteArray;

// The chunk list of a PNG stream walked once, each chunk skipped by its
// length, before a decoder reads any of it: the decoder inflates every
// compressed text and colour profile up to megabytes each and keeps every
// text it meets, all before the first pixel, so a file of kilobytes could
// cost gigabytes. Pixels, palette and the short chunks of colour and
// placement pass; a stream passes only when its cost stays within a small
// multiple of its size.
namespace PngChunkScan {

// The most ancillary chunks (lower-case first letter: texts, colour and
// placement notes, chunks of other programs) a stream may hold, and the
// most bytes they may cost together: the data of each, and what a
// compressed text or colour profile inflates to besides. An encoder writes
// a handful of them, of a few kilobytes at most.
constexpr int kMostAncillaryChunks = 64;
constexpr int kMostAncillaryBytes = 64 * 1024;

// Whether bytes are a PNG stream that a decoder may read: the signature,
// then chunks whose lengths stay within the bytes, up to the end chunk;
// ancillary chunks within the bounds above, each compressed one ("zTXt",
// "iCCP", an "iTXt" with its compression flag set) a whole zlib stream
// inflated only as far as the bound, its output counted and dropped.
bool acceptable(const QByteArray& bytes);

} // namespace PngChunkScan
