/*
 * Tests three steps of a login exchange: cutting a byte stream into messages that end in an empty
 * line, decoding one message into a JSON object, and building the login and password change
 * requests. QtTest runs the private slots in order, and a slot with a matching _data slot runs
 * once for each row that one fills. The framing object remembers its search between reads, so
 * tests that feed a message in pieces keep one object, while takeMessages() starts with a new one.
 * Two decoding tests also read the process's memory figures from /proc, so they need Linux.
 */
#include "GbkCodec.h"
#include "KelvoAnalyst_LoginInterfaceFraming.h"
#include "KelvoAnalyst_LoginInterfaceWire.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>
#include <malloc.h>

using Wire = KelvoAnalyst_LoginInterfaceWire;

Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {

// A literal with its NUL bytes.
template <int N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the NUL the compiler adds at the end, so N - 1 drops that one and keeps those
    // inside. The length has to be passed: from a bare pointer, QByteArray would stop at the first
    // NUL, after 12 of the 17 bytes of the "nul after the object" row.
    return QByteArray(text, N - 1);
}

// A value of /proc/self/status in kB: "VmRSS" the resident size, "VmHWM"
// its peak.
qint64 statusKb(const char* name = "VmRSS")
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The colon keeps a name from matching a longer one that starts the same. From "VmRSS:
        // 1234 kB" the part after the colon is trimmed to "1234 kB", and its first word gives
        // 1234.
        if (line.startsWith(QByteArray(name) + ':'))
            return line.mid(int(qstrlen(name)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    // No such line. Callers see the same -1 as for a file that cannot be opened.
    return -1;
}

qint64 residentKb()
{
    return statusKb();
}

// Starts counting the peak resident size anew from the present size.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    // QFile buffers the byte and writes it out when it closes on return, which is before the
    // caller reads its next figure.
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// The messages a new connection's first read holds.
QList<QByteArray> takeMessages(QByteArray& buffer)
{
    return KelvoAnalyst_LoginInterfaceFraming().take(buffer);
}

} // namespace

class tst_LoginInterfaceWire : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void framingAtEverySplitPoint();
    void aLongMessageTrickledInIsSearchedOnce();
    void aNewConnectionIsSearchedFromItsStart();
    void decoding_data();
    void decoding();
    void repeatedKeysLeaveNothingBehind();
    void aMessageCostsLittleMoreThanItsSize_data();
    void aMessageCostsLittleMoreThanItsSize();
    void reasonTexts_data();
    void reasonTexts();
    void requestTemplates();
    void typedValuesCannotChangeTheRequest_data();
    void typedValuesCannotChangeTheRequest();
};

void tst_LoginInterfaceWire::framing_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QList<QByteArray>>("messages");
    // What must stay in the buffer for the next read to complete.
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("empty") << QByteArray() << QList<QByteArray>() << QByteArray();
    QTest::newRow("half a message") << QByteArray("{\"cmd\":1") << QList<QByteArray>() << QByteArray("{\"cmd\":1");
    // Three of the terminator's four bytes are no end yet, and they must stay in the buffer.
    QTest::newRow("terminator cut") << QByteArray("{}\r\n\r") << QList<QByteArray>() << QByteArray("{}\r\n\r");
    QTest::newRow("one") << QByteArray("{}\r\n\r\n") << QList<QByteArray>{"{}"} << QByteArray();
    QTest::newRow("two and a half") << QByteArray("{\"a\":1}\r\n\r\n{\"b\":2}\r\n\r\n{\"c\"")
                                    << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"} << QByteArray("{\"c\"");
    QTest::newRow("leading empty message")
        << QByteArray("\r\n\r\n{\"a\":1}\r\n\r\n") << QList<QByteArray>{"{\"a\":1}"} << QByteArray();
    // Ten bytes hold two whole terminators and one "\r\n" over. The empty messages are dropped,
    // not handed out as empty entries.
    QTest::newRow("heartbeats alone") << QByteArray("\r\n\r\n\r\n\r\n\r\n") << QList<QByteArray>()
                                      << QByteArray("\r\n");
    // A single line break does not end a message; only two in a row do.
    QTest::newRow("line breaks inside") << QByteArray("{\r\n\"a\":1\r\n}\r\n\r\n")
                                        << QList<QByteArray>{"{\r\n\"a\":1\r\n}"} << QByteArray();
}

void tst_LoginInterfaceWire::framing()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QByteArray, rest);

    QCOMPARE(takeMessages(buffer), messages);
    // take() has removed the finished messages from the buffer by now, so this must come after the
    // call above.
    QCOMPARE(buffer, rest);
}

void tst_LoginInterfaceWire::framingAtEverySplitPoint()
{
    const QList<QByteArray> sent{"{\"cmd\":101,\"para\":{\"time\":1}}", "{\"cmd\":107,\"rst\":0}",
                                 "{\"cmd\":108,\"para\":{\"message\":{\"cmd\":0}}}"};
    QByteArray stream;
    for (const QByteArray& message : sent)
        stream += message + Wire::terminator();

    // Three reads, split at cut and second. The stream has 100 bytes, which makes 5151 pairs.
    // Equal or outermost positions give empty reads, so those are covered too.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        for (int second = cut; second <= stream.size(); ++second) {
            KelvoAnalyst_LoginInterfaceFraming framing;
            QByteArray buffer = stream.left(cut);
            // The same object serves all three reads: a terminator cut as "\r\n", "\r" and "\n"
            // must be found although no read holds it whole.
            QList<QByteArray> got = framing.take(buffer);
            buffer += stream.mid(cut, second - cut);
            got += framing.take(buffer);
            buffer += stream.mid(second);
            got += framing.take(buffer);
            QVERIFY2(got == sent, qPrintable(QString("cut at %1 and %2").arg(cut).arg(second)));
            QVERIFY(buffer.isEmpty());
        }
    }
}

void tst_LoginInterfaceWire::aLongMessageTrickledInIsSearchedOnce()
{
    // 1 MB a byte a read, a short message after it: searching the whole
    // buffer at every read would look at about 500 GB.
    const int size = 1 << 20;
    KelvoAnalyst_LoginInterfaceFraming framing;
    QByteArray buffer;
    // Room for the message and the tail added later, so that regrowing the buffer does not count
    // in the time measured.
    buffer.reserve(size + 64);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < size; ++i) {
        // Only letters, so no read before the tail can end the message.
        buffer += char('a' + i % 26);
        QVERIFY(framing.take(buffer).isEmpty());
        // Looks at the clock 16 times in all, so that a slow search fails early instead of running
        // to the end.
        if (i % 65536 == 0)
            QVERIFY2(timer.elapsed() < 60000,
                     qPrintable(QStringLiteral("%1 bytes in %2 ms").arg(i).arg(timer.elapsed())));
    }
    // Ends the long message and adds a short one that lacks the last byte of its terminator.
    buffer += "\r\n\r\n{}\r\n\r";
    const QList<QByteArray> messages = framing.take(buffer);
    QVERIFY2(timer.elapsed() < 60000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().size(), size);
    QCOMPARE(messages.first().left(3), QByteArray("abc"));
    QCOMPARE(buffer, QByteArray("{}\r\n\r"));
    // The short message is now complete. A search position kept from the 1 MB before it would lie
    // far behind its end and miss it.
    buffer += '\n';
    QCOMPARE(framing.take(buffer), QList<QByteArray>{"{}"});
    QVERIFY(buffer.isEmpty());
}

void tst_LoginInterfaceWire::aNewConnectionIsSearchedFromItsStart()
{
    KelvoAnalyst_LoginInterfaceFraming framing;
    QByteArray buffer("a long first message without its end");
    QVERIFY(framing.take(buffer).isEmpty());
    // The connection dropped; the next one's first read.
    buffer = QByteArray("{}\r\n\r\n and the start of another message");
    // The first buffer was 36 bytes long and the new one has its terminator at offset 2, so a
    // search going on from the old position would pass over it.
    framing.reset();
    QCOMPARE(framing.take(buffer), QList<QByteArray>{"{}"});
}

void tst_LoginInterfaceWire::decoding_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valid");
    // Empty for refused messages, which must leave no name in the object.
    QTest::addColumn<QString>("name");

    QTest::newRow("object") << QByteArray("{\"cmd\":107,\"name\":\"x\"}") << true << "x";
    QTest::newRow("gbk text") << (QByteArray("{\"name\":\"") + GbkCodec::fromUnicode("白银") + "\"}") << true << "白银";
    QTest::newRow("white space around") << QByteArray("\r\n {\"name\":\"y\"} ") << true << "y";
    QTest::newRow("nul after the object") << bytes("{\"name\":\"z\"}\0junk") << true << "z";
    // Here the NUL comes before the object is closed, unlike in the row above, so no complete
    // object precedes it.
    QTest::newRow("nul inside") << bytes("{\"name\":\0\"z\"}") << false << "";
    QTest::newRow("not json") << QByteArray("hello") << false << "";
    QTest::newRow("script, not json") << QByteArray("{name:'x'}") << false << "";
    QTest::newRow("array") << QByteArray("[1,2]") << false << "";
    // Valid JSON, like the array above, but a message has to be an object.
    QTest::newRow("number") << QByteArray("102") << false << "";
    QTest::newRow("cut in the middle") << QByteArray("{\"cmd\":102,\"para\":{\"GIP\":\"127.") << false << "";
    QTest::newRow("repeated key: refused")
        << QByteArray("{\"cmd\":0,\"name\":[{}],\"name\":\"last\"}") << false << "";
}

void tst_LoginInterfaceWire::decoding()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, valid);
    QFETCH(QString, name);

    QJsonObject object;
    QString error;
    QCOMPARE(Wire::decode(message, &object, &error), valid);
    // An error text must be set exactly when decoding fails.
    QCOMPARE(error.isEmpty(), valid);
    QCOMPARE(object.value("name").toString(), name);
}

void tst_LoginInterfaceWire::repeatedKeysLeaveNothingBehind()
{
    // A key repeated after an array or object value: a parser that drops the
    // first value without freeing it grows by a few hundred bytes a message.
    const QByteArray message("{\"cmd\":0,\"x\":[{}],\"x\":0,\"y\":{\"z\":[1,2,3]},\"y\":1}");
    QJsonObject object;
    QString error;
    // Taken before the loop. A figure of -1 means that /proc could not be read, and the check
    // below then fails the test.
    const qint64 before = residentKb();
    QVERIFY(before > 0);
    for (int i = 0; i < 100000; ++i)
        Wire::decode(message, &object, &error);
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer freed blocks wait in quarantine; its leak check
    // at exit catches a leak there instead.
    const qint64 grown = residentKb() - before;
    // 8 MB over 100000 messages is about 84 bytes each, so a leak of 200 bytes a message, some 19
    // MB in all, goes over the limit.
    QVERIFY2(grown < 8 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(grown)));
#endif
}

void tst_LoginInterfaceWire::aMessageCostsLittleMoreThanItsSize_data()
{
    // The second key of the message. The first is "x", so "x" here repeats it and "y" does not.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<bool>("valid");
    // The memory decoding may take at its peak beyond what was in use before, in percent of the
    // message's size.
    QTest::addColumn<int>("costPerCent");
    // The reader refuses a text that repeats a key before anything is made
    // of it.
    QTest::newRow("refused, ASCII") << QByteArray("x") << QByteArray("a") << false << 10;
    // A GBK text is decoded once, straight to UTF-8 (a Chinese character
    // of two bytes in three), and only then read.
    QTest::newRow("refused, GBK") << QByteArray("x") << GbkCodec::fromUnicode("中") << false << 170;
    // And what Qt's parser keeps of a read text: here a string, stored as
    // Latin-1 or as UTF-16.
    QTest::newRow("read, ASCII") << QByteArray("y") << QByteArray("a") << true << 130;
    // The UTF-8 text comes to 150 percent of the GBK bytes and a UTF-16 string to 100, so even
    // both at once stay within the limit.
    QTest::newRow("read, GBK") << QByteArray("y") << GbkCodec::fromUnicode("中") << true << 330;
}

void tst_LoginInterfaceWire::aMessageCostsLittleMoreThanItsSize()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("AddressSanitizer keeps freed blocks and shadows every byte");
#endif
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, filler);
    QFETCH(bool, valid);
    QFETCH(int, costPerCent);
    // Every large block its own mapping, given back when freed: a freed
    // block kept resident would hide what a later one costs.
    mallopt(M_MMAP_THRESHOLD, 1 << 17);
    // A 16 MB message as it arrives, its buffer let go of as it is read.
    const int size = 16 << 20;
    QByteArray buffer;
    // The JSON and terminator around the filler take 28 bytes, so 64 spare ones keep the buffer
    // from growing again.
    buffer.reserve(size + 64);
    buffer += "{\"cmd\":108,\"x\":\"";
    // The filler may be one byte or two; dividing by its size gives 16 MB of text either way.
    buffer += filler.repeated(size / filler.size());
    buffer += "\",\"" + key + "\":0}" + Wire::terminator();
    QList<QByteArray> messages = takeMessages(buffer);
    QCOMPARE(messages.size(), 1);
    QVERIFY(buffer.isEmpty());

    // Reset only once the message is built, or the peak would include the cost of making it.
    QVERIFY2(resetPeak(), "the peak resident size cannot be reset here");
    const qint64 before = statusKb("VmRSS");
    QJsonObject object;
    QString error;
    // takeFirst() moves the message out of the list, so the list holds no reference that would
    // keep its bytes alive during decoding.
    QCOMPARE(Wire::decode(messages.takeFirst(), &object, &error), valid);
    // The peak, not the present size, because it also counts memory that decoding has already
    // freed.
    const qint64 peak = statusKb("VmHWM");
    const qint64 cost = (peak - before) * 1024;
    // Computed in 64 bits: 16 MB times 130 is already more than an int can hold.
    QVERIFY2(cost * 100 <= qint64(size) * costPerCent,
             qPrintable(QStringLiteral("%1 MB for a message of %2 MB").arg(cost >> 20).arg(size >> 20)));
}

void tst_LoginInterfaceWire::reasonTexts_data()
{
    QTest::addColumn<int>("rst");
    QTest::addColumn<QString>("text");

    QTest::newRow("success has none") << 0 << "";
    QTest::newRow("1") << 1 << "错误命令代码";
    QTest::newRow("3") << 3 << "密码错误";
    QTest::newRow("9") << 9 << "验证码不匹配";
    QTest::newRow("16") << 16 << "消息服务器ID不正确";
    // Numbers without a text, above the known ones or below zero, must give an empty string.
    QTest::newRow("17") << 17 << "";
    QTest::newRow("negative") << -1 << "";
}

void tst_LoginInterfaceWire::reasonTexts()
{
    QFETCH(int, rst);
    QFETCH(QString, text);
    QCOMPARE(Wire::reasonText(rst), text);
}

void tst_LoginInterfaceWire::requestTemplates()
{
    // Values that need no escaping leave the templates' bytes as they are.
    QCOMPARE(Wire::loginRequest("trader7", "0c9669ec677a29edba9daea8a68227df", 3),
             QString("{\"cmd\":102,\"UID\":-1,\"SID\":888,\"para\":{\"password\":\"0c9669ec677a29edba9daea8a68227df\","
                     "\"username\":\"trader7\",\"machineType\":0,\"userType\":3}}\r\n\r\n"));
    QCOMPARE(Wire::passwordChangeRequest(4711, "old", "新的"),
             QString("{\"cmd\":107,\"UID\":4711,\"SID\":888,\"para\":{\"oldPassword\":\"old\","
                     "\"newPassword\":\"新的\"}}\r\n\r\n"));
}

void tst_LoginInterfaceWire::typedValuesCannotChangeTheRequest_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("quote in name") << "a\"b"
                                   << "pw";
    // Put in raw, this name would add a second userType and a key "u" to para; the comparison of
    // the keys shows the latter.
    QTest::newRow("name closing the string") << "x\",\"userType\":9,\"u\":\""
                                             << "pw";
    // Unescaped, the backslash would take the closing quote into the string.
    QTest::newRow("backslash at the end") << "name\\"
                                          << "pw\\";
    // Filling a template with one arg() call after another would replace the markers inside a
    // value inserted earlier.
    QTest::newRow("placeholders") << "%1%2%3"
                                  << "%2";
    // Sent raw, this would end the frame early and leave {"cmd":111} to be read as a message of
    // its own.
    QTest::newRow("frame terminator") << "a\r\n\r\n{\"cmd\":111}"
                                      << "b\r\n";
    QTest::newRow("chinese") << "张\"三"
                             << "密\\码";
}

void tst_LoginInterfaceWire::typedValuesCannotChangeTheRequest()
{
    QFETCH(QString, user);
    QFETCH(QString, password);

    // In UTF-8, since QJsonDocument::fromJson() below reads nothing else.
    QByteArray login = Wire::loginRequest(user, password, 1).toUtf8();
    const QList<QByteArray> frames = takeMessages(login);
    QCOMPARE(frames.size(), 1);
    QVERIFY(login.isEmpty());
    const QJsonObject request = QJsonDocument::fromJson(frames.first()).object();
    // keys() returns them sorted, capitals first, so this is not the order in which they are sent.
    // Comparing the whole list also catches a key that was added.
    QCOMPARE(request.keys(), QStringList({"SID", "UID", "cmd", "para"}));
    const QJsonObject para = request.value("para").toObject();
    QCOMPARE(para.keys(), QStringList({"machineType", "password", "userType", "username"}));
    QCOMPARE(para.value("username").toString(), user);
    QCOMPARE(para.value("password").toString(), password);
    QCOMPARE(para.value("userType").toInt(), 1);

    // The user name serves as the old password, so each row tries its characters in both fields.
    QByteArray change = Wire::passwordChangeRequest(5, user, password).toUtf8();
    const QList<QByteArray> changeFrames = takeMessages(change);
    QCOMPARE(changeFrames.size(), 1);
    const QJsonObject changePara = QJsonDocument::fromJson(changeFrames.first()).object().value("para").toObject();
    QCOMPARE(changePara.keys(), QStringList({"newPassword", "oldPassword"}));
    QCOMPARE(changePara.value("oldPassword").toString(), user);
    QCOMPARE(changePara.value("newPassword").toString(), password);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in a source file, and it must come after the
// class.
QTEST_GUILESS_MAIN(tst_LoginInterfaceWire)
#include "tst_LoginInterfaceWire.moc"
