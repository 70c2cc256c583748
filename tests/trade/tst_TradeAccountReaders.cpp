/*
 * Feeds hand-built reply texts to the account readers and checks the records that come out.
 * paraText turns a set of keys into the text a reader takes. order() and position() build list
 * entries for it, and orderIds() and positionIds() reduce the resulting lists to ids for
 * comparison. Table-driven cases get their rows from the slot of the same name ending in _data,
 * which QtTest runs first. The readers also depend on the global CompanyName, which one case sets
 * and cleanup() empties after every run.
 */
#include "TradeAccountReaders.h"
#include "TradeSettings.h"

#include "KelvoTest_TradeWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// A plain function pointer lets the cases call paraText unqualified. This works only while it is a
// static member, and a call through the pointer gets no default arguments.
constexpr auto paraText = &KelvoTest_TradeWire::paraText;

// An undefined oddnumber leaves the key out altogether, so a row can tell a missing key from a 0.
// number stays 3 throughout, so only oddnumber can decide whether update_user keeps the entry.
QJsonObject order(int id, const QJsonValue& oddnumber)
{
    QJsonObject item{{"id", id}, {"price", 10.5}, {"mmcode", "AG01"}, {"isbuy", 1}, {"number", 3}};
    if (!oddnumber.isUndefined())
        item["oddnumber"] = oddnumber;
    return item;
}

QJsonObject position(int id, const QJsonValue& number, const QJsonValue& bjnumber)
{
    // The direction key is "Isbuy" here but "isbuy" in an order. JSON keys are case-sensitive, so
    // the two spellings must not be unified.
    QJsonObject item{{"id", id}, {"price", 20.0}, {"mmcode", "CU02"}, {"Isbuy", true}};
    if (!number.isUndefined())
        item["number"] = number;
    if (!bjnumber.isUndefined())
        item["bjnumber"] = bjnumber;
    return item;
}

QList<int> orderIds(const QList<COrderDTO>& orders)
{
    // Comparing ids checks both which entries survived and their order, without needing a
    // comparison operator for the whole record.
    QList<int> ids;
    for (const COrderDTO& o : orders)
        ids << o.id;
    return ids;
}

QList<int> positionIds(const QList<CPositionsDTO>& positions)
{
    QList<int> ids;
    for (const CPositionsDTO& p : positions)
        ids << p.id;
    return ids;
}

// Undefined stands for a key that is not there. JSON null would be a key that is present, and the
// answer readers treat that differently: a null info reads "null", a missing one reads empty.
const QJsonValue kMissing(QJsonValue::Undefined);

} // namespace

// addColumn and QFETCH carry the value in a QVariant, which needs the type declared. The macro
// specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(OrderListReply)

class tst_TradeAccountReaders : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void readsTheFunds();
    void keepsOrdersByReply_data();
    void keepsOrdersByReply();
    void readsEveryOrderField();
    void listsThatAreNoArraysKeepTheirContent_data();
    void listsThatAreNoArraysKeepTheirContent();
    void keepsPositionsWithAQuantity_data();
    void keepsPositionsWithAQuantity();
    void firstPriceByCompany_data();
    void firstPriceByCompany();
    void readsEveryPositionField();
    void readsTheOrderAnswer_data();
    void readsTheOrderAnswer();
    void positionAnswerWithoutAResultIsNoSuccess_data();
    void positionAnswerWithoutAResultIsNoSuccess();
    void readsThePositionAnswer();
};

void tst_TradeAccountReaders::cleanup()
{
    // QtTest calls this after each data row as well as after each plain case. A leftover "wd"
    // would make readsEveryPositionField get its price, 20.25, as firstprice where it expects 0.
    CompanyName.clear();
}

void tst_TradeAccountReaders::readsTheFunds()
{
    BankRoll bankRoll;
    // The reply below has no status key, so the 0 expected later shows that the reader overwrites
    // this 9 instead of leaving old values in place.
    bankRoll.status = 9;
    readBankRoll(paraText({{"user", 7},
                           {"price", "1234.5"},
                           {"outfreezing", 1.25},
                           {"orderfreezing", 2},
                           {"positionsfreezing", 3.5}}),
                 bankRoll);
    QCOMPARE(bankRoll.user, 7);
    QCOMPARE(bankRoll.price, 1234.5);
    QCOMPARE(bankRoll.status, 0);
    QCOMPARE(bankRoll.outfreezing, 1.25);
    QCOMPARE(bankRoll.orderfreezing, 2.0);
    QCOMPARE(bankRoll.positionsfreezing, 3.5);

    // The same record is read into again: text that is no JSON resets user from 7 to 0. The list
    // readers do the opposite and keep what they held.
    readBankRoll(QStringLiteral("no json"), bankRoll);
    QCOMPARE(bankRoll.user, 0);
    QCOMPARE(bankRoll.price, 0.0);
}

void tst_TradeAccountReaders::keepsOrdersByReply_data()
{
    QTest::addColumn<OrderListReply>("reply");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("update_user keeps open quantities") << OrderListReply::UpdateUser << QList<int>{2, 4};
    QTest::newRow("load_userinfo keeps every order") << OrderListReply::LoadUserInfo << QList<int>{1, 2, 3, 4};
}

void tst_TradeAccountReaders::keepsOrdersByReply()
{
    QFETCH(OrderListReply, reply);
    QFETCH(QList<int>, ids);

    // Entry 1 has nothing open and entry 3 lacks oddnumber, so update_user drops both; entry 4
    // stays because the text "5" counts as a number. The bare string is no object and is skipped
    // for either reply.
    const QJsonArray orders{order(1, 0), order(2, 2), "no object", order(3, kMissing), order(4, "5")};
    // The list starts with one default record, whose survival would show up as an extra id: a
    // reply with an array replaces the content.
    QList<COrderDTO> list{COrderDTO()};
    readOrderList(paraText({{"orderlist", orders}}), list, reply);
    QCOMPARE(orderIds(list), ids);
}

void tst_TradeAccountReaders::readsEveryOrderField()
{
    const QJsonObject item{{"id", 11},         {"price", 3.25},      {"ip", "10.1.2.3"}, {"user", 12},
                           {"mmcode", "白银"}, {"time", "10:00:01"}, {"isbuy", 1},       {"number", 13},
                           {"commodity", 14},  {"oddnumber", 15},    {"adverse", 1},     {"matchid", 16},
                           {"modetype", 17},   {"udtype", 18}};
    QList<COrderDTO> list;
    readOrderList(paraText({{"orderlist", QJsonArray{item, QJsonObject{{"id", 2}}}}}), list,
                  OrderListReply::LoadUserInfo);
    QCOMPARE(list.size(), 2);
    const COrderDTO& o = list.at(0);
    QCOMPARE(o.id, 11);
    QCOMPARE(o.price, 3.25);
    QCOMPARE(o.ip, QString("10.1.2.3"));
    QCOMPARE(o.user, 12);
    QCOMPARE(o.mmcode, QString("白银"));
    QCOMPARE(o.time, QString("10:00:01"));
    QCOMPARE(o.isbuy, 1);
    QCOMPARE(o.number, 13);
    QCOMPARE(o.commodity, 14);
    QCOMPARE(o.oddnumber, 15);
    QCOMPARE(o.adverse, 1);
    QCOMPARE(o.matchid, 16);
    QCOMPARE(o.modetype, 17);
    QCOMPARE(o.udtype, 18);

    // Missing keys read 0, not the record's -1.
    const COrderDTO& bare = list.at(1);
    QCOMPARE(bare.isbuy, 0);
    QCOMPARE(bare.adverse, 0);
    QCOMPARE(bare.matchid, 0);
    QCOMPARE(bare.commodity, 0);
    // QString compares a null string equal to an empty one, so this accepts either.
    QCOMPARE(bare.mmcode, QString(""));
}

void tst_TradeAccountReaders::listsThatAreNoArraysKeepTheirContent_data()
{
    QTest::addColumn<QString>("para");

    QTest::newRow("no lists") << paraText({{"user", 1}});
    // Both entries inside have a quantity and would pass the filters, so an unchanged list shows
    // that the reader did not walk into the object.
    QTest::newRow("lists as objects") << paraText(
        {{"orderlist", QJsonObject{{"0", order(9, 1)}}}, {"positionlist", QJsonObject{{"0", position(9, 1, 0)}}}});
    // The text "[]" is not parsed a second time. If it were, it would count as an empty array and
    // clear the lists.
    QTest::newRow("lists as texts") << paraText({{"orderlist", "[]"}, {"positionlist", "[]"}});
    QTest::newRow("no json") << QString("{\"orderlist\":[");
    QTest::newRow("empty") << QString();
}

void tst_TradeAccountReaders::listsThatAreNoArraysKeepTheirContent()
{
    QFETCH(QString, para);

    COrderDTO kept;
    kept.id = 42;
    QList<COrderDTO> orders{kept};
    readOrderList(para, orders, OrderListReply::UpdateUser);
    QCOMPARE(orderIds(orders), QList<int>{42});

    CPositionsDTO held;
    held.id = 43;
    QList<CPositionsDTO> positions{held};
    readPositionList(para, positions);
    QCOMPARE(positionIds(positions), QList<int>{43});
}

void tst_TradeAccountReaders::keepsPositionsWithAQuantity_data()
{
    QTest::addColumn<QJsonValue>("number");
    QTest::addColumn<QJsonValue>("bjnumber");
    QTest::addColumn<bool>("kept");

    QTest::newRow("(0, 0) dropped") << QJsonValue(0) << QJsonValue(0) << false;
    QTest::newRow("(0, 2.5) kept") << QJsonValue(0) << QJsonValue(2.5) << true;
    QTest::newRow("(3, 0) kept") << QJsonValue(3) << QJsonValue(0) << true;
    QTest::newRow("(-1, 0) dropped") << QJsonValue(-1) << QJsonValue(0) << false;
    // number is cut to an integer before the check, so 0.5 counts as 0. bjnumber keeps its
    // fraction, which is why 2.5 alone is enough in the row above.
    QTest::newRow("(0.5, 0): the quantity is cut to 0") << QJsonValue(0.5) << QJsonValue(0) << false;
    QTest::newRow("missing both dropped") << kMissing << kMissing << false;
    QTest::newRow("texts of numbers") << QJsonValue("2") << QJsonValue("0") << true;
}

void tst_TradeAccountReaders::keepsPositionsWithAQuantity()
{
    QFETCH(QJsonValue, number);
    QFETCH(QJsonValue, bjnumber);
    QFETCH(bool, kept);

    // In the dropped rows the default record must go too: an array with no entry worth keeping
    // empties the list.
    QList<CPositionsDTO> positions{CPositionsDTO()};
    readPositionList(paraText({{"positionlist", QJsonArray{position(5, number, bjnumber)}}}), positions);
    QCOMPARE(positionIds(positions), kept ? QList<int>{5} : QList<int>());
}

void tst_TradeAccountReaders::firstPriceByCompany_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QJsonValue>("firstprice");
    QTest::addColumn<double>("expected");

    // With "wd", a firstprice that is missing, 0 or negative falls back to the 20.0 that
    // position() sets as price. 18.5 differs from it, so the rows can tell a value read from the
    // fallback.
    QTest::newRow("wd: 0 becomes the price") << "wd" << QJsonValue(0) << 20.0;
    QTest::newRow("wd: negative becomes the price") << "wd" << QJsonValue(-3) << 20.0;
    QTest::newRow("wd: missing becomes the price") << "wd" << kMissing << 20.0;
    QTest::newRow("wd: a price stays") << "wd" << QJsonValue(18.5) << 18.5;
    QTest::newRow("jx keeps 0") << "jx" << QJsonValue(0) << 0.0;
    // With "jx" even a valid 18.5 is ignored and the field stays 0.
    QTest::newRow("jx does not read it") << "jx" << QJsonValue(18.5) << 0.0;
}

void tst_TradeAccountReaders::firstPriceByCompany()
{
    QFETCH(QString, company);
    QFETCH(QJsonValue, firstprice);
    QFETCH(double, expected);

    CompanyName = company;
    // The quantity of 2 gets the entry past the quantity filter; otherwise the list would be empty
    // and no firstprice could be checked.
    QJsonObject item = position(1, 2, 0);
    if (!firstprice.isUndefined())
        item["firstprice"] = firstprice;
    QList<CPositionsDTO> positions;
    readPositionList(paraText({{"positionlist", QJsonArray{item}}}), positions);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions.at(0).firstprice, expected);
}

void tst_TradeAccountReaders::readsEveryPositionField()
{
    const QJsonObject item{
        {"id", 21},     {"Isbuy", "0"},    {"mmcode", "CU02"},     {"price", 20.25},      {"number", 22},
        {"loss", 19.5}, {"commodity", 23}, {"time", "2026-12-01"}, {"musername", "李四"}, {"bjnumber", 1.5}};
    QList<CPositionsDTO> positions;
    // The second entry has a number of 1 and no bjnumber, so one positive quantity suffices when
    // the other key is absent.
    readPositionList(paraText({{"positionlist", QJsonArray{item, position(2, 1, kMissing)}}}), positions);
    QCOMPARE(positions.size(), 2);
    const CPositionsDTO& p = positions.at(0);
    QCOMPARE(p.id, 21);
    // A script's truth: the text "0" is true.
    QCOMPARE(p.Isbuy, true);
    QCOMPARE(p.mmcode, QString("CU02"));
    QCOMPARE(p.price, 20.25);
    QCOMPARE(p.number, 22);
    QCOMPARE(p.loss, 19.5);
    QCOMPARE(p.commodity, 23);
    QCOMPARE(p.time, QString("2026-12-01"));
    QCOMPARE(p.musername, QString("李四"));
    QCOMPARE(p.bjnumber, 1.5);
    QCOMPARE(p.firstprice, 0.0);

    QJsonObject noDirection = position(3, 1, 0);
    noDirection.remove("Isbuy");
    // positions still holds two records from the first read. A size of 1 afterwards shows that the
    // reader replaces and does not append.
    readPositionList(paraText({{"positionlist", QJsonArray{noDirection}}}), positions);
    QCOMPARE(positions.size(), 1);
    QCOMPARE(positions.at(0).Isbuy, false);
}

void tst_TradeAccountReaders::readsTheOrderAnswer_data()
{
    QTest::addColumn<QString>("para");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("orderid");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("clidoid");

    QTest::newRow("numbers") << paraText(
        {{"user", 7}, {"result", 1}, {"orderid", 55}, {"info", "ok"}, {"clidoid", "0"}})
                             << 1 << 55 << "ok"
                             << "0";
    QTest::newRow("result \"12\" is 12") << paraText({{"result", "12"}}) << 12 << 0 << QString() << QString();
    QTest::newRow("clidoid 1234 reads \"1234\", info null \"null\"")
        << paraText({{"result", 1}, {"clidoid", 1234}, {"info", QJsonValue::Null}}) << 1 << 0 << "null"
        << "1234";
    // Cutting goes toward zero: 13.9 gives 13 and -2.5 gives -2, where rounding down would give
    // -3.
    QTest::newRow("fractions are cut") << paraText({{"result", 13.9}, {"orderid", -2.5}}) << 13 << -2 << QString()
                                       << QString();
    QTest::newRow("no object") << QString("[1]") << 0 << 0 << QString() << QString();
}

void tst_TradeAccountReaders::readsTheOrderAnswer()
{
    QFETCH(QString, para);
    QFETCH(int, result);
    QFETCH(int, orderid);
    QFETCH(QString, info);
    QFETCH(QString, clidoid);

    tOrderAnswer answer;
    // The preset 99 makes a reader that leaves result untouched fail, notably in the row whose
    // text is an array and where 0 is expected.
    answer.result = 99;
    readDeleteOrderAnswer(answer, para);
    QCOMPARE(answer.result, result);
    QCOMPARE(answer.orderid, orderid);
    QCOMPARE(answer.info, info);
    QCOMPARE(answer.clidoid, clidoid);
}

// In a position answer 0 means success, so a result that is missing or unreadable must not fall
// back to 0 as it does in the order answer; it becomes -1. Digits in a text still count, so "3"
// gives 3, while "", true and null give -1.
void tst_TradeAccountReaders::positionAnswerWithoutAResultIsNoSuccess_data()
{
    QTest::addColumn<QString>("para");
    QTest::addColumn<int>("result");

    QTest::newRow("0 is success") << paraText({{"result", 0}, {"user", 7}}) << 0;
    QTest::newRow("a code") << paraText({{"result", 5}}) << 5;
    QTest::newRow("a text of digits") << paraText({{"result", "3"}}) << 3;
    QTest::newRow("the text 0") << paraText({{"result", "0"}}) << 0;
    QTest::newRow("no result") << paraText({{"user", 7}, {"info", "x"}}) << -1;
    QTest::newRow("null") << paraText({{"result", QJsonValue::Null}}) << -1;
    QTest::newRow("a word") << paraText({{"result", "ok"}}) << -1;
    QTest::newRow("an empty text") << paraText({{"result", ""}}) << -1;
    QTest::newRow("true") << paraText({{"result", true}}) << -1;
    QTest::newRow("an object") << paraText({{"result", QJsonObject()}}) << -1;
    QTest::newRow("Para no object") << QString("[0]") << -1;
    QTest::newRow("Para no json") << QString("result:0") << -1;
}

void tst_TradeAccountReaders::positionAnswerWithoutAResultIsNoSuccess()
{
    QFETCH(QString, para);
    QFETCH(int, result);

    // Both readers run on the same text, each with its own fresh record, so neither can pass on
    // what the other left behind.
    tPositionAnswer changed;
    readUpdatePositionAnswer(changed, para);
    QCOMPARE(changed.result, result);
    tPositionAnswer delivered;
    readDeliverAnswer(delivered, para);
    QCOMPARE(delivered.result, result);
}

void tst_TradeAccountReaders::readsThePositionAnswer()
{
    const QString para = paraText({{"result", 0}, {"user", 7}, {"info", QJsonValue::Null}, {"clidoid", 1234}});
    // The braced list deduces a single pointer type, so this compiles only while both readers
    // share one signature and neither is overloaded.
    for (auto reader : {&readUpdatePositionAnswer, &readDeliverAnswer}) {
        tPositionAnswer answer;
        reader(answer, para);
        QCOMPARE(answer.result, 0);
        QCOMPARE(answer.user, 7);
        QCOMPARE(answer.info, QString("null"));
        QCOMPARE(answer.clidoid, QString("1234"));
    }
}

// The guiless main creates a QCoreApplication, so the cases run without a display; a case that
// needed a widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(tst_TradeAccountReaders)
#include "tst_TradeAccountReaders.moc"
