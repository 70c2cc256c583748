/*
 * Plays the server's side of the trade link for tests: it takes a request's wire bytes apart,
 * proves them consistent and builds replies. decodeRequest strips the framing, parses the GBK
 * envelope, undoes the transform through undoPara and unBlock when needed, then holds the text
 * against the envelope's digest and length. The block arithmetic is computed from field operations
 * in GF(2^8), and only the inverse S-box is kept between calls. Replies run the other way, from
 * JSON object to compact text to framed envelope.
 */
#include "KelvoTest_TradeWire.h"

#include "GbkCodec.h"
#include "KelvoTest_LoginServer.h"
#include "Md5.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <array>
#include <cstring>

namespace {

constexpr int kBlock = 16;
const QByteArray kTerminator("\r\n\r\n");

// Doubling in GF(2^8): a bit shifted out of the byte is folded back with 0x1b, so 0x80 gives 0x1b
// while 0x57 gives plain 0xae.
unsigned char times2(unsigned char b)
{
    return static_cast<unsigned char>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

unsigned char multiply(unsigned char a, unsigned char b)
{
    unsigned char product = 0;
    // Adds, by XOR, the doublings of a that the bits of b select: 3 times 7 is 3 ^ 6 ^ 12 = 9. The
    // loop ends with the highest set bit of b, and a zero b gives 0.
    for (; b; b >>= 1, a = times2(a)) {
        if (b & 1)
            product ^= a;
    }
    return product;
}

unsigned char rotateLeft(unsigned char b, int bits)
{
    // The operands widen to int, so the cast is what drops the bits shifted past the byte: 0x81 by
    // 1 gives 0x103, cut to 0x03.
    return static_cast<unsigned char>((b << bits) | (b >> (8 - bits)));
}

// The inverse S-box, from the S-box's definition: the multiplicative inverse
// in GF(2^8) (0 for 0), then the affine map.
const std::array<unsigned char, 256>& inverseSbox()
{
    // Built once, at the first call, by searching for each reciprocal; later calls only read it.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> inverse{};
        for (int x = 0; x < 256; ++x) {
            unsigned char reciprocal = 0;
            for (int y = 1; y < 256 && x != 0; ++y) {
                if (multiply(static_cast<unsigned char>(x), static_cast<unsigned char>(y)) == 1) {
                    reciprocal = static_cast<unsigned char>(y);
                    break;
                }
            }
            const unsigned char s = reciprocal ^ rotateLeft(reciprocal, 1) ^ rotateLeft(reciprocal, 2)
                ^ rotateLeft(reciprocal, 3) ^ rotateLeft(reciprocal, 4) ^ 0x63;
            // Storing x at its substituted value inverts the table without a second pass. For x =
            // 1 the reciprocal is 1, s is 0x1f ^ 0x63 = 0x7c, so inverse[0x7c] = 1; x = 0 lands at
            // 0x63.
            inverse[s] = static_cast<unsigned char>(x);
        }
        return inverse;
    }();
    return table;
}

// Row r moves back r columns: byte of column c goes to column c + r.
void unshiftAndUnsubstitute(const unsigned char in[kBlock], unsigned char out[kBlock])
{
    const auto& inverse = inverseSbox();
    // The block lies column by column, byte 4 * column + row. Byte 13 (column 3, row 1) wraps
    // round to byte 1, so in and out must not overlap: an output may be written before the input
    // there is read.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            out[4 * ((column + row) % 4) + row] = inverse[in[4 * column + row]];
    }
}

void unmixColumns(unsigned char block[kBlock])
{
    for (int column = 0; column < 4; ++column) {
        unsigned char* a = block + 4 * column;
        // The column is overwritten in place, and each new byte needs all four old ones.
        const unsigned char a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
        a[0] = multiply(a0, 14) ^ multiply(a1, 11) ^ multiply(a2, 13) ^ multiply(a3, 9);
        a[1] = multiply(a0, 9) ^ multiply(a1, 14) ^ multiply(a2, 11) ^ multiply(a3, 13);
        a[2] = multiply(a0, 13) ^ multiply(a1, 9) ^ multiply(a2, 14) ^ multiply(a3, 11);
        a[3] = multiply(a0, 11) ^ multiply(a1, 13) ^ multiply(a2, 9) ^ multiply(a3, 14);
    }
}

KelvoTest_TradeWire::Request refused(const QString& why)
{
    // Starts from a fresh Request, so a refusal carries nothing decoded before it. The reason must
    // not be empty, or ok() would take it for success.
    KelvoTest_TradeWire::Request request;
    request.error = why;
    return request;
}

} // namespace

void KelvoTest_TradeWire::unBlock(const unsigned char in[16], unsigned char out[16])
{
    // The step cannot work in place, hence the buffer between. Substitution and row shift stand on
    // both sides of the column mix, so the same helper opens and closes the inverse.
    unsigned char middle[kBlock];
    unshiftAndUnsubstitute(in, middle);
    unmixColumns(middle);
    unshiftAndUnsubstitute(middle, out);
}

bool KelvoTest_TradeWire::undoPara(const QByteArray& para, QByteArray* bytes)
{
    // Without the abort option Qt skips characters outside the alphabet, and a damaged text could
    // still decode.
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(para, QByteArray::AbortOnBase64DecodingErrors);
    // The last test demands the full padded length: 16 bytes must come from exactly 24 characters.
    // An empty para passes and yields empty bytes.
    if (!decoded || decoded.decoded.size() % kBlock != 0 || para.size() != 4 * ((decoded.decoded.size() + 2) / 3))
        return false;

    const auto* blocks = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    QByteArray plain(decoded.decoded.size(), '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    unsigned char chain[kBlock] = {};
    for (int at = 0; at < plain.size(); at += kBlock) {
        unBlock(blocks + at, out + at);
        for (int k = 0; k < kBlock; ++k)
            out[at + k] ^= chain[k];
        // Chaining runs over the blocks as received, not the recovered text, so the received block
        // is kept for the next round. The first block meets a chain of zeros and is left unchanged
        // by it.
        std::memcpy(chain, blocks + at, kBlock);
    }
    // No length is stored with the blocks, so zero bytes that belonged to the text itself are cut
    // as well.
    int length = plain.size();
    while (length > 0 && plain.at(length - 1) == '\0')
        --length;
    plain.truncate(length);
    *bytes = plain;
    return true;
}

KelvoTest_TradeWire::Request KelvoTest_TradeWire::decodeRequest(const QByteArray& wire)
{
    // At most one terminator is removed; the line feed before it is required either way.
    QByteArray envelopeBytes = wire.endsWith(kTerminator) ? wire.left(wire.size() - kTerminator.size()) : wire;
    if (!envelopeBytes.endsWith('\n'))
        return refused(QStringLiteral("no line feed after the envelope"));
    envelopeBytes.chop(1);

    QJsonParseError error;
    // Qt's parser reads UTF-8 only, so the GBK bytes go through Unicode first.
    const QJsonDocument document = QJsonDocument::fromJson(GbkCodec::toUnicode(envelopeBytes).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return refused(QStringLiteral("the envelope is no JSON object: ") + error.errorString());
    const QJsonObject envelope = document.object();
    // QJsonObject::keys() comes back sorted, so this list must stay in that order, capitals first.
    // The order on the wire does not matter.
    const QStringList keys{"Bc", "Len", "Tag", "check", "para"};
    if (envelope.keys() != keys)
        return refused(QStringLiteral("envelope members ") + envelope.keys().join(','));
    const QJsonValue len = envelope.value("Len");
    // toInt(-1) falls back to -1 for a fraction, so 12.5 is compared with -1 and refused. A real
    // -1 passes here and fails against the text's size below.
    if (!len.isDouble() || len.toDouble() != double(len.toInt(-1)))
        return refused(QStringLiteral("Len is no integer"));
    if (!envelope.value("Bc").isString() || !envelope.value("Tag").isString() || !envelope.value("check").isString()
        || !envelope.value("para").isString())
        return refused(QStringLiteral("Bc, Tag, check and para must be strings"));

    Request request;
    request.bc = envelope.value("Bc").toString();
    request.tag = envelope.value("Tag").toString();
    const QString para = envelope.value("para").toString();
    QByteArray textBytes;
    // A brace is not in the Base64 alphabet, so the first character tells the two forms apart.
    request.transformed = !para.startsWith('{');
    // Plain text goes back to GBK because the digest below is taken over bytes, whichever form
    // arrived.
    if (!request.transformed)
        textBytes = GbkCodec::fromUnicode(para);
    else if (!undoPara(para.toLatin1(), &textBytes))
        return refused(QStringLiteral("para is no transformed text: ") + para);
    request.text = GbkCodec::toUnicode(textBytes);

    // Five hex digits of the digest, indexes 15 to 19 of its 32.
    const QString check = md5HexLower(textBytes).mid(15, 5);
    if (envelope.value("check").toString() != check)
        return refused(QStringLiteral("check %1, the text gives %2").arg(envelope.value("check").toString(), check));
    // Len counts UTF-16 units, not bytes: a Chinese character of two GBK bytes counts as one.
    if (len.toInt() != request.text.size())
        return refused(QStringLiteral("Len %1, the text has %2").arg(len.toInt()).arg(request.text.size()));
    const QJsonDocument text = QJsonDocument::fromJson(request.text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !text.isObject())
        return refused(QStringLiteral("P is no JSON object: ") + request.text);
    request.para = text.object();
    return request;
}

QString KelvoTest_TradeWire::paraText(const QJsonObject& para)
{
    return QString::fromUtf8(QJsonDocument(para).toJson(QJsonDocument::Compact));
}

QByteArray KelvoTest_TradeWire::reply(const QString& bc, const QJsonObject& para, int uid)
{
    return reply(bc, paraText(para), uid);
}

QJsonObject KelvoTest_TradeWire::accountPara(int rows)
{
    QJsonArray positions;
    QJsonArray orders;
    // Every value follows from k, so equal row counts give equal accounts; zero rows give empty
    // lists. Position and order k share mmcode and commodity: k = 12 gives AG9992 and 1203 in
    // both.
    for (int k = 0; k < rows; ++k) {
        // The minute runs from 10 to 59, so it keeps two digits. Isbuy is a boolean here, while an
        // order's isbuy is a number.
        positions.append(QJsonObject{{"id", 500100 + k},
                                     {"Isbuy", k % 2 == 0},
                                     {"mmcode", QStringLiteral("AG%1").arg(9990 + k % 10)},
                                     {"price", 5321.5 + k % 100},
                                     {"number", 3 + k % 50},
                                     {"loss", 5100.25},
                                     {"commodity", 1201 + k % 10},
                                     {"time", QStringLiteral("09:%1:12").arg(10 + k % 50)},
                                     {"musername", QString::fromUtf8("张三丰")},
                                     {"bjnumber", 0.0}});
        orders.append(QJsonObject{{"id", 700200 + k},
                                  {"price", 5330.5 + k % 100},
                                  {"ip", QStringLiteral("10.0.0.%1").arg(k % 250)},
                                  {"user", 100234},
                                  {"mmcode", QStringLiteral("AG%1").arg(9990 + k % 10)},
                                  {"time", QStringLiteral("10:%1:45").arg(10 + k % 50)},
                                  {"isbuy", k % 2},
                                  {"number", 2 + k % 50},
                                  {"commodity", 1201 + k % 10},
                                  {"oddnumber", 1 + k % 20},
                                  {"adverse", 0},
                                  {"matchid", -1},
                                  {"modetype", 1},
                                  {"udtype", 0}});
    }
    return QJsonObject{{"user", 100234},
                       {"price", 100000.25},
                       {"status", 1},
                       {"outfreezing", 0.0},
                       {"orderfreezing", 1200.5},
                       {"positionsfreezing", 3400.75},
                       {"positionlist", positions},
                       {"orderlist", orders}};
}

QByteArray KelvoTest_TradeWire::reply(const QString& bc, const QString& paraText, int uid)
{
    // Para goes in as a JSON string, not a nested object, so its quotes are escaped and a reader
    // must parse twice.
    const QJsonObject envelope{{"Bc", bc},   {"IP", "127.0.0.1"}, {"Para", paraText},
                               {"ScId", ""}, {"UId", uid},        {"check", ""}};
    return KelvoTest_LoginServer::frame(envelope);
}
