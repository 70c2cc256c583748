#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// MD5 message digest (RFC 1321) with the two text forms the system writes.

struct Md5Context
{
    uint32_t state[4]; // A, B, C, D
    uint32_t count[2]; // bits hashed so far, low word first
    unsigned char buffer[64];
};

void md5Init(Md5Context* context);
void md5Update(Md5Context* context, const unsigned char* input, unsigned int length);
// Writes the 16 digest bytes and wipes the context.
void md5Final(unsigned char digest[16], Md5Context* context);

// 32 lower-case hex digits of the digest of `bytes`.
QString md5HexLower(const QByteArray& bytes);

// Sixteen upper-case hex pairs joined by "-", of the digest of the text's
// UTF-16 code units, low byte first.
QString md5HexDashed(const QString& text);
