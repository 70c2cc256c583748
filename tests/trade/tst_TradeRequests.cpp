/*
 * Checks the trade requests from their fields to the bytes on the wire, and the test decoder that
 * reads those bytes back. A request writes its parameter text with toJson(),
 * buildRequestEnvelope() wraps it into Bc, Len, Tag, check and para, and message() gives the bytes
 * with their ending. Two command-line switches change the para and the password, so tests hand in
 * their own argument list through TradeArguments::setSource(). That source is shared by the
 * process: init() sets it before a row and cleanup() drops it after.
 */
#include "GbkCodec.h"
#include "KelvoTest_TradeWire.h"
#include "Md5.h"
#include "ParaTransform.h"
#include "QPeltClient_AddOrderRequestQ.h"
#include "QPeltClient_DeleteOrderRequest.h"
#include "QPeltClient_LoadUserInfoRequest.h"
#include "QPeltClient_LoginRequest.h"
#include "QPeltClient_MerpDeliverRequest.h"
#include "QPeltClient_OrderSelect.h"
#include "QPeltClient_changeLoweHighRequest.h"
#include "TradeArguments.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A request whose parameter text is given whole.
class TextRequest final : public QPeltClient_Request
{
public:
    explicit TextRequest(const QString& text)
        : QPeltClient_Request(QStringLiteral("x"), QStringLiteral("data"))
        , m_text(text)
    {
    }
    // The line feed stands in for the one toJson() of the real requests ends with. It is not
    // counted in Len: the text abc gives 3.
    QString toJson() const override { return m_text + '\n'; }

private:
    QString m_text;
};

// Points the switches at a list of the test's own while it lives.
class ArgumentsGuard
{
public:
    explicit ArgumentsGuard(const QStringList& arguments)
        : m_arguments(arguments)
    {
        // The source is kept by address, so it is pointed at the guard's own copy; the caller's
        // list may be a temporary.
        TradeArguments::setSource(&m_arguments);
    }
    // Goes back to none(), not to the list set before, so guards are not to be nested: the inner
    // one's end would switch the outer one off.
    ~ArgumentsGuard() { TradeArguments::setSource(&none()); }
    static const QStringList& none()
    {
        // A static list outlives the guards, so the source still points at a live list after one
        // ends. It holds a program name and no switch.
        static const QStringList empty{QStringLiteral("tst_TradeRequests")};
        return empty;
    }

private:
    QStringList m_arguments;
};

// Gives the envelope as text, under the switches in arguments. The result is built before the
// guard is destroyed, so the switches hold for the whole build.
QString envelopeWith(const QPeltClient_Request& request, const QStringList& arguments)
{
    ArgumentsGuard guard(arguments);
    return request.buildRequestEnvelope();
}

// Gives the bytes as sent: the envelope's line in GBK, followed by CR LF CR LF.
QByteArray messageWith(const QPeltClient_Request& request, const QStringList& arguments)
{
    ArgumentsGuard guard(arguments);
    return request.message();
}

// Text that is no JSON object gives an empty object, so a broken envelope shows up as missing
// members in the caller's comparisons.
QJsonObject objectOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QPeltClient_DeleteOrderRequest deleteOrder(quint32 orderid, qint32 user)
{
    QPeltClient_DeleteOrderRequest request;
    request.orderid = orderid;
    request.user = user;
    return request;
}

QPeltClient_LoginRequest login(const QString& name, const QString& password)
{
    QPeltClient_LoginRequest request;
    request.loginname = name;
    request.password = password;
    return request;
}

// Every argument differs from the others, so one stored in the wrong field shows.
QPeltClient_AddOrderRequestQ addOrder(qint32 posid, qint32 address)
{
    QPeltClient_AddOrderRequestQ request;
    // The arguments go in by position, and add_order's expected text shows where each belongs:
    // 5100.25 is the loss and 5600.75 the profit, while 5, 6 and 8 are modetype, makertype and
    // udtype.
    request.setOrderInfo(7, QStringLiteral("AG01"), 1, 2.0, 5321.5, 4, posid, 5100.25, 5600.75, 5, 6, 8, 0.5, -1, 12,
                         QString::fromUtf8("张三"), address);
    // clidoid is set apart from setOrderInfo(), to the digits of posid, so the expected text can
    // use one placeholder for both.
    request.clidoid = QString::number(posid);
    return request;
}

QPeltClient_MerpDeliverRequest delivery()
{
    QPeltClient_MerpDeliverRequest request;
    // posid is no argument of setDeliverInfo() and has to be set apart; the call's last three
    // numbers come out as Isbuy 0, number 3 and address 2.
    request.posid = 9;
    request.setDeliverInfo(7, QString::fromUtf8("用户"), 0, 3, 2);
    return request;
}

QPeltClient_changeLoweHighRequest changeLoss()
{
    QPeltClient_changeLoweHighRequest request;
    request.profit = 5400.5;
    request.loss = 5300.0;
    request.posid = 55;
    return request;
}

QPeltClient_LoadUserInfoRequest loadUserInfo()
{
    QPeltClient_LoadUserInfoRequest request;
    request.user = 7;
    return request;
}

QPeltClient_OrderSelect listing(const QString& code)
{
    QPeltClient_OrderSelect request(QStringLiteral("select_dorder_buy"));
    request.length = 8;
    request.start = 0;
    request.mcode = code;
    request.Isbuy = 1;
    return request;
}

// The para of the login of u1 with p1 when no switch is given. It is kept as fixed text, so a
// change in the digest, the parameter text or the transformation shows up in both tests that use
// it.
const char* const kLoginPara
    = "YR4zrNB6RixJIsrzVmEhS/BL+/SaiK+rSfAnASgvskK03NLkAgr88Dz32CRdgTd19QmgP8pQXvdTH+YnUZ5cqRbal"
      "oXjkXuR0uPYKw6KGIs=";

} // namespace

// Qt Test calls a function ending in _data once and then the function of the same name once for
// each row, with init() before and cleanup() after every such run.
class tst_TradeRequests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parameterTexts_data();
    void parameterTexts();
    void realsReadBackTheSame_data();
    void realsReadBackTheSame();
    void requestsNameTheirCommand_data();
    void requestsNameTheirCommand();
    void wholeEnvelopes_data();
    void wholeEnvelopes();
    void envelopeOfParameterText_data();
    void envelopeOfParameterText();
    void chineseTravelsAsRawGbk();
    void gbkTextsKeepTheirBytes_data();
    void gbkTextsKeepTheirBytes();
    void switches_data();
    void switches();
    void switchesAreReadAtEveryCall();
    void switchesComeFromTheProcessArguments();
    void loginSecretsReachNoDebugOutput();
    void decoderReadsBackEveryRequest_data();
    void decoderReadsBackEveryRequest();
    void decoderReadsBackRandomTexts();
    void decoderRefusesDamagedRequests_data();
    void decoderRefusesDamagedRequests();
};

void tst_TradeRequests::init()
{
    TradeArguments::setSource(&ArgumentsGuard::none());
}

// A null source means the process's own arguments again. This also drops pointers to lists that
// were local to a test function.
void tst_TradeRequests::cleanup()
{
    TradeArguments::setSource(nullptr);
}

void tst_TradeRequests::parameterTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The login texts depend on the password switch and are built right here, before Qt Test has
    // called init() for a row, so the empty argument list has to be set by hand.
    init();
    const QString addOrderText
        = QString::fromUtf8("{\"Isbuy\":1,\"address\":%1,\"clidoid\":\"%2\",\"commodity\":12,\"doadverse\":4,"
                            "\"errorPrice\":0.5,\"loss\":5100.25,\"makertype\":6,\"matchid\":-1,\"mmcode\":\"AG01\","
                            "\"modetype\":5,\"number\":2.0,\"posid\":%2,\"price\":5321.5,\"profit\":5600.75,"
                            "\"udtype\":8,\"user\":7,\"username\":\"张三\"}\n");
    QTest::newRow("add_order, position 0: keys sorted, real number, negative matchid")
        << addOrder(0, 0).toJson() << addOrderText.arg("0", "0");
    QTest::newRow("add_order, position 1234 with an address")
        << addOrder(1234, 3).toJson() << addOrderText.arg("3", "1234");
    // 4000000000 is beyond the signed 32-bit limit of 2147483647; written as signed it would read
    // -294967296.
    QTest::newRow("del_order, order id unsigned")
        << deleteOrder(4000000000u, 7).toJson() << "{\"orderid\":4000000000,\"user\":7}\n";
    QTest::newRow("update_position has no user")
        << changeLoss().toJson() << "{\"loss\":5300.0,\"posid\":55,\"profit\":5400.5}\n";
    QTest::newRow("delivery, integer number and its fixed clidoid")
        << delivery().toJson()
        << QString::fromUtf8("{\"Isbuy\":0,\"address\":2,\"clidoid\":\"111111\",\"mmcode\":\"用户\",\"number\":3,"
                             "\"posid\":9,\"user\":7}\n");
    QTest::newRow("load_userinfo") << loadUserInfo().toJson() << "{\"info\":0,\"user\":7}\n";
    QTest::newRow("listing query") << listing("AG01").toJson()
                                   << "{\"Isbuy\":1,\"length\":8,\"mcode\":\"AG01\",\"start\":0}\n";
    QTest::newRow("login digests the password")
        << login("u1", "p1").toJson()
        << "{\"loginname\":\"u1\",\"loginpwd\":\"0C-C9-92-9A-05-60-D7-05-6E-79-35-F3-BC-B7-B3-DA\"}\n";
    QTest::newRow("a chinese password digests its UTF-16 units")
        << login(QString::fromUtf8("张三"), QString::fromUtf8("密码")).toJson()
        << QString::fromUtf8(
               "{\"loginname\":\"张三\",\"loginpwd\":\"96-8F-60-94-C9-DE-25-B8-F7-BE-E7-D5-7C-25-CB-38\"}\n");
    QTest::newRow("a quote in a text is escaped")
        << listing("A\"G").toJson() << "{\"Isbuy\":1,\"length\":8,\"mcode\":\"A\\\"G\",\"start\":0}\n";
    cleanup();
}

void tst_TradeRequests::parameterTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void tst_TradeRequests::realsReadBackTheSame_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("expected");

    // This value needs 17 significant digits to read back as the same double; 15 would give 0.3, a
    // different one.
    QTest::newRow("a sum one bit above 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("one bit below 3512.3") << 3512.2999999999997 << "3512.2999999999997";
    QTest::newRow("an ordinary price stays short") << 3512.3 << "3512.3";
    QTest::newRow("a price of two decimals") << 100.03 << "100.03";
    // Near 63496 floats lie 1/256 apart, so 63496.02 is held as 63496 + 5/256 = 63496.01953125,
    // and widening to double keeps just that value.
    QTest::newRow("a float quote widened") << double(63496.02f) << "63496.01953125";
    QTest::newRow("a whole price stays a real") << 5300.0 << "5300.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative") << -0.5 << "-0.5";
    QTest::newRow("tiny") << 1e-7 << "1e-7";
    QTest::newRow("huge") << 1e21 << "1e+21";
    QTest::newRow("seventeen digits") << 0.1 + 0.7 << "0.7999999999999999";
}

void tst_TradeRequests::realsReadBackTheSame()
{
    QFETCH(double, price);
    QFETCH(QString, expected);

    // Every real of every request goes through the one writer.
    QPeltClient_changeLoweHighRequest request;
    request.posid = 1;
    request.loss = price;
    request.profit = price;
    const QString text = request.toJson();
    // The exact digits are held by this text comparison: QCOMPARE on two doubles, as used below,
    // accepts a tiny relative difference.
    QCOMPARE(text, QStringLiteral("{\"loss\":%1,\"posid\":1,\"profit\":%1}\n").arg(expected));
    const QJsonObject read = objectOf(text);
    QCOMPARE(read.value("loss").toDouble(), price);
    QCOMPARE(read.value("profit").toDouble(), price);
    // The envelope carries the same digits.
    QVERIFY(objectOf(envelopeWith(request, {QStringLiteral("x"), QStringLiteral("-noen")}))
                .value("para")
                .toString()
                .contains(QStringLiteral("\"loss\":") + expected + QLatin1Char(',')));
}

void tst_TradeRequests::requestsNameTheirCommand_data()
{
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expectedBc");
    QTest::addColumn<QString>("expectedTag");
    const auto row = [](const char* name, const QPeltClient_Request& request, const char* bc, const char* tag) {
        QTest::newRow(name) << request.Bc << request.Tag << QString(bc) << QString(tag);
    };
    row("login", QPeltClient_LoginRequest(), "login", "login");
    row("account load", QPeltClient_LoadUserInfoRequest(), "load_userinfo", "data");
    row("order", QPeltClient_AddOrderRequestQ(), "add_order", "data");
    row("cancel", QPeltClient_DeleteOrderRequest(), "del_order", "data");
    row("stop-loss change", QPeltClient_changeLoweHighRequest(), "update_position", "data");
    row("delivery", QPeltClient_MerpDeliverRequest(), "delivery", "data");
    row("buy listings", QPeltClient_OrderSelect(QStringLiteral("select_dorder_buy")), "select_dorder_buy", "diary");
    row("sell listings", QPeltClient_OrderSelect(QStringLiteral("select_dorder_sell")), "select_dorder_sell", "diary");
}

void tst_TradeRequests::requestsNameTheirCommand()
{
    QFETCH(QString, bc);
    QFETCH(QString, tag);
    QFETCH(QString, expectedBc);
    QFETCH(QString, expectedTag);
    QCOMPARE(bc, expectedBc);
    QCOMPARE(tag, expectedTag);
}

void tst_TradeRequests::wholeEnvelopes_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("expected");
    const QStringList none = ArgumentsGuard::none();
    // Len 22 counts the parameter text without its line feed. The 44 Base64 characters hold 32
    // bytes: the 22 are filled up to two blocks of 16.
    QTest::newRow("del_order") << messageWith(deleteOrder(5, 7), none)
                               << QByteArray("{\"Bc\":\"del_order\",\"Len\":22,\"Tag\":\"data\",\"check\":\"5be0c\","
                                             "\"para\":\"uBM99eZDLmK2olSzuHnH8EGBROfz6LHdmohlyOQAR+k=\"}\n");
    // Len 79 comes from 32 characters around the digest and the 47 of the digest itself, 32 hex
    // digits with 15 dashes.
    QTest::newRow("login") << messageWith(login("u1", "p1"), none)
                           << QByteArray(
                                  "{\"Bc\":\"login\",\"Len\":79,\"Tag\":\"login\",\"check\":\"d046f\",\"para\":\"")
            + kLoginPara + "\"}\n";
    // Only para differs from the first row. The text stands in it as a JSON string, so its quotes
    // are escaped; Len and check are still those of the unescaped text.
    QTest::newRow("del_order sent plain")
        << messageWith(deleteOrder(5, 7), {"tst", "-noen"})
        << QByteArray("{\"Bc\":\"del_order\",\"Len\":22,\"Tag\":\"data\",\"check\":\"5be0c\","
                      "\"para\":\"{\\\"orderid\\\":5,\\\"user\\\":7}\"}\n");
    // check is five characters of the lower-case hex digest, from offset 15 on. It and para are
    // worked out here with the program's own functions, so this row pins the labels and the
    // layout, not the digest.
    QTest::newRow("listing query is labelled diary")
        << messageWith(listing("AG01"), none)
        << QByteArray("{\"Bc\":\"select_dorder_buy\",\"Len\":47,\"Tag\":\"diary\",\"check\":\"")
            + md5HexLower("{\"Isbuy\":1,\"length\":8,\"mcode\":\"AG01\",\"start\":0}").mid(15, 5).toLatin1()
            + "\",\"para\":\"" + paraOfBytes("{\"Isbuy\":1,\"length\":8,\"mcode\":\"AG01\",\"start\":0}") + "\"}\n";
}

void tst_TradeRequests::wholeEnvelopes()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, expected);
    QCOMPARE(wire, expected + "\r\n\r\n");
    QVERIFY(wire.endsWith(QByteArray::fromHex("0a0d0a0d0a")));
}

void tst_TradeRequests::envelopeOfParameterText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("gbkBytes");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("para");
    QTest::newRow("abc") << "abc" << 3 << 3 << "0d696"
                         << "0PtSrPtwrM4Ph9/7Jt/7Dw==";
    // The text has 15 characters, 13 of them ASCII; the two Chinese ones take two GBK bytes each,
    // which makes 13 + 4 = 17.
    QTest::newRow("chinese: Len counts characters, check and para all bytes")
        << QString::fromUtf8("{\"mmcode\":\"用户\"}") << 15 << 17 << "2c2ca"
        << "Mgf2n0f8gU3556I3DlsXmEkaomMOiy6BLo1+I3NoVkc=";
    // A brace, a three-character key, a colon, ten digits and a brace make 16, the block size. The
    // expected values come from the digest and para functions, so the row tells whether the
    // envelope carries their results unchanged.
    QTest::newRow("16 bytes: one block") << "{\"a\":1234567890}" << 16 << 16
                                         << md5HexLower("{\"a\":1234567890}").mid(15, 5)
                                         << encryptPara("{\"a\":1234567890}");
}

void tst_TradeRequests::envelopeOfParameterText()
{
    QFETCH(QString, text);
    QFETCH(int, len);
    QFETCH(int, gbkBytes);
    QFETCH(QString, check);
    QFETCH(QString, para);
    QCOMPARE(GbkCodec::fromUnicode(text).size(), gbkBytes);

    const QString envelope = TextRequest(text).buildRequestEnvelope();
    QVERIFY(envelope.endsWith('\n'));
    const QJsonObject object = objectOf(envelope);
    // keys() lists the members sorted, capitals first, and the whole list is compared, so a sixth
    // member would fail here.
    QCOMPARE(object.keys(), QStringList({"Bc", "Len", "Tag", "check", "para"}));
    // A Len that is missing or not a number reads as -1 and cannot pass for a length.
    QCOMPARE(object.value("Len").toInt(-1), len);
    QCOMPARE(object.value("check").toString(), check);
    QCOMPARE(object.value("para").toString(), para);
}

void tst_TradeRequests::chineseTravelsAsRawGbk()
{
    const QByteArray text = GbkCodec::fromUnicode(delivery().toJson());
    QVERIFY2(text.contains("\"mmcode\":\"\xD3\xC3\xBB\xA7\""), text.toHex().constData());

    // Plain para: the GBK bytes stay raw inside the envelope's string too.
    const QByteArray wire = messageWith(delivery(), {"-noen"});
    QVERIFY2(wire.contains("\\\"mmcode\\\":\\\"\xD3\xC3\xBB\xA7\\\""), wire.constData());
}

void tst_TradeRequests::gbkTextsKeepTheirBytes_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("text");
    // The member's value as its bytes stand in the parameter text, and in
    // the envelope of a plain para, where the text is a JSON string itself.
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QByteArray>("plainMember");
    for (const char* request : {"login", "add_order", "listing"}) {
        const auto row = [request](const char* what) -> QTestData& {
            return QTest::newRow((QByteArray(request) + ": " + what).constData()) << QString::fromLatin1(request);
        };
        const auto same = [](const QByteArray& hex) { return QByteArray::fromHex(hex); };
        row("GB2312 name byte for byte") << QString::fromUtf8("张三") << same("d5c5c8fd") << same("d5c5c8fd");
        // The second GBK byte of 琝 is 0x5C, the same value as an ASCII backslash. Escaping has to
        // work on characters: done on the bytes, it would double this one and ruin the code.
        row("trail byte 0x5C kept single") << QString::fromUtf8("琝玉") << same("ac5cd3f1") << same("ac5cd3f1");
        row("code with trail 0x5C") << QString::fromUtf8("琝1") << same("ac5c31") << same("ac5c31");
        row("four trail bytes 0x5C") << QString::fromUtf8("誠運錦淺") << same("d55cdf5ce55c9c5c")
                                     << same("d55cdf5ce55c9c5c");
        // The typed backslash becomes two bytes 5C in the parameter text and four in the plain
        // envelope, which escapes those two again. With the trail byte in front that is three and
        // five in a row.
        row("a real backslash is escaped")
            << QString::fromUtf8("琝\\玉") << same("ac5c5c5cd3f1") << same("ac5c5c5c5c5cd3f1");
        row("a quote after a trail byte") << QString::fromUtf8("琝\"") << same("ac5c5c22") << same("ac5c5c5c5c22");
    }
}

void tst_TradeRequests::gbkTextsKeepTheirBytes()
{
    QFETCH(QString, request);
    QFETCH(QString, text);
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, plainMember);

    QByteArray key;
    QString parameters;
    QByteArray wire;
    QByteArray plainWire;
    const auto build = [&](const QPeltClient_Request& sent) {
        parameters = sent.toJson();
        wire = messageWith(sent, ArgumentsGuard::none());
        plainWire = messageWith(sent, {"prog", "-noen"});
    };
    if (request == "login") {
        key = "loginname";
        build(login(text, "p1"));
    } else if (request == "add_order") {
        key = "mmcode";
        QPeltClient_AddOrderRequestQ order = addOrder(3, 0);
        order.mmcode = text;
        build(order);
    } else {
        key = "mcode";
        build(listing(text));
    }

    const QByteArray parameterBytes = GbkCodec::fromUnicode(parameters);
    QVERIFY2(parameterBytes.contains('"' + key + "\":\"" + member + '"'), parameterBytes.toHex(' ').constData());
    QVERIFY2(plainWire.contains("\\\"" + key + "\\\":\\\"" + plainMember + "\\\""), plainWire.toHex(' ').constData());

    // The server reads the text back as it was typed, in both modes.
    for (const QByteArray& sent : {wire, plainWire}) {
        const KelvoTest_TradeWire::Request read = KelvoTest_TradeWire::decodeRequest(sent);
        QVERIFY2(read.ok(), qPrintable(read.error));
        QCOMPARE(read.para.value(QString::fromLatin1(key)).toString(), text);
    }
}

void tst_TradeRequests::switches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("plainPara");
    QTest::addColumn<bool>("plainPassword");
    QTest::newRow("no switch") << QStringList{"prog"} << false << false;
    QTest::newRow("-noen") << QStringList{"prog", "-noen"} << true << false;
    QTest::newRow("-noen among others") << QStringList{"prog", "-x", "-noen", "y"} << true << false;
    // A switch has to equal a whole argument, case included: the near misses in these rows switch
    // nothing on.
    QTest::newRow("-NOEN: case differs") << QStringList{"prog", "-NOEN"} << false << false;
    QTest::newRow("-noenx: longer") << QStringList{"prog", "-noenx"} << false << false;
    QTest::newRow("noen: shorter") << QStringList{"prog", "noen"} << false << false;
    QTest::newRow("password as typed") << QStringList{"prog", "-clrtxt{~~##~~}.."} << false << true;
    QTest::newRow("password switch in capitals") << QStringList{"prog", "-CLRTXT{~~##~~}.."} << false << false;
    QTest::newRow("password switch cut short") << QStringList{"prog", "-clrtxt{~~##~~}."} << false << false;
    QTest::newRow("password switch with more") << QStringList{"prog", "-clrtxt{~~##~~}..."} << false << false;
    QTest::newRow("both") << QStringList{"-clrtxt{~~##~~}..", "-noen"} << true << true;
}

void tst_TradeRequests::switches()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, plainPara);
    QFETCH(bool, plainPassword);

    // Len and check are the same in both modes.
    const QString order = envelopeWith(deleteOrder(5, 7), arguments);
    const QJsonObject envelope = objectOf(order);
    QCOMPARE(envelope.value("Len").toInt(), 22);
    QCOMPARE(envelope.value("check").toString(), QStringLiteral("5be0c"));
    const QString text = QStringLiteral("{\"orderid\":5,\"user\":7}");
    QCOMPARE(envelope.value("para").toString(), plainPara ? text : encryptPara(text));
    // Finds the readable parameter text in the envelope only when para is plain; the transformed
    // para is Base64 and has no quotes.
    QCOMPARE(order.contains(QStringLiteral("\"para\":\"{\\\"orderid\\\":5,")), plainPara);

    const QString password = QString::fromUtf8("p1密");
    const KelvoTest_TradeWire::Request sent
        = KelvoTest_TradeWire::decodeRequest(messageWith(login("u1", password), arguments));
    QVERIFY2(sent.ok(), qPrintable(sent.error));
    QCOMPARE(sent.transformed, !plainPara);
    QCOMPARE(sent.para.value("loginpwd").toString(), plainPassword ? password : md5HexDashed(password));
}

void tst_TradeRequests::switchesAreReadAtEveryCall()
{
    const QPeltClient_LoginRequest request = login("u1", "p1");
    QStringList arguments{"prog"};
    TradeArguments::setSource(&arguments);
    const QString digested = request.buildRequestEnvelope();
    arguments << "-noen"
              << "-clrtxt{~~##~~}..";
    const QString plain = request.buildRequestEnvelope();
    QCOMPARE(objectOf(plain).value("para").toString(), QStringLiteral("{\"loginname\":\"u1\",\"loginpwd\":\"p1\"}"));
    // An empty list counts as no switch, and the same request object gives its first envelope
    // again: it has kept nothing from the plain build.
    arguments.clear();
    QCOMPARE(request.buildRequestEnvelope(), digested);
    QCOMPARE(objectOf(digested).value("para").toString(), QString::fromLatin1(kLoginPara));
}

void tst_TradeRequests::switchesComeFromTheProcessArguments()
{
    TradeArguments::setSource(nullptr);
    const QStringList arguments = QCoreApplication::arguments();
    QVERIFY(!arguments.isEmpty());
    QVERIFY(TradeArguments::contains(arguments.first()));
    QVERIFY(!TradeArguments::contains(arguments.first().toUpper() + "x"));
    // Compared with the real list, so the test holds whether or not the test program was started
    // with -noen.
    QCOMPARE(TradeArguments::contains("-noen"), arguments.contains("-noen"));
}

namespace {
// The message handler is a plain function and gets no context of the test's own, so what it
// collects goes into this list.
QStringList sMessages;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    sMessages << message;
}
} // namespace

void tst_TradeRequests::loginSecretsReachNoDebugOutput()
{
    sMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    // Switches on the debug output of the categories under kelvo, which could otherwise be
    // filtered out and let the test pass unseen.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvo.*.debug=true"));
    for (const QStringList& arguments :
         {QStringList{"prog"}, QStringList{"-noen"}, QStringList{"-noen", "-clrtxt{~~##~~}.."}}) {
        ArgumentsGuard guard(arguments);
        login("u1", "secret-p1").buildRequestEnvelope();
    }
    // Rules and handler are put back before the comparison: a failing QCOMPARE returns at once and
    // would leave them in place for later tests.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QCOMPARE(sMessages, QStringList());
}

void tst_TradeRequests::decoderReadsBackEveryRequest_data()
{
    QTest::addColumn<QString>("bc");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");
    init();
    const auto row = [](const char* name, const QPeltClient_Request& request, const QStringList& arguments) {
        // chopped(1) takes off the line feed, which the decoder's text is without. toJson() runs
        // outside the guard, under init()'s list; that fits the wire only because neither list
        // below has the password switch.
        QTest::newRow(name) << request.Bc << request.Tag << request.toJson().chopped(1)
                            << messageWith(request, arguments);
    };
    for (const QStringList& arguments : {QStringList{"prog"}, QStringList{"-noen"}}) {
        const bool plain = arguments.contains("-noen");
        row(plain ? "add_order, plain" : "add_order", addOrder(1234, 3), arguments);
        row(plain ? "del_order, plain" : "del_order", deleteOrder(4000000000u, 7), arguments);
        row(plain ? "update_position, plain" : "update_position", changeLoss(), arguments);
        row(plain ? "delivery, plain" : "delivery", delivery(), arguments);
        row(plain ? "load_userinfo, plain" : "load_userinfo", loadUserInfo(), arguments);
        row(plain ? "listing, plain" : "listing", listing(QString::fromUtf8("白银\"9\\")), arguments);
        row(plain ? "login, plain" : "login", login(QString::fromUtf8("张三"), "p1"), arguments);
    }
    cleanup();
}

void tst_TradeRequests::decoderReadsBackEveryRequest()
{
    QFETCH(QString, bc);
    QFETCH(QString, tag);
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);
    const KelvoTest_TradeWire::Request request = KelvoTest_TradeWire::decodeRequest(wire);
    QVERIFY2(request.ok(), qPrintable(request.error));
    QCOMPARE(request.bc, bc);
    QCOMPARE(request.tag, tag);
    QCOMPARE(request.text, text);
    QCOMPARE(request.para, objectOf(text));
    // objectOf() gives an empty object for bad text, so two empty ones would compare equal above.
    QVERIFY(!request.para.isEmpty());
}

void tst_TradeRequests::decoderReadsBackRandomTexts()
{
    // Mixes JSON's own marks with characters such as 琝 and 誠, whose second GBK byte has a
    // backslash's value, so chance can put them next to each other.
    const QString alphabet = QString::fromUtf8("abcXYZ019 -_.,:\"\\/{}[]白银用户张三黄金琝誠運");
    QRandomGenerator random(2026);
    for (int round = 0; round < 500; ++round) {
        QString code;
        const int length = int(random.bounded(40));
        for (int k = 0; k < length; ++k)
            code += alphabet.at(int(random.bounded(alphabet.size())));
        const QPeltClient_OrderSelect request = listing(code);
        for (const QStringList& arguments : {QStringList{"prog"}, QStringList{"-noen"}}) {
            const KelvoTest_TradeWire::Request sent
                = KelvoTest_TradeWire::decodeRequest(messageWith(request, arguments));
            QVERIFY2(sent.ok(), qPrintable(sent.error + " for " + code));
            QCOMPARE(sent.para.value("mcode").toString(), code);
            QCOMPARE(sent.text, request.toJson().chopped(1));
        }
    }
}

void tst_TradeRequests::decoderRefusesDamagedRequests_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QString>("reason");
    const QByteArray good = messageWith(deleteOrder(5, 7), ArgumentsGuard::none());
    // The undamaged message has to decode; otherwise the rows below could be refused for a reason
    // other than their damage.
    QVERIFY(KelvoTest_TradeWire::decodeRequest(good).ok());
    // Works on a copy of good. If from is not found, the copy stays whole and the decoder accepts
    // it, so a stale pattern shows as a failed row.
    const auto damaged = [&good](const QByteArray& from, const QByteArray& to) {
        QByteArray wire = good;
        return wire.replace(from, to);
    };
    QTest::newRow("check altered") << damaged("5be0c", "5be0d") << "check 5be0d";
    QTest::newRow("Len altered") << damaged("\"Len\":22", "\"Len\":21") << "Len 21";
    QTest::newRow("para altered in its first block") << damaged("uBM9", "uBM8") << "";
    const QByteArray para("uBM99eZDLmK2olSzuHnH8EGBROfz6LHdmohlyOQAR+k=");
    // Cuts the 32 bytes behind the Base64 to 16. That is still a whole block, so it is the check
    // that has to notice.
    QTest::newRow("para cut to its first block")
        << damaged(para, QByteArray::fromBase64(para).left(16).toBase64()) << "check";
    // 24 Base64 characters are 18 bytes, two more than a block, which cannot be a whole number of
    // blocks.
    QTest::newRow("para cut inside its second block") << damaged(para, para.left(24)) << "para is no transformed text";
    QTest::newRow("para not Base64") << damaged("R+k=", "R*k=") << "para is no transformed text";
    QTest::newRow("line feed missing") << damaged("}\n", "}") << "no line feed";
    QTest::newRow("a further member") << damaged("{\"Bc\"", "{\"x\":1,\"Bc\"") << "envelope members";
    QTest::newRow("Len a text") << damaged("\"Len\":22", "\"Len\":\"22\"") << "Len is no integer";
    QTest::newRow("not JSON") << QByteArray("{\"Bc\":\n\r\n\r\n") << "no JSON object";
    // The envelope around it is well formed and built from this same text, so only the para's own
    // content gives cause to refuse it.
    QTest::newRow("plain para that is no object")
        << messageWith(TextRequest("{\"a\":"), {"-noen"}) << "P is no JSON object";
}

void tst_TradeRequests::decoderRefusesDamagedRequests()
{
    QFETCH(QByteArray, wire);
    QFETCH(QString, reason);
    const KelvoTest_TradeWire::Request request = KelvoTest_TradeWire::decodeRequest(wire);
    QVERIFY(!request.ok());
    QVERIFY2(request.error.contains(reason), qPrintable(request.error));
}

// The application object made here is what QCoreApplication::arguments() reads from in
// switchesComeFromTheProcessArguments().
QTEST_MAIN(tst_TradeRequests)
#include "tst_TradeRequests.moc"
