/*
 * Feeds parseLoginReply with Para texts and checks what it puts into a tTradeLoginReply. A "rst"
 * of exactly "T" decides the path: then the reason is split at its commas and the uid and both
 * lists are read, otherwise the reason stays whole and the rest keeps its defaults. Merchandise is
 * looked up by its code and markets by their id, so a repeated key leaves one entry. Malformed
 * lists or elements yield nothing but do not spoil the rest of the reply.
 */
#include "TradeLoginReader.h"

#include "KelvoTest_TradeWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Points to a static member function to keep the rows short; a call through the pointer cannot
// rely on default arguments.
constexpr auto paraText = &KelvoTest_TradeWire::paraText;

// A merchandise element whose every member has a value of its own, so a
// member read into the wrong field shows.
QJsonObject merpItem(const QString& code, int id)
{
    // Fractions are halves, which binary floating point holds exactly, so the comparisons need no
    // tolerance. A fractional member read as an integer would lose its half and show.
    return QJsonObject{{"mpid", id},
                       {"mpcode", code},
                       {"mpname", "白银" + code},
                       {"mpamount", 2},
                       {"mpstrp", 3.5},
                       {"mpycp", 4.5},
                       {"mpmart", 5},
                       {"mpstopcount", 6},
                       {"mpprecision", 7},
                       {"mpulcale", 8},
                       {"mpupdecLine", 9.5},
                       {"mppicstep", 10.5},
                       {"ucglmcale", 11},
                       {"ucglmargin", 12.5},
                       {"ucgldccalebuy", 13},
                       {"ucgldealcostbuy", 14.5},
                       {"ucgldccalesell", 15},
                       {"ucgldealcostsell", 16.5},
                       {"mpdiff", 17.5},
                       {"mpxchange", 18.5},
                       {"span", 19.5},
                       {"mpmaxpos", 20},
                       {"mpmaxorder", 21}};
}

} // namespace

// Each test makes its own reply, so the slots share no state and may run in any order.
class tst_TradeLoginReader : public QObject
{
    Q_OBJECT

private slots:
    void splitsAnAcceptedReason_data();
    void splitsAnAcceptedReason();
    void refusalsKeepTheWholeReason_data();
    void refusalsKeepTheWholeReason();
    void readsMerchandiseAndMarkets();
    void listsThatAreNoArraysGiveNothing();
    void uidIsReadAsUnsigned32Bits_data();
    void uidIsReadAsUnsigned32Bits();
    void parsingAgainStartsAfresh();
};

void tst_TradeLoginReader::splitsAnAcceptedReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<int>("tradeState");
    QTest::addColumn<int>("orderDelay");
    // What remains in reason once the parts before the commas are cut off.
    QTest::addColumn<QString>("left");

    // Three commas cut off "A", "B" and 3; the remaining "5" is read as the delay and also stays
    // in reason.
    QTest::newRow("two texts and two numbers") << "A,B,3,5"
                                               << "A"
                                               << "B" << 3 << 5 << "5";
    // A part counts as cut off when a comma ends it, so "B" stays in reason and text2 remains
    // empty.
    QTest::newRow("one comma") << "A,B"
                               << "A" << QString() << 0 << 0 << "B";
    QTest::newRow("no comma") << "A" << QString() << QString() << 0 << 0 << "A";
    // Without a third comma the "3" is neither state nor delay, but just what is left.
    QTest::newRow("two commas") << "A,B,3"
                                << "A"
                                << "B" << 0 << 0 << "3";
    // An unreadable state becomes 0 and does not keep the delay from being read.
    QTest::newRow("a state that is no number") << "A,B,x,5"
                                               << "A"
                                               << "B" << 0 << 5 << "5";
    // Everything after the third comma is taken as one number; "5,6" is none, so the delay is 0.
    QTest::newRow("a fourth comma spoils the delay") << "A,B,3,5,6"
                                                     << "A"
                                                     << "B" << 3 << 0 << "5,6";
    QTest::newRow("chinese holder") << "张三,6222021234,2,10"
                                    << "张三"
                                    << "6222021234" << 2 << 10 << "10";
    // Empty parts are accepted: the texts stay empty and both numbers become 0.
    QTest::newRow("empty parts") << ",,," << QString() << QString() << 0 << 0 << QString();
}

void tst_TradeLoginReader::splitsAnAcceptedReason()
{
    QFETCH(QString, reason);
    QFETCH(QString, text1);
    QFETCH(QString, text2);
    QFETCH(int, tradeState);
    QFETCH(int, orderDelay);
    QFETCH(QString, left);

    tTradeLoginReply reply;
    parseLoginReply(reply, paraText({{"rst", "T"}, {"reason", reason}, {"uid", 88}, {"time", "2026-12-12 10:00:00"}}));
    QVERIFY(isLoginAccepted(reply));
    QCOMPARE(reply.reasonText1, text1);
    QCOMPARE(reply.reasonText2, text2);
    QCOMPARE(reply.tradeState, tradeState);
    QCOMPARE(reply.orderDelay, orderDelay);
    QCOMPARE(reply.reason, left);
    QCOMPARE(reply.uid, 88);
    // One uid member fills both fields.
    QCOMPARE(reply.userId, 88);
    QCOMPARE(reply.accountKind, 0);
    QCOMPARE(reply.time, QString("2026-12-12 10:00:00"));
}

void tst_TradeLoginReader::refusalsKeepTheWholeReason_data()
{
    QTest::addColumn<QString>("para");

    // Every row also brings a uid and a merchandise list, so their absence from the reply is due
    // to the refusal and not to missing input.
    const QJsonArray merps{merpItem("AG01", 1)};
    // The comparison is case-sensitive.
    QTest::newRow("rst t") << paraText({{"rst", "t"}, {"reason", "A,B,3,5"}, {"uid", 9}, {"merlist", merps}});
    // The whole text has to match, not just its first letter.
    QTest::newRow("rst Tx") << paraText({{"rst", "Tx"}, {"reason", "A,B,3,5"}, {"uid", 9}, {"merlist", merps}});
    QTest::newRow("rst F") << paraText({{"rst", "F"}, {"reason", "A,B,3,5"}, {"uid", 9}, {"merlist", merps}});
    QTest::newRow("no rst") << paraText({{"reason", "A,B,3,5"}, {"uid", 9}, {"merlist", merps}});
    // A JSON true is not the text "T" and does not count as acceptance.
    QTest::newRow("rst true") << paraText({{"rst", true}, {"reason", "A,B,3,5"}, {"uid", 9}, {"merlist", merps}});
}

void tst_TradeLoginReader::refusalsKeepTheWholeReason()
{
    QFETCH(QString, para);

    tTradeLoginReply reply;
    parseLoginReply(reply, para);
    QVERIFY(!isLoginAccepted(reply));
    // Commas included: a refusal's reason is a message to keep, not a list to split.
    QCOMPARE(reply.reason, QString("A,B,3,5"));
    QCOMPARE(reply.reasonText1, QString());
    QCOMPARE(reply.tradeState, 0);
    QCOMPARE(reply.uid, 0);
    QVERIFY(reply.merps.isEmpty());
}

void tst_TradeLoginReader::readsMerchandiseAndMarkets()
{
    // Shares its code with the first element but has another id and name, to show which of the two
    // survives.
    QJsonObject later = merpItem("AG01", 2);
    later["mpname"] = "后来的";
    const QJsonObject para{{"rst", "T"},
                           {"reason", "A,B,0,0"},
                           {"merlist", QJsonArray{merpItem("AG01", 1), "no object", 5, merpItem("CU02", 3), later}},
                           {"martlist",
                            QJsonArray{QJsonObject{{"mtid", 4}, {"mtname", "现货"}, {"mttype", 1}}, QJsonArray{1},
                                       QJsonObject{{"mtid", "7"}, {"mtname", "挂牌"}}}}};
    tTradeLoginReply reply;
    parseLoginReply(reply, paraText(para));

    QCOMPARE(reply.merps.keys(), (QStringList{"AG01", "CU02"}));
    const CMerpDTO ag = reply.merps.value("AG01");
    // Id 2 comes from the later element, which replaced the one with id 1.
    QCOMPARE(ag.mpid, 2);
    QCOMPARE(ag.mpname, QString("后来的"));
    // Checked member by member because its code occurs once, so no replacement can blur the
    // result.
    const CMerpDTO cu = reply.merps.value("CU02");
    QCOMPARE(cu.mpid, 3);
    QCOMPARE(cu.mpcode, QString("CU02"));
    QCOMPARE(cu.mpname, QString("白银CU02"));
    QCOMPARE(cu.mpamount, 2);
    QCOMPARE(cu.mpstrp, 3.5);
    QCOMPARE(cu.mpycp, 4.5);
    QCOMPARE(cu.mpmart, 5);
    QCOMPARE(cu.mpstopcount, 6);
    QCOMPARE(cu.mpprecision, 7);
    QCOMPARE(cu.mpulcale, 8);
    QCOMPARE(cu.mpupdecLine, 9.5);
    QCOMPARE(cu.mppicstep, 10.5);
    QCOMPARE(cu.ucglmcale, 11);
    QCOMPARE(cu.ucglmargin, 12.5);
    QCOMPARE(cu.ucgldccalebuy, 13);
    QCOMPARE(cu.ucgldealcostbuy, 14.5);
    QCOMPARE(cu.ucgldccalesell, 15);
    QCOMPARE(cu.ucgldealcostsell, 16.5);
    QCOMPARE(cu.mpdiff, 17.5);
    QCOMPARE(cu.mpxchange, 18.5);
    QCOMPARE(cu.span, 19.5);
    QCOMPARE(cu.mpmaxpos, 20);
    QCOMPARE(cu.mpmaxorder, 21);

    // The second market's id is the text "7" and is still read as a number; the nested array
    // between the two gives no entry.
    QCOMPARE(reply.marts.keys(), (QList<qint32>{4, 7}));
    QCOMPARE(reply.marts.value(4).mtname, QString("现货"));
    QCOMPARE(reply.marts.value(4).mttype, 1);
    QCOMPARE(reply.marts.value(7).mtname, QString("挂牌"));
    // That market has no mttype, which leaves 0.
    QCOMPARE(reply.marts.value(7).mttype, 0);
}

void tst_TradeLoginReader::listsThatAreNoArraysGiveNothing()
{
    // The object wraps an item that would be valid in an array, so an empty result shows that the
    // container's type decides. The missing reason does not prevent acceptance either.
    const QJsonObject para{{"rst", "T"}, {"merlist", QJsonObject{{"0", merpItem("AG01", 1)}}}, {"martlist", "4"}};
    tTradeLoginReply reply;
    parseLoginReply(reply, paraText(para));
    QVERIFY(isLoginAccepted(reply));
    QVERIFY(reply.merps.isEmpty());
    QVERIFY(reply.marts.isEmpty());
}

void tst_TradeLoginReader::uidIsReadAsUnsigned32Bits_data()
{
    QTest::addColumn<QJsonValue>("uid");
    QTest::addColumn<int>("expected");

    QTest::newRow("small") << QJsonValue(4711) << 4711;
    // 3000000000 does not fit a signed 32-bit int. Its bits are kept, which as an int reads
    // 3000000000 - 4294967296 = -1294967296.
    QTest::newRow("above 2^31 keeps its 32 bits") << QJsonValue(3000000000.0) << int(quint32(3000000000u));
    QTest::newRow("text of digits") << QJsonValue("12") << 12;
    // Cut towards zero, not rounded to 8.
    QTest::newRow("fraction cut") << QJsonValue(7.9) << 7;
    // Undefined marks the row whose Para gets no uid member at all.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
}

void tst_TradeLoginReader::uidIsReadAsUnsigned32Bits()
{
    QFETCH(QJsonValue, uid);
    QFETCH(int, expected);

    QJsonObject para{{"rst", "T"}};
    if (!uid.isUndefined())
        para["uid"] = uid;
    tTradeLoginReply reply;
    parseLoginReply(reply, paraText(para));
    QCOMPARE(reply.uid, expected);
    QCOMPARE(reply.userId, expected);
}

void tst_TradeLoginReader::parsingAgainStartsAfresh()
{
    tTradeLoginReply reply;
    parseLoginReply(reply,
                    paraText({{"rst", "T"}, {"reason", "A,B,2,5"}, {"merlist", QJsonArray{merpItem("AG01", 1)}}}));
    // Makes sure the reply holds values first, so that the zeros below prove they were cleared.
    QCOMPARE(reply.tradeState, 2);
    // In turn: no JSON, JSON that is not an object, a null text, and an object without its closing
    // brace. The last one does contain "rst":"T", but a text that does not parse as a whole must
    // not be accepted.
    for (const QString& bad : {QString("not json"), QString("[1,2]"), QString(), QString("{\"rst\":\"T\"")}) {
        parseLoginReply(reply, bad);
        QVERIFY(!isLoginAccepted(reply));
        QCOMPARE(reply.tradeState, 0);
        QCOMPARE(reply.reasonText1, QString());
        QVERIFY(reply.merps.isEmpty());
    }
}

// The parser needs no windows, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_TradeLoginReader)
#include "tst_TradeLoginReader.moc"
