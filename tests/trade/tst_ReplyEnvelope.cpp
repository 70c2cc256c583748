#include "GbkCodec.h"
#include "KelvoTest_TradeWire.h"
#include "tReplyEnvelope.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString kReply
    = QString::fromUtf8("{\"ScId\":\"s-1\",\"UId\":77,\"Bc\":\"del_order\",\"IP\":\"10.0.0.5\","
                        "\"check\":\"ab12c\",\"Para\":\"{\\\"result\\\":1,\\\"info\\\":\\\"成交\\\"}\"}");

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
    QTest::newRow("only Bc and Para") << "{\"Bc\":\"Push_all\",\"Para\":\"{}\"}" << 0
                                      << L{"", "Push_all", "", "", "{}"};
    QTest::newRow("white space and line ends around it") << " \r\n{\"Bc\":\"xt\"}\n\t" << 0 << L{"", "xt", "", "", ""};
    QTest::newRow("UId as a text of digits") << "{\"UId\":\"12\"}" << 12 << L{"", "", "", "", ""};
    QTest::newRow("UId wraps to 32 bits") << "{\"UId\":4294967297}" << 1 << L{"", "", "", "", ""};
    QTest::newRow("UId with a fraction is cut") << "{\"UId\":-7.9}" << -7 << L{"", "", "", "", ""};
    QTest::newRow("numbers read as text")
        << "{\"ScId\":3,\"Para\":0.5,\"check\":1e21}" << 0 << L{"3", "", "", "1e+21", "0.5"};
    QTest::newRow("null and truth values read as text")
        << "{\"Bc\":null,\"Para\":true,\"IP\":false}" << 0 << L{"", "null", "false", "", "true"};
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
    QTest::newRow("cut short") << kReply.left(kReply.size() - 1);
    QTest::newRow("two objects") << kReply + kReply;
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
    QRandomGenerator random(2022);
    const QByteArray reply = kReply.toUtf8();
    int read = 0;
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        if (round % 2) {
            bytes.resize(int(random.bounded(200)));
            for (char& b : bytes)
                b = char(random.bounded(256));
        } else {
            // A good reply with a few bytes changed.
            bytes = reply;
            for (int k = int(random.bounded(1, 4)); k > 0; --k)
                bytes[int(random.bounded(bytes.size()))] = char(random.bounded(256));
        }
        tReplyEnvelope envelope = filled();
        parseReplyEnvelope(envelope, round % 3 ? QString::fromUtf8(bytes) : GbkCodec::toUnicode(bytes));
        QVERIFY(envelope.Para != QStringLiteral("old"));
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
    QCOMPARE(message.count("\r\n\r\n"), 1);
    // GBK on the wire: the Chinese of the reply is no UTF-8.
    if (QJsonDocument(para).toJson().contains("\xe7\x99\xbd"))
        QVERIFY(message.contains(GbkCodec::fromUnicode(QString::fromUtf8("白银"))));

    tReplyEnvelope envelope;
    parseReplyEnvelope(envelope, textOf(message));
    QCOMPARE(envelope.Bc, bc);
    QCOMPARE(envelope.UId, uid);
    QCOMPARE(envelope.IP, QStringLiteral("127.0.0.1"));
    QCOMPARE(QJsonDocument::fromJson(envelope.Para.toUtf8()).object(), para);
    QVERIFY(envelope.Para.startsWith('{'));
}

QTEST_MAIN(tst_ReplyEnvelope)
#include "tst_ReplyEnvelope.moc"
