/*
 * Checks how the text of a server reply becomes a tReplyEnvelope and, one step further, a
 * TradeReply. The envelope is a JSON object whose Para member carries a second JSON document as
 * text, so the payload is parsed separately. The first tests hand text straight to
 * parseReplyEnvelope(), mostly over a record already filled with old values, so that anything left
 * behind shows. The later ones build wire bytes with KelvoTest_TradeWire::reply(), turn them back
 * into text with textOf() and read that.
 */
#include "GbkCodec.h"
#include "KelvoTest_TradeServer.h"
#include "KelvoTest_TradeWire.h"
#include "TradeReply.h"
#include "tReplyEnvelope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Para is a string holding JSON, not a nested object, so its quotes are escaped once more here.
// Reading the envelope takes off that one layer and leaves Para as plain JSON text.
const QString kReply
    = QString::fromUtf8("{\"ScId\":\"s-1\",\"UId\":77,\"Bc\":\"del_order\",\"IP\":\"10.0.0.5\","
                        "\"check\":\"ab12c\",\"Para\":\"{\\\"result\\\":1,\\\"info\\\":\\\"成交\\\"}\"}");

// Every member gets a value that isEmpty() would reject, so a member the parser forgets to reset
// makes the test fail.
tReplyEnvelope filled()
{
    tReplyEnvelope envelope;
    envelope.ScId = "old";
    envelope.UId = 5;
    envelope.Bc = "old";
    envelope.IP = "old";
    envelope.check = "old";
    envelope.Para = "old";
    return envelope;
}

bool isEmpty(const tReplyEnvelope& envelope)
{
    return envelope.ScId.isEmpty() && envelope.UId == 0 && envelope.Bc.isEmpty() && envelope.IP.isEmpty()
        && envelope.check.isEmpty() && envelope.Para.isEmpty();
}

// Takes off the end mark of four bytes before decoding, if it is there; a message without it is
// decoded as it stands.
QString textOf(const QByteArray& message)
{
    QByteArray body = message;
    if (body.endsWith("\r\n\r\n"))
        body.chop(4);
    return GbkCodec::toUnicode(body);
}

} // namespace

class tst_ReplyEnvelope : public QObject
{
    Q_OBJECT

private slots:
    void readsMembers_data();
    void readsMembers();
    void badInputGivesAnEmptyRecord_data();
    void badInputGivesAnEmptyRecord();
    void everyCutOfAReplyIsEmpty();
    void randomBytesNeverCrash();
    void builtRepliesReadBack_data();
    void builtRepliesReadBack();
    void repliesReadThrough_data();
    void repliesReadThrough();
};

void tst_ReplyEnvelope::readsMembers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("uid");
    // ScId, Bc, IP, check and Para.
    QTest::addColumn<QStringList>("texts");
    using L = QStringList;
    QTest::newRow("every member") << kReply << 77
                                  << L{"s-1", "del_order", "10.0.0.5", "ab12c",
                                       QString::fromUtf8("{\"result\":1,\"info\":\"成交\"}")};
    // Members that are absent come back empty, or 0 for UId, rather than keeping the values of
    // filled().
    QTest::newRow("only Bc and Para") << "{\"Bc\":\"Push_all\",\"Para\":\"{}\"}" << 0
                                      << L{"", "Push_all", "", "", "{}"};
    QTest::newRow("white space and line ends around it") << " \r\n{\"Bc\":\"xt\"}\n\t" << 0 << L{"", "xt", "", "", ""};
    QTest::newRow("UId as a text of digits") << "{\"UId\":\"12\"}" << 12 << L{"", "", "", "", ""};
    // 4294967297 is 2^32 + 1, so 1 is left after wrapping to 32 bits.
    QTest::newRow("UId wraps to 32 bits") << "{\"UId\":4294967297}" << 1 << L{"", "", "", "", ""};
    // The fraction is cut towards zero: -7.9 gives -7, where rounding or flooring would give -8.
    QTest::newRow("UId with a fraction is cut") << "{\"UId\":-7.9}" << -7 << L{"", "", "", "", ""};
    QTest::newRow("numbers read as text")
        << "{\"ScId\":3,\"Para\":0.5,\"check\":1e21}" << 0 << L{"3", "", "", "1e+21", "0.5"};
    // A null that is present reads as the text "null", unlike the absent ScId and check, which
    // read as empty.
    QTest::newRow("null and truth values read as text")
        << "{\"Bc\":null,\"Para\":true,\"IP\":false}" << 0 << L{"", "null", "false", "", "true"};
    // The expected text is joined from pieces because a C string literal would end at the NUL.
    QTest::newRow("an escaped NUL inside a string is text")
        << "{\"Bc\":\"a\\u0000b\"}" << 0 << L{"", QString("a") + QChar(0) + "b", "", "", ""};
}

void tst_ReplyEnvelope::readsMembers()
{
    QFETCH(QString, text);
    QFETCH(int, uid);
    QFETCH(QStringList, texts);
    tReplyEnvelope envelope = filled();
    parseReplyEnvelope(envelope, text);
    QCOMPARE(envelope.UId, uid);
    QCOMPARE(QStringList({envelope.ScId, envelope.Bc, envelope.IP, envelope.check, envelope.Para}), texts);
}

void tst_ReplyEnvelope::badInputGivesAnEmptyRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("not JSON") << "Bc=del_order";
    QTest::newRow("a script, not JSON") << "({Bc:'del_order'})";
    QTest::newRow("an array") << "[{\"Bc\":\"del_order\"}]";
    QTest::newRow("a string") << "\"del_order\"";
    QTest::newRow("a number") << "12";
    QTest::newRow("null") << "null";
    // Only the closing brace is missing, so every member is complete and the record must still be
    // empty.
    QTest::newRow("cut short") << kReply.left(kReply.size() - 1);
    QTest::newRow("two objects") << kReply + kReply;
    // Line ends and blanks around the object are accepted by readsMembers(), but a NUL after it is
    // not treated as white space.
    QTest::newRow("a NUL after the object") << kReply + QChar(0);
    QTest::newRow("a NUL inside a string") << QString("{\"Bc\":\"del") + QChar(0) + "order\"}";
    QTest::newRow("a NUL before the object") << QChar(0) + kReply;
}

void tst_ReplyEnvelope::badInputGivesAnEmptyRecord()
{
    QFETCH(QString, text);
    tReplyEnvelope envelope = filled();
    parseReplyEnvelope(envelope, text);
    QVERIFY(isEmpty(envelope));
}

void tst_ReplyEnvelope::everyCutOfAReplyIsEmpty()
{
    // Runs over every proper prefix, from the empty text to the one lacking just the last brace.
    // The whole reply is read afterwards, to show that the emptiness came from the cuts and not
    // from kReply itself.
    for (int length = 0; length < kReply.size(); ++length) {
        tReplyEnvelope envelope = filled();
        parseReplyEnvelope(envelope, kReply.left(length));
        QVERIFY2(isEmpty(envelope), qPrintable(QString::number(length)));
    }
    tReplyEnvelope envelope;
    parseReplyEnvelope(envelope, kReply);
    QCOMPARE(envelope.Bc, QStringLiteral("del_order"));
}

void tst_ReplyEnvelope::randomBytesNeverCrash()
{
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    QRandomGenerator random(2022);
    const QByteArray reply = kReply.toUtf8();
    int read = 0;
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        // Odd rounds use up to 199 random bytes, even rounds a damaged reply. Every third round is
        // decoded as GBK and the others as UTF-8, so both kinds of input meet both decoders.
        if (round % 2) {
            bytes.resize(int(random.bounded(200)));
            for (char& b : bytes)
                b = char(random.bounded(256));
        } else {
            // A good reply with a few bytes changed.
            bytes = reply;
            // The upper bound is exclusive, so one to three positions are overwritten.
            for (int k = int(random.bounded(1, 4)); k > 0; --k)
                bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        }
        tReplyEnvelope envelope = filled();
        parseReplyEnvelope(envelope, round % 3 ? QString::fromUtf8(bytes) : GbkCodec::toUnicode(bytes));
        // Whatever the input, Para is either read anew or emptied; the value from filled() may not
        // survive.
        QVERIFY(envelope.Para != QStringLiteral("old"));
        // Counts the rounds that gave a Bc. Without the check after the loop, a parser that
        // refused everything would pass.
        read += envelope.Bc.isEmpty() ? 0 : 1;
    }
    // Damage in a quoted value still leaves a readable reply now and then.
    QVERIFY(read > 0);
}

void tst_ReplyEnvelope::builtRepliesReadBack_data()
{
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QJsonObject>("para");
    QTest::addColumn<int>("uid");
    QTest::newRow("login") << "login"
                           << QJsonObject{{"rst", "T"}, {"reason", QString::fromUtf8("甲,乙,0,3")}, {"uid", 7}} << 7;
    QTest::newRow("account load")
        << "load_userinfo"
        << QJsonObject{{"price", 10000.5},
                       {"orderlist", QJsonArray{QJsonObject{{"id", 1}, {"mmcode", QString::fromUtf8("白银")}}}},
                       {"positionlist", QJsonArray()}}
        << 0;
    QTest::newRow("empty object") << "Push_all" << QJsonObject() << -3;
}

void tst_ReplyEnvelope::builtRepliesReadBack()
{
    QFETCH(QString, bc);
    QFETCH(QJsonObject, para);
    QFETCH(int, uid);
    const QByteArray message = KelvoTest_TradeWire::reply(bc, para, uid);
    QVERIFY(message.endsWith("\r\n\r\n"));
    // The end mark may appear only at the end, since one inside the message would look like the
    // end of a reply.
    QCOMPARE(message.count("\r\n\r\n"), 1);
    // GBK on the wire: the Chinese of the reply is no UTF-8.
    if (QJsonDocument(para).toJson().contains("\xe7\x99\xbd"))
        QVERIFY(message.contains(GbkCodec::fromUnicode(QString::fromUtf8("白银"))));

    tReplyEnvelope envelope;
    parseReplyEnvelope(envelope, textOf(message));
    QCOMPARE(envelope.Bc, bc);
    QCOMPARE(envelope.UId, uid);
    QCOMPARE(envelope.IP, QStringLiteral("127.0.0.1"));
    // Compared as objects, so the spacing and the order of members in the Para text do not matter.
    QCOMPARE(QJsonDocument::fromJson(envelope.Para.toUtf8()).object(), para);
    // Text that fails to parse also gives an empty object, which would equal the para of the
    // "empty object" row. The brace shows that an object was really written.
    QVERIFY(envelope.Para.startsWith('{'));
}

void tst_ReplyEnvelope::repliesReadThrough_data()
{
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QJsonObject>("para");
    QTest::addColumn<bool>("withFirstPrice");
    // What the reply read through holds, as text: the Para object of an
    // answer, the login, the positions (id:number:firstprice), the orders
    // (ids), the funds and the listings (ids), "-" for a list it holds none of.
    QTest::addColumn<QStringList>("read");
    // Position 2 is dropped because number and bjnumber are both 0, position 3 stays for its
    // bjnumber of 1.5, and the bare 5 is skipped as no object. With withFirstPrice, position 1
    // takes its price 9 in place of a firstprice of 0 and position 3 keeps its 7; without it both
    // read 0.
    const QJsonArray positions{QJsonObject{{"id", 1}, {"number", 2}, {"price", 9}, {"firstprice", 0}},
                               QJsonObject{{"id", 2}, {"number", 0}, {"bjnumber", 0}},
                               QJsonObject{{"id", 3}, {"bjnumber", 1.5}, {"price", 8}, {"firstprice", 7}}, 5};
    // Order 11 has an oddnumber of 0: an account load keeps it, but "update_user" leaves only 12.
    const QJsonArray orders{QJsonObject{{"id", 11}, {"oddnumber", 0}}, QJsonObject{{"id", 12}, {"oddnumber", 2}}};
    const QJsonObject account{{"price", 100.5}, {"positionlist", positions}, {"orderlist", orders}};
    QTest::newRow("an account load, wd") << "load_userinfo" << account << true
                                         << QStringList{"", "", "1:2:9 3:0:7", "11 12", "100.5", "-"};
    QTest::newRow("an account load") << "load_userinfo" << account << false
                                     << QStringList{"", "", "1:2:0 3:0:0", "11 12", "100.5", "-"};
    QTest::newRow("a pushed update drops orders dealt") << "update_user" << account << false
                                                        << QStringList{"", "", "1:2:0 3:0:0", "12", "100.5", "-"};
    // An orderlist that is no array counts as absent, so it gives "-" and not an empty list.
    QTest::newRow("lists that are no arrays") << "update_user" << QJsonObject{{"orderlist", 3}} << false
                                              << QStringList{"", "", "-", "-", "0", "-"};
    QTest::newRow("an answer") << "del_order" << QJsonObject{{"result", 13}, {"orderid", 11}} << false
                               << QStringList{"13", "", "-", "-", "0", "-"};
    // The bare 1 between the two objects is skipped and the listings around it are still read.
    QTest::newRow("listings") << "select_dorder_sell"
                              << QJsonObject{{"orderlist", QJsonArray{QJsonObject{{"id", 4}}, 1, QJsonObject{{"id", 5}}}}}
                              << false << QStringList{"", "", "-", "-", "0", "4 5"};
    QTest::newRow("a login") << "login"
                             << KelvoTest_TradeServer::loginAccepted(77, "张三,1,0,3",
                                                                     QJsonArray{QJsonObject{{"mpcode", "AG01"}}})
                             << false << QStringList{"", "T 77 AG01", "-", "-", "0", "-"};
    // Its Para is not read.
    QTest::newRow("a push") << "Push_all" << account << true << QStringList{"", "", "-", "-", "0", "-"};
}

void tst_ReplyEnvelope::repliesReadThrough()
{
    QFETCH(QString, bc);
    QFETCH(QJsonObject, para);
    QFETCH(bool, withFirstPrice);
    QFETCH(QStringList, read);
    // No user id is passed to reply() here, so the 77 expected in the login row comes from its
    // Para.
    const TradeReply reply = readTradeReply(textOf(KelvoTest_TradeWire::reply(bc, para)), withFirstPrice);
    QCOMPARE(reply.envelope.Bc, bc);
    QStringList got;
    got << (reply.para.isObject() ? reply.para["result"].toText() : QString());
    // An empty rst stands for a reply that held no login; otherwise the text is rst, user id and
    // commodity codes, as in "T 77 AG01".
    got << (reply.login.rst.isEmpty() ? QString()
                                      : QStringList{reply.login.rst, QString::number(reply.login.userId),
                                                    reply.login.merps.keys().join(' ')}
                                            .join(' '));
    QStringList positions;
    for (const CPositionsDTO& position : reply.account.positions)
        positions << QStringLiteral("%1:%2:%3").arg(position.id).arg(position.number).arg(position.firstprice);
    // The flag keeps "no list in the reply" apart from "a list with nothing in it", which would
    // give an empty text.
    got << (reply.account.hasPositions ? positions.join(' ') : QStringLiteral("-"));
    QStringList orders;
    for (const COrderDTO& order : reply.account.orders)
        orders << QString::number(order.id);
    got << (reply.account.hasOrders ? orders.join(' ') : QStringLiteral("-"));
    got << QString::number(reply.account.bankRoll.price);
    QStringList listings;
    for (const tOrderSelectInfo& listing : reply.listings)
        listings << QString::number(listing.id);
    got << (reply.hasListings ? listings.join(' ') : QStringLiteral("-"));
    QCOMPARE(got, read);
}

QTEST_MAIN(tst_ReplyEnvelope)
#include "tst_ReplyEnvelope.moc"
