#pragma once

#include "QuotePacketPool.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class KelvoAnalyst_JsonParserLogin;

// The quote link's wire format. The server sends frames led by four
// little-endian 16-bit words: kind, total length in bytes (header included),
// market number and commodity number (id). Kind 1 carries the commodity's
// code in bytes 8-31 (ASCII, NUL-padded); kind 2 a quote, 22 little-endian
// 32-bit words in bytes 8-95; other kinds are skipped. A "\r\n" between
// frames is the server's heartbeat.
//
// Each quote of a known commodity becomes a packet for the GUI thread, in
// host byte order: int32 n, the n code bytes, int32 market number, then the
// 88 bytes of the quote body as received.
//
// One parser serves one connection: it learns the codes from kind-1 frames
// and forgets them at reset(). It runs in the link's thread only.
class KelvoAnalyst_PriceInterfaceWire
{
public:
    static constexpr int kHeaderSize = 8;
    static constexpr int kCodeFrameSize = 32;
    static constexpr int kCodeSize = 24;
    static constexpr int kQuoteWordCount = 22;
    static constexpr int kQuoteBodySize = kQuoteWordCount * 4;
    static constexpr int kQuoteFrameSize = kHeaderSize + kQuoteBodySize;

    enum Outcome {
        // Every whole frame was taken; the rest waits for more bytes.
        InStep,
        // A frame's length cannot be right: the frames before it were
        // taken, it was left at the front, and nothing after it can be
        // trusted.
        OutOfStep
    };

    // Takes every whole frame off the front of buffer and appends a packet
    // per quote of a known commodity, in arrival order. A quote for an id
    // that no kind-1 frame named on this connection is dropped.
    Outcome parse(QByteArray& buffer, QVector<QSharedPointer<QByteArray>>* packets);
    // Forgets every code, for a new connection.
    void reset();

    // Reads a packet back: the code up to its first NUL, the market number
    // and the quote's words in host byte order (words holds 22). False when
    // the packet is shorter than its code length says.
    static bool readPacket(const QByteArray& packet, QString* code, qint32* market, quint32* words);
    // The same with the code as its bytes in the packet, up to its first NUL.
    static bool readPacketBytes(const QByteArray& packet, const char** code, int* codeSize, qint32* market,
                                quint32* words);
    // The code bytes of readPacketBytes as text, into `code`.
    static void readCode(const char* bytes, int size, QString* code);

    // The first message of every connection: cmdCode "7004" and the markets
    // of the login result, in GBK, with its terminator.
    static QByteArray marketSubscription(const KelvoAnalyst_JsonParserLogin& result);

private:
    // Per commodity number, the front of its packets (code length and code);
    // empty for a number no kind-1 frame named on this connection. At most
    // 65536 entries; it keeps its size from connection to connection.
    QVector<QByteArray> m_prefixById;
    // The numbers whose entry holds a prefix, each once.
    QVector<quint16> m_namedIds;
    QuotePacketPool m_packetPool;
};
