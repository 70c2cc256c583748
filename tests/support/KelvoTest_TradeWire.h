#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The trade link as its server sees it, for tests and the loopback trade
// server: requests read back from their envelopes, replies built. Worked out
// from the definitions of the transform's steps rather than the client's
// tables, so that a fault in those shows here.
class KelvoTest_TradeWire
{
public:
    struct Request
    {
        // Why the request was refused; empty when it is sound.
        QString error;
        QString bc;
        QString tag;
        // The parameter text P, and P read as a JSON object.
        QString text;
        QJsonObject para;
        // False when "para" carried P as it is ("-noen").
        bool transformed = false;

        bool ok() const { return error.isEmpty(); }
    };

    // One request as sent: the envelope in GBK and its line feed, with or
    // without the "\r\n\r\n" that ends it. The envelope must hold exactly
    // "Bc", "Len", "Tag", "check" and "para"; "para" is undone unless it is
    // an object's text, and P must match "Len" and "check".
    static Request decodeRequest(const QByteArray& wire);

    // The para transform undone: Base64, the block step undone block by
    // block and unchained, trailing zero bytes cut. False when the text is
    // no Base64 of whole blocks.
    static bool undoPara(const QByteArray& para, QByteArray* bytes);
    // The inverse of the transform's block step.
    static void unBlock(const unsigned char in[16], unsigned char out[16]);

    // A reply's "Para": the object's compact text, as the readers get it.
    static QString paraText(const QJsonObject& para);
    // A message of the server: {"Bc","IP","Para","ScId","UId","check"} with
    // "Para" the object's compact text, in GBK with "\r\n\r\n".
    static QByteArray reply(const QString& bc, const QJsonObject& para, int uid = 0);
    // The same with "Para" as given, JSON or not.
    static QByteArray reply(const QString& bc, const QString& paraText, int uid = 0);
    // A load_userinfo reply's "Para": an account of user 100234 with
    // `rows` positions and as many orders.
    static QJsonObject accountPara(int rows);
};
