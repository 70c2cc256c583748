/*
 * Checks how the text of an order-select answer becomes a list of listings, and how the special
 * users read from an ini file decide the kind of each listing. The reader works on globals: the
 * special users, the name shown for system listings and the map of commodity details. init() sets
 * them to known values before each case and cleanup() empties them. A case that expects system
 * listings loads the special users before it reads an answer, since the kind depends on them.
 */
#include "GbkCodec.h"
#include "TradeData.h"
#include "TradeListingReader.h"

#include "KelvoTest_TradeWire.h"
#include <QFile>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr auto paraText = &KelvoTest_TradeWire::paraText;

QString listingReply(const QJsonArray& listings)
{
    return paraText({{"orderlist", listings}});
}

// Sets just the id, code and name, which are what the lookup cases compare.
MerpDInfo detail(int id, const QString& code, const QString& name)
{
    MerpDInfo info;
    info.SMid = id;
    info.SMMcode = code;
    info.SMName = name;
    return info;
}

} // namespace

class tst_TradeListingReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theShippedListNamesOneUser();
    void readsTheSpecialUsersUpToTheFirstEmpty_data();
    void readsTheSpecialUsersUpToTheFirstEmpty();
    void anAnswerWithoutArrayIsNull_data();
    void anAnswerWithoutArrayIsNull();
    void anEmptyArrayIsAnEmptyAnswer();
    void kindByIpAndSpecialUsers_data();
    void kindByIpAndSpecialUsers();
    void detailNameByIdOrCode_data();
    void detailNameByIdOrCode();
    void readsEveryField();

private:
    QString writeIni(const QByteArray& bytes);

    // Holds the one ini file, which writeIni() overwrites on each call; the directory goes with
    // the test object.
    QTemporaryDir m_dir;
};

void tst_TradeListingReader::init()
{
    // Needed before each case: loadSpecialUserList() fills the list only while it is empty, so
    // users left from an earlier case would stay.
    specialUserList.clear();
    cpUserName = QStringLiteral("凯沃自营");
    merpDInfoMap.clear();
    merpDInfoMap.insert(3, detail(3, "AG01", "白银一号"));
    merpDInfoMap.insert(5, detail(5, "CU02", "电解铜"));
    // Shares its code with id 5, so a lookup by code has two candidates to choose from.
    merpDInfoMap.insert(8, detail(8, "CU02", "电解铜乙"));
}

void tst_TradeListingReader::cleanup()
{
    specialUserList.clear();
    cpUserName.clear();
    merpDInfoMap.clear();
}

// Returns the path of the written file, or an empty string if it could not be opened or not all
// bytes were written.
QString tst_TradeListingReader::writeIni(const QByteArray& bytes)
{
    const QString path = m_dir.filePath(QStringLiteral("MERPCODE.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void tst_TradeListingReader::theShippedListNamesOneUser()
{
    loadSpecialUserList();
    QCOMPARE(specialUserList.size(), 1);
    QVERIFY(!specialUserList.first().isEmpty());

    // Filled once: a later call with another file changes nothing.
    loadSpecialUserList(writeIni("[ORDERSELECT]\nsum=2\nuser0=a\nuser1=b\n"));
    // The file on its own would have given two users, a and b.
    QCOMPARE(specialUserList.size(), 1);
}

void tst_TradeListingReader::readsTheSpecialUsersUpToTheFirstEmpty_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("users");

    // The sum bounds the reading: user2 is there but lies past it.
    QTest::newRow("sum 2") << QByteArray("[ORDERSELECT]\nsum=2\nuser0=u0\nuser1=u1\nuser2=u2\n")
                           << QStringList{"u0", "u1"};
    QTest::newRow("sum 0") << QByteArray("[ORDERSELECT]\nsum=0\nuser0=u0\n") << QStringList();
    QTest::newRow("no sum") << QByteArray("[ORDERSELECT]\nuser0=u0\n") << QStringList();
    // An empty user ends the reading at once, even with a filled one after it and the sum not
    // reached.
    QTest::newRow("first user empty") << QByteArray("[ORDERSELECT]\nsum=2\nuser0=\nuser1=u1\n") << QStringList();
    // The missing user1 reads as empty, so user2 is not reached although the sum covers it.
    QTest::newRow("stops at a gap") << QByteArray("[ORDERSELECT]\nsum=3\nuser0=u0\nuser2=u2\n") << QStringList{"u0"};
    // The file's bytes are GBK; the user has to come out as the same Unicode text.
    QTest::newRow("GBK user") << GbkCodec::fromUnicode("[ORDERSELECT]\nsum=1\nuser0=系统\n") << QStringList{"系统"};
    // The sum is the largest int. Reading ends at the missing user1 after one entry instead of
    // counting up to the sum.
    QTest::newRow("a huge sum stops at the end")
        << QByteArray("[ORDERSELECT]\nsum=2147483647\nuser0=u0\n") << QStringList{"u0"};
}

void tst_TradeListingReader::readsTheSpecialUsersUpToTheFirstEmpty()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, users);

    loadSpecialUserList(writeIni(ini));
    QCOMPARE(specialUserList, users);
}

// In each row the text is not JSON, its top level is not an object, or "orderlist" is absent or
// not an array.
void tst_TradeListingReader::anAnswerWithoutArrayIsNull_data()
{
    QTest::addColumn<QString>("para");

    QTest::newRow("no orderlist") << paraText({{"other", QJsonArray{}}});
    QTest::newRow("orderlist an object") << paraText({{"orderlist", QJsonObject{{"0", QJsonObject{{"id", 1}}}}}});
    QTest::newRow("orderlist null") << paraText({{"orderlist", QJsonValue::Null}});
    // The closing brace is missing, so the text does not parse at all.
    QTest::newRow("no json") << QString("{\"orderlist\":[{}]");
    QTest::newRow("an array") << QString("[{\"orderlist\":[]}]");
}

void tst_TradeListingReader::anAnswerWithoutArrayIsNull()
{
    QFETCH(QString, para);
    QVERIFY(readOrderSelectReply(para).isNull());
}

// An array is an answer even if nothing in it can be used: the number and the string are not
// objects and are skipped. The result is then an empty list without a code, not null as for an
// answer without an array.
void tst_TradeListingReader::anEmptyArrayIsAnEmptyAnswer()
{
    const QSharedPointer<tOrderSelectInfoResponse> response = readOrderSelectReply(listingReply({1, "x"}));
    QVERIFY(response);
    QVERIFY(response->list.isEmpty());
    QCOMPARE(response->mmcode, QString());
}

void tst_TradeListingReader::kindByIpAndSpecialUsers_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("username");

    const QByteArray shipped; // empty: the plug-in's own list
    const QByteArray sumZero("[ORDERSELECT]\nsum=0\n");
    // The ip is compared without regard to case. A system listing has kind 3 and shows cpUserName
    // in place of the user name the answer brought.
    QTest::newRow("systemauto, shipped list: system") << shipped << "systemauto" << 3 << "凯沃自营";
    QTest::newRow("SystemAuto, shipped list: system") << shipped << "SystemAuto" << 3 << "凯沃自营";
    QTest::newRow("another ip: ordinary") << shipped << "10.0.0.1" << 2 << "王五";
    QTest::newRow("no ip: ordinary") << shipped << QString() << 2 << "王五";
    // With no special users loaded, even this ip gives an ordinary listing of kind 2, which keeps
    // its own user name.
    QTest::newRow("SystemAuto with a sum=0 file: ordinary") << sumZero << "SystemAuto" << 2 << "王五";
}

void tst_TradeListingReader::kindByIpAndSpecialUsers()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, ip);
    QFETCH(int, kind);
    QFETCH(QString, username);

    if (ini.isEmpty())
        loadSpecialUserList();
    else
        loadSpecialUserList(writeIni(ini));
    QJsonObject listing{{"id", 1}, {"mmcode", "AG01"}, {"username", "王五"}, {"commodity", 3}};
    // A null ip leaves the key out altogether, so that row tests a listing without the field, not
    // one with an empty text.
    if (!ip.isNull())
        listing["ip"] = ip;
    const auto response = readOrderSelectReply(listingReply({listing}));
    QVERIFY(response);
    QCOMPARE(response->list.size(), 1);
    QCOMPARE(response->list.at(0)->listKind, kind);
    QCOMPARE(response->list.at(0)->username, username);
    // Commodity 3 is in the detail map, and its name is found for both kinds.
    QCOMPARE(response->list.at(0)->SMName, QString("白银一号"));
}

void tst_TradeListingReader::detailNameByIdOrCode_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("commodity");
    QTest::addColumn<QString>("mmcode");
    QTest::addColumn<int>("expectedCommodity");
    QTest::addColumn<QString>("name");

    // The id is tried first: 8 is in the map, so the code, which belongs to id 3, plays no part.
    QTest::newRow("system found by id") << "SystemAuto" << 8 << "AG01" << 8 << "电解铜乙";
    // 99 is not in the map, so the code decides. Ids 5 and 8 both have it; the lower one is taken,
    // and the listing's commodity changes from 99 to 5.
    QTest::newRow("system found by SMMcode takes the first SMid") << "SystemAuto" << 99 << "CU02" << 5 << "电解铜";
    // The code has to match in case too. When nothing is found, the commodity keeps its number and
    // the name stays empty.
    QTest::newRow("system, code case differs: not found") << "SystemAuto" << 99 << "cu02" << 99 << QString();
    QTest::newRow("ordinary found by id") << "1.2.3.4" << 5 << "AG01" << 5 << "电解铜";
    // The search by code is for system listings only; an ordinary one with an unknown id gets no
    // name even though its code exists.
    QTest::newRow("ordinary not found by code") << "1.2.3.4" << 99 << "CU02" << 99 << QString();
}

void tst_TradeListingReader::detailNameByIdOrCode()
{
    QFETCH(QString, ip);
    QFETCH(int, commodity);
    QFETCH(QString, mmcode);
    QFETCH(int, expectedCommodity);
    QFETCH(QString, name);

    // Without special users the SystemAuto rows would count as ordinary and never be searched by
    // code.
    loadSpecialUserList();
    const auto response
        = readOrderSelectReply(listingReply({QJsonObject{{"ip", ip}, {"commodity", commodity}, {"mmcode", mmcode}}}));
    QVERIFY(response);
    QCOMPARE(response->list.at(0)->commodity, expectedCommodity);
    QCOMPARE(response->list.at(0)->SMName, name);
}

void tst_TradeListingReader::readsEveryField()
{
    loadSpecialUserList();
    // The numbers all differ, so a value read into the wrong field shows up in the comparisons
    // below.
    const QJsonObject full{
        {"id", 31},      {"ip", "1.2.3.4"},  {"user", 32},        {"mmcode", "CU02"}, {"time", "t1"},  {"isbuy", 1},
        {"number", 2.5}, {"oddnumber", 1.5}, {"adverse", 0.5},    {"price", 99.25},   {"matchid", 33}, {"modetype", 34},
        {"udtype", 35},  {"loss", 90.5},     {"profit", 110.5},   {"commodity", 5},   {"packing", 36}, {"rolex", 37},
        {"address", 38}, {"delDay", 39},     {"username", "赵六"}};
    // Four entries give three listings, as the plain string is skipped. The first has no code and
    // leaves the answer's code to the second; the third's AG01 comes too late to replace it.
    const auto response = readOrderSelectReply(
        listingReply({QJsonObject{{"id", 30}, {"isbuy", 0}}, "skipped", full, QJsonObject{{"mmcode", "AG01"}}}));
    QVERIFY(response);
    QCOMPARE(response->list.size(), 3);
    // The code of the first listing that has one.
    QCOMPARE(response->mmcode, QString("CU02"));
    QCOMPARE(response->list.at(0)->isbuy, false);

    const tOrderSelectInfo& l = *response->list.at(1);
    QCOMPARE(l.id, 31);
    QCOMPARE(l.ip, QString("1.2.3.4"));
    QCOMPARE(l.user, 32);
    QCOMPARE(l.mmcode, QString("CU02"));
    QCOMPARE(l.time, QString("t1"));
    // The answer has no such field, so it stays empty.
    QCOMPARE(l.mpname, QString());
    QCOMPARE(l.isbuy, true);
    QCOMPARE(l.number, 2.5);
    QCOMPARE(l.oddnumber, 1.5);
    QCOMPARE(l.adverse, 0.5);
    QCOMPARE(l.price, 99.25);
    QCOMPARE(l.matchid, 33);
    QCOMPARE(l.modetype, 34);
    QCOMPARE(l.udtype, 35);
    QCOMPARE(l.loss, 90.5);
    QCOMPARE(l.profit, 110.5);
    QCOMPARE(l.commodity, 5);
    QCOMPARE(l.packing, 36);
    QCOMPARE(l.rolex, 37);
    QCOMPARE(l.address, 38);
    QCOMPARE(l.delDay, 39);
    // An address other than the system one makes the listing ordinary, which is why the user name
    // below is the one from the answer.
    QCOMPARE(l.listKind, 2);
    QCOMPARE(l.username, QString("赵六"));
    // Not part of the answer: looked up in the detail map by commodity 5.
    QCOMPARE(l.SMName, QString("电解铜"));
}

QTEST_GUILESS_MAIN(tst_TradeListingReader)
#include "tst_TradeListingReader.moc"
