/*
 * Feeds the readers of the server's Para text with whole, cut, random and slightly changed input.
 * readAll() runs one text through seven readers into fresh variables and gathers what they found
 * in an Outcome, which the tests compare. A text that is no JSON object has to come out as nothing
 * read, which verifyNothingRead() checks. The random tests use fixed seeds, so a failing text
 * comes back on the next run.
 */
#include "TradeAccountReaders.h"
#include "TradeListingReader.h"
#include "TradeLoginReader.h"

#include "KelvoTest_TradeWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// A Para that fills every reader.
QString fullPara()
{
    const QJsonObject order{{"id", 1}, {"oddnumber", 2}, {"number", 3}};
    const QJsonObject position{{"id", 4}, {"number", 5}, {"mmcode", "白银"}};
    const QJsonObject listing{{"id", 6}, {"ip", "SystemAuto"}, {"mmcode", "AG01"}};
    const QJsonObject merp{{"mpcode", "AG01"}, {"mpid", 7}};
    const QJsonObject para{{"rst", "T"},
                           {"reason", "张三,6222,1,2"},
                           {"uid", 8},
                           {"result", 9},
                           {"user", 10},
                           {"price", 11.5},
                           {"orderlist", QJsonArray{order, listing}},
                           {"positionlist", QJsonArray{position}},
                           {"merlist", QJsonArray{merp}},
                           {"martlist", QJsonArray{QJsonObject{{"mtid", 1}}}}};
    return KelvoTest_TradeWire::paraText(para);
}

// What the readers made of one text. The fields stand in the order in which readAll() fills them
// by position, so a new field needs its value at the same place there.
struct Outcome
{
    bool accepted;
    int orders;
    int positions;
    double price;
    int orderResult;
    // Unlike orderResult, this one is -1 when nothing was read, so a result of 0 stays distinct.
    int positionResult;
    bool listing;
};

Outcome readAll(const QString& para)
{
    tTradeLoginReply login;
    parseLoginReply(login, para);
    QList<COrderDTO> orders;
    readOrderList(para, orders, OrderListReply::LoadUserInfo);
    QList<CPositionsDTO> positions;
    readPositionList(para, positions);
    BankRoll bankRoll;
    readBankRoll(para, bankRoll);
    tOrderAnswer orderAnswer;
    readDeleteOrderAnswer(orderAnswer, para);
    tPositionAnswer positionAnswer;
    readUpdatePositionAnswer(positionAnswer, para);
    return {isLoginAccepted(login),
            int(orders.size()),
            int(positions.size()),
            bankRoll.price,
            orderAnswer.result,
            positionAnswer.result,
            !readOrderSelectReply(para).isNull()};
}

// What a Para that is no JSON object gives every reader.
void verifyNothingRead(const Outcome& outcome, const QString& what)
{
    // QVERIFY2 returns from this helper only: the test is marked failed, but the caller's loop
    // goes on.
    QVERIFY2(!outcome.accepted, qPrintable(what));
    QVERIFY2(outcome.orders == 0 && outcome.positions == 0, qPrintable(what));
    QVERIFY2(outcome.price == 0 && outcome.orderResult == 0, qPrintable(what));
    QVERIFY2(outcome.positionResult == -1, qPrintable(what));
    QVERIFY2(!outcome.listing, qPrintable(what));
}

} // namespace

class tst_TradeReadersBadInput : public QObject
{
    Q_OBJECT

private slots:
    void aWholeParaFillsEveryReader();
    void aParaCutShortReadsAsNothing();
    void randomTextsReadAsNothing();
    void randomBytesChangedStillRead();
};

void tst_TradeReadersBadInput::aWholeParaFillsEveryReader()
{
    const Outcome outcome = readAll(fullPara());
    QVERIFY(outcome.accepted);
    // Both entries of orderlist are counted, the listing too.
    QCOMPARE(outcome.orders, 2);
    QCOMPARE(outcome.positions, 1);
    QCOMPARE(outcome.price, 11.5);
    QCOMPARE(outcome.orderResult, 9);
    QCOMPARE(outcome.positionResult, 9);
    QVERIFY(outcome.listing);
}

void tst_TradeReadersBadInput::aParaCutShortReadsAsNothing()
{
    const QString para = fullPara();
    // Runs from the empty text to one character short of the whole text, which the test above
    // reads in full.
    for (int length = 0; length < para.size(); ++length)
        verifyNothingRead(readAll(para.left(length)), QStringLiteral("cut at %1").arg(length));
}

void tst_TradeReadersBadInput::randomTextsReadAsNothing()
{
    QRandomGenerator random(20261212);
    const QString alphabet = QStringLiteral("{}[]\":,0123456789.-eE truefalsnul\\白银\x01");
    for (int i = 0; i < 3000; ++i) {
        QString text;
        // Lengths run from 0 to 59, so an empty text is possible.
        const int length = random.bounded(60);
        for (int j = 0; j < length; ++j)
            text += alphabet.at(random.bounded(alphabet.size()));
        const QString what = QStringLiteral("text %1").arg(text);
        const Outcome outcome = readAll(text);
        // Mostly no object at all; an object parsed by chance has no lists.
        if (!text.trimmed().startsWith(QLatin1Char('{')))
            verifyNothingRead(outcome, what);
        QVERIFY2(outcome.orders == 0 && outcome.positions == 0, qPrintable(what));
    }
}

void tst_TradeReadersBadInput::randomBytesChangedStillRead()
{
    // One character changed anywhere: every reader either reads the object
    // or reads nothing, and the lists never grow.
    QRandomGenerator random(4711);
    const QString para = fullPara();
    for (int i = 0; i < 3000; ++i) {
        QString text = para;
        // The new character is 1 to 127, as the upper bound is excluded: ASCII without NUL. It can
        // equal the old one, which leaves the text whole.
        text[random.bounded(text.size())] = QChar(ushort(random.bounded(1, 0x80)));
        const Outcome outcome = readAll(text);
        // The whole text gives 2 orders and 1 position; a change may lose entries but must not add
        // one.
        QVERIFY2(outcome.orders <= 2 && outcome.positions <= 1, qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(tst_TradeReadersBadInput)
#include "tst_TradeReadersBadInput.moc"
