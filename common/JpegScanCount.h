#pragma once

class QByteArray;

// The scans (start-of-scan segments) of the JPEG stream in bytes, counted
// as a decoder meets them: segments skipped by their lengths, the coded
// data of each scan up to the next marker, up to the end-of-image marker
// or the end of the bytes. Counts no further than past `most`: one pass,
// at most once over each byte.
int jpegScanCount(const QByteArray& bytes, int most);
