/*
 * Runs CTradeConfig against a local HTTP responder and a private data folder. A case writes the
 * server list to disk, publishes a version file and a new list, and calls started(), which loads a
 * configuration and starts the object. The first finished() belongs to reading the local list and
 * the second to the outcome of the update, so most cases wait for two signals before they look at
 * servers, files and requests. The responses must be set before started(), as the download begins
 * there. The failure cases share one rule: a bad download leaves the old list in force.
 */
#include "CTradeConfig.h"
#include "GbkCodec.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using Http = KelvoTest_HttpResponder;

const QString kVersionTarget = QStringLiteral("/trade/version.xml");
// Published under another name than the local SvrConfig.xml, so that a case can tell a downloaded
// list from an installed one.
const QString kListTarget = QStringLiteral("/trade/list/SvrConfig2.xml");

// A server list as the centre publishes it: the current server first, then
// the list, each with more than the fields read.
QByteArray listXml(const QStringList& names, const QString& version = QStringLiteral("1.0.0.1"))
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SvrConfig>\n");
    for (int i = 0; i < names.size(); ++i) {
        const QString entry = QStringLiteral("<Actual><Id>%4</Id><Ip>10.0.0.%1</Ip><Port>%2</Port>"
                                             "<AcName>%3</AcName></Actual>\n")
                                  .arg(i + 1)
                                  .arg(7000 + i)
                                  .arg(names.at(i))
                                  .arg(i);
        // The first entry stands in front of the list and opens it; the others go inside.
        xml += i == 0 ? entry + QStringLiteral("<ActualList>\n") : entry;
    }
    // With no names the list element was never opened, and closing it would make the empty list
    // malformed.
    if (!names.isEmpty())
        xml += QStringLiteral("</ActualList>\n");
    xml += QStringLiteral("<version>%1</version>\n</SvrConfig>\n").arg(version);
    return xml.toUtf8();
}

QByteArray versionXml(const QString& version, const QString& listUrl)
{
    // Both values go in at one pass, so a %2F in the URL is not taken for a place marker.
    return QStringLiteral("<?xml version=\"1.0\"?><Config><ConfigVersion>%1</ConfigVersion>"
                          "<ConfigUrl>%2</ConfigUrl></Config>")
        .arg(version, listUrl)
        .toUtf8();
}

QStringList namesOf(const QVector<ServerEntry>& servers)
{
    QStringList names;
    for (const ServerEntry& server : servers)
        names << server.AcName;
    return names;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create folders, and the list's folder may not exist yet in a fresh data home.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A partial write counts as a failure, so a case does not go on with half a list.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, so comparing with a non-empty
    // text also checks that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A prompt entry, two normal servers and one test server. The cases that expect these names depend
// on the single test server.
const QStringList kShippedNames{"请选择服务器", "A正式服务器1", "A正式服务器2", "A模拟服务器2"};

} // namespace

class tst_TradeConfig : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around each test and each data row, so no row sees the files
    // or requests of another.
    void init();
    void cleanup();

    void sortsServersByName_data();
    void sortsServersByName();
    void brokenXmlKeepsTheEntriesBeforeTheError();
    void testUsersGetTestServers_data();
    void testUsersGetTestServers();
    void serversGoRoundInTurn();
    void anEmptyListGivesNoServer();
    void noLocalListChoosesNothing();
    void noConfigUrlNeverChooses();
    void theSameVersionFetchesNothing();
    void aNewVersionReplacesTheList();
    void aConfigUrlEndingInASlashSavesIndexHtml();
    void aFailedListDownloadKeepsTheOldList_data();
    void aFailedListDownloadKeepsTheOldList();
    void aFailedVersionDownloadKeepsTheList_data();
    void aFailedVersionDownloadKeepsTheList();
    void aVersionFilePastItsLimitFetchesNoList();
    void withoutDataFolderNothingIsWritten();
    void aListNameLeavingTheFolderWritesNothing_data();
    void aListNameLeavingTheFolderWritesNothing();

private:
    // Publishes a configuration whose trade0 holds configUrl and the shipped
    // patterns, with its document loaded.
    void configure(const QString& configUrl);
    // A started list with its finished() signals recorded; each download
    // may take downloadDeadlineMs.
    std::unique_ptr<CTradeConfig> started(const QString& configUrl, int downloadDeadlineMs = kTradeWebDeadlineMs);

    // Replaced for each row. started() fills m_config and m_finished; init() fills the others.
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<QTemporaryDir> m_configDir;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<Http> m_http;
    std::unique_ptr<KelvoTest_SignalWaiter> m_finished;
};

void tst_TradeConfig::init()
{
    m_home = std::make_unique<KelvoTest_DataHome>();
    m_configDir = std::make_unique<QTemporaryDir>();
    m_http = std::make_unique<Http>();
}

void tst_TradeConfig::cleanup()
{
    // Takes the objects down before what they were built on: the configuration before the folder
    // its file lies in, the data home last.
    m_finished.reset();
    m_http.reset();
    m_config.reset();
    m_configDir.reset();
    m_home.reset();
}

void tst_TradeConfig::configure(const QString& configUrl)
{
    // An empty URL leaves the whole element out, so that case tests a missing ConfigUrl, not a
    // blank one.
    const QString configUrlElement
        = configUrl.isEmpty() ? QString() : QStringLiteral("<ConfigUrl>%1</ConfigUrl>").arg(configUrl);
    // The declared encoding has to match the bytes written below, which is why the text goes
    // through GbkCodec and not toUtf8().
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<allConfigs><sysInfo>"
                                       "<pinyin>kelvotest</pinyin></sysInfo><trade0>%1"
                                       "<TestUserParttern>(.*test.*|.*moni.*)</TestUserParttern>"
                                       "<TestSvrParttern>(.*模拟.*|.*测试.*)</TestSvrParttern>"
                                       "<NoUseSvrParttern>(.*请选择.*)</NoUseSvrParttern>"
                                       "</trade0></allConfigs>\n")
                            .arg(configUrlElement);
    const QString path = m_configDir->filePath(QStringLiteral("Configs.xml"));
    QVERIFY(writeFile(path, GbkCodec::fromUnicode(xml)));
    m_config = std::make_unique<KelvoAnalyst_ConfigHelper>(path);
    m_config->loadDocument();
    QVERIFY(!m_config->trade0Node().isNull());
}

std::unique_ptr<CTradeConfig> tst_TradeConfig::started(const QString& configUrl, int downloadDeadlineMs)
{
    configure(configUrl);
    auto config = std::make_unique<CTradeConfig>(downloadDeadlineMs);
    // Connected before start(), so that a signal sent during the start is counted too. Otherwise
    // the second signal would be taken for the first.
    m_finished = std::make_unique<KelvoTest_SignalWaiter>(config.get(), &CTradeConfig::finished);
    config->start();
    return config;
}

void tst_TradeConfig::sortsServersByName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("normal");
    QTest::addColumn<QStringList>("test");

    QTest::newRow("the shipped patterns")
        << kShippedNames << QStringList{"A正式服务器1", "A正式服务器2"} << QStringList{"A模拟服务器2"};
    // The prompt entry is dropped by its name and not by its place at the head of the list.
    QTest::newRow("请选择 dropped also when last")
        << QStringList{"A正式服务器1", "A模拟服务器2", "B测试", "请选择服务器"} << QStringList{"A正式服务器1"}
        << QStringList{"A模拟服务器2", "B测试"};
    // The name matches both the test pattern and the one for unused servers; the test pattern
    // decides.
    QTest::newRow("a test name wins over 请选择")
        << QStringList{"请选择模拟"} << QStringList() << QStringList{"请选择模拟"};
    // A readable local list without servers still leads to Ready. A downloaded one is refused, as
    // aFailedListDownloadKeepsTheOldList shows.
    QTest::newRow("no servers") << QStringList() << QStringList() << QStringList();
}

void tst_TradeConfig::sortsServersByName()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, normal);
    QFETCH(QStringList, test);

    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(names)));
    // No response is set for the version file, so the local list alone decides what is found here.
    auto config = started(m_http->url(kVersionTarget));
    QCOMPARE(config->state(), CTradeConfig::Ready);
    QCOMPARE(namesOf(config->normalServers()), normal);
    QCOMPARE(namesOf(config->testServers()), test);
    if (!normal.isEmpty()) {
        const ServerEntry& first = config->normalServers().first();
        QCOMPARE(first.Ip, QString("10.0.0.%1").arg(names.indexOf(normal.first()) + 1));
        QCOMPARE(first.Port, QString::number(7000 + names.indexOf(normal.first())));
    }

    // The version file is missing (404): the list is read again, not added twice.
    QVERIFY(m_finished->wait(2));
    // The second argument of finished() carries the outcome: 无更新 when the old list stays, 更新后
    // after a new one was installed.
    QCOMPARE(m_finished->at(1).value(1).toString(), QString("无更新"));
    QCOMPARE(namesOf(config->normalServers()), normal);
    QCOMPARE(namesOf(config->testServers()), test);
}

void tst_TradeConfig::brokenXmlKeepsTheEntriesBeforeTheError()
{
    QByteArray xml = listXml({"A正式服务器1", "A正式服务器2", "A正式服务器3"});
    // Ids count from 0, so this puts the broken tag in front of the second entry. One server was
    // complete by then and is kept.
    xml.insert(xml.indexOf("<Actual><Id>1<"), "<broken <<");
    QVERIFY(writeFile(CTradeConfig::listPath(), xml));
    auto config = started(m_http->url(kVersionTarget));
    QCOMPARE(namesOf(config->normalServers()), QStringList{"A正式服务器1"});
    QCOMPARE(config->state(), CTradeConfig::Ready);
}

void tst_TradeConfig::testUsersGetTestServers_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("isTest");

    QTest::newRow("moni01") << "moni01" << true;
    QTest::newRow("xtest") << "xtest" << true;
    QTest::newRow("Test1: the match is case-sensitive") << "Test1" << false;
    QTest::newRow("trader") << "trader" << false;
}

void tst_TradeConfig::testUsersGetTestServers()
{
    QFETCH(QString, user);
    QFETCH(bool, isTest);

    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames)));
    auto config = started(m_http->url(kVersionTarget));
    ServerEntry server;
    QVERIFY(config->chooseServer(user, server));
    QCOMPARE(CTradeConfig::isTestUser(), isTest);
    // There is one test server, so its name is certain. Of the two normal servers either may come
    // first, so only the common start is compared.
    if (isTest)
        QCOMPARE(server.AcName, QString("A模拟服务器2"));
    else
        QVERIFY(server.AcName.startsWith(QStringLiteral("A正式服务器")));
}

void tst_TradeConfig::serversGoRoundInTurn()
{
    const QStringList names{"N1", "N2", "N3"};
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(names)));
    auto config = started(m_http->url(kVersionTarget));
    QStringList got;
    // Seven logins over three servers make two full rounds and one more, so the step from the last
    // server back to the first is seen twice.
    for (int i = 0; i < 7; ++i) {
        ServerEntry server;
        QVERIFY(config->chooseServer(QStringLiteral("trader"), server));
        got << server.AcName;
    }
    // Each login takes the next server, from wherever the run starts.
    const int start = names.indexOf(got.first());
    QVERIFY(start >= 0);
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(got.at(i), names.at((start + i) % names.size()));
}

void tst_TradeConfig::anEmptyListGivesNoServer()
{
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml({"A正式服务器1"})));
    auto config = started(m_http->url(kVersionTarget));
    ServerEntry server;
    // The list has a normal server only. A test user gets nothing and is not given a normal server
    // instead.
    QVERIFY(!config->chooseServer(QStringLiteral("moni01"), server));
    // The kind of user is recorded even though no server was found, and the next choice overwrites
    // it.
    QVERIFY(CTradeConfig::isTestUser());
    QVERIFY(config->chooseServer(QStringLiteral("trader"), server));
    QVERIFY(!CTradeConfig::isTestUser());
}

void tst_TradeConfig::noLocalListChoosesNothing()
{
    auto config = started(m_http->url(kVersionTarget));
    // Reading is the state in which no server can be chosen, and a failed update does not end it.
    QCOMPARE(config->state(), CTradeConfig::Reading);
    ServerEntry server;
    QVERIFY(!config->chooseServer(QStringLiteral("trader"), server));
    QVERIFY(m_finished->wait(2));
    QCOMPARE(config->state(), CTradeConfig::Reading);
}

void tst_TradeConfig::noConfigUrlNeverChooses()
{
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames)));
    // The local list is read and sorted even so, but without a ConfigUrl the state stays at
    // Reading and the choice is refused.
    auto config = started(QString());
    // The extra parentheses are needed because the preprocessor would split the macro's arguments
    // at the comma inside the braces.
    QCOMPARE(namesOf(config->normalServers()), (QStringList{"A正式服务器1", "A正式服务器2"}));
    QCOMPARE(config->state(), CTradeConfig::Reading);
    ServerEntry server;
    QVERIFY(!config->chooseServer(QStringLiteral("trader"), server));
    // With nothing to download there is one signal, not two, and the responder sees no request.
    QVERIFY(m_finished->stays(1));
    QVERIFY(m_http->requests().isEmpty());
}

void tst_TradeConfig::theSameVersionFetchesNothing()
{
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames, "1.0.0.1")));
    m_http->setResponse(kVersionTarget, Http::ok(versionXml("1.0.0.1", m_http->url(kListTarget))));
    // Its server name is found nowhere else, so a list fetched without need would show up in the
    // servers below.
    m_http->setResponse(kListTarget, Http::ok(listXml({"X正式服务器"}, "1.0.0.1")));
    auto config = started(m_http->url(kVersionTarget));
    QVERIFY(m_finished->wait(2));
    // Waits for a late third signal, which a list download after the version check would bring.
    QVERIFY(m_finished->stays(2));
    QCOMPARE(m_finished->at(1).value(1).toString(), QString("无更新"));
    QCOMPARE(m_http->requests(), QStringList{kVersionTarget});
    QCOMPARE(namesOf(config->normalServers()), (QStringList{"A正式服务器1", "A正式服务器2"}));
    QCOMPARE(namesOf(config->testServers()), QStringList{"A模拟服务器2"});
}

void tst_TradeConfig::aNewVersionReplacesTheList()
{
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames, "1.0.0.1")));
    // The new version is lower than the local 1.0.0.1. A list is fetched when the versions differ,
    // not only when the number rises.
    const QByteArray newList = listXml({"B正式服务器", "B模拟服务器"}, "1.0.0.0");
    m_http->setResponse(kVersionTarget, Http::ok(versionXml("1.0.0.0", m_http->url(kListTarget))));
    m_http->setResponse(kListTarget, Http::ok(newList));
    auto config = started(m_http->url(kVersionTarget));
    QVERIFY(m_finished->wait(2, kKelvoTestPatienceMs));
    QCOMPARE(m_finished->at(1).value(1).toString(), QString("更新后"));
    // The version file comes first, because it names the URL of the list.
    QCOMPARE(m_http->requests(), (QStringList{kVersionTarget, kListTarget}));

    // Under its fixed name, the old servers gone; nothing left in the download folder.
    QCOMPARE(readFile(CTradeConfig::listPath()), newList);
    QCOMPARE(namesOf(config->normalServers()), QStringList{"B正式服务器"});
    QCOMPARE(namesOf(config->testServers()), QStringList{"B模拟服务器"});
    QVERIFY(!QFile::exists(CTradeConfig::downloadFolder() + "SvrConfig2.xml"));
    ServerEntry server;
    // Choosing works at once on the new list, whose only normal server is the one expected.
    QVERIFY(config->chooseServer(QStringLiteral("trader"), server));
    QCOMPARE(server.AcName, QString("B正式服务器"));
}

void tst_TradeConfig::aConfigUrlEndingInASlashSavesIndexHtml()
{
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames, "1.0.0.1")));
    const QByteArray version = versionXml("1.0.0.1", m_http->url(kListTarget));
    m_http->setResponse(QStringLiteral("/trade/"), Http::ok(version));
    auto config = started(m_http->url(QStringLiteral("/trade/")));
    QVERIFY(m_finished->wait(2));
    // A URL without a file name is saved as index.html. The version matches the local one, so the
    // file is all that this run brings.
    QCOMPARE(readFile(CTradeConfig::downloadFolder() + "index.html"), version);
    QVERIFY(
        CTradeConfig::downloadFolder().startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

void tst_TradeConfig::aFailedListDownloadKeepsTheOldList_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("repeat");
    // The Content-Encoding the server names, none when empty.
    QTest::addColumn<QByteArray>("coding");
    // A byte every trickleMs after the body, without end, under the
    // time-out for silence (0: no trickle).
    QTest::addColumn<int>("trickleMs");

    QTest::newRow("status 500") << 500 << listXml({"X正式服务器"}) << 1 << QByteArray() << 0;
    QTest::newRow("a page that is no list")
        << 200 << QByteArray("<html><body>维护中</body></html>") << 1 << QByteArray() << 0;
    // Correct XML alone is not enough; a list without a server would otherwise wipe out the
    // working one.
    QTest::newRow("well-formed without a server") << 200 << listXml({}) << 1 << QByteArray() << 0;
    // The first 120 bytes end inside the first server's name, so not one entry is complete.
    QTest::newRow("cut short") << 200 << listXml({"X正式服务器", "Y正式服务器"}).left(120) << 1 << QByteArray() << 0;
    QTest::newRow("empty") << 200 << QByteArray() << 1 << QByteArray() << 0;
    const QByteArray list = listXml({"X正式服务器"});
    // Spaces after the root element keep the XML well-formed, so the size of 1048577 bytes is the
    // only reason to refuse it.
    QTest::newRow("a list a byte past its megabyte")
        << 200 << list + QByteArray(1024 * 1024 + 1 - list.size(), ' ') << 1 << QByteArray() << 0;
    QTest::newRow("a list without end") << 200 << list << Http::kEndless << QByteArray() << 0;
    // Lists that would read, were they taken as they come.
    QTest::newRow("a list named gzip-coded") << 200 << list << 1 << QByteArray("gzip") << 0;
    // A harmless coding comes first, so looking at the first name alone would let this one
    // through.
    QTest::newRow("a list named deflate-coded") << 200 << list << 1 << QByteArray("identity, deflate") << 0;
    // A byte every 100 ms keeps the connection from falling silent, so only the deadline for the
    // whole download can end it.
    QTest::newRow("a list trickled in past its deadline") << 200 << list << 1 << QByteArray() << 100;
}

void tst_TradeConfig::aFailedListDownloadKeepsTheOldList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, repeat);
    QFETCH(QByteArray, coding);
    QFETCH(int, trickleMs);

    const QByteArray oldList = listXml(kShippedNames, "1.0.0.1");
    QVERIFY(writeFile(CTradeConfig::listPath(), oldList));
    Http::Response response = Http::status(status);
    response.body = body;
    response.repeat = repeat;
    // Replaces the whole response, status included. Extra headers are therefore added after this
    // step, or they would be lost.
    if (trickleMs > 0)
        response = Http::stream(" ", Http::kEndless, trickleMs, body);
    if (!coding.isEmpty())
        response.headers << "Content-Encoding: " + coding;
    m_http->setResponse(kVersionTarget, Http::ok(versionXml("2", m_http->url(kListTarget))));
    m_http->setResponse(kListTarget, response);
    // For a trickle of 100 ms the deadline is 20 x 100 = 2000 ms, which keeps the row short while
    // many bytes still arrive.
    auto config = started(m_http->url(kVersionTarget), trickleMs > 0 ? 20 * trickleMs : kTradeWebDeadlineMs);
    QVERIFY(m_finished->wait(2, kKelvoTestPatienceMs));
    QCOMPARE(m_finished->at(1).value(1).toString(), QString("无更新"));
    // The list was really asked for, so the old one stays because the download was refused and not
    // because it was skipped.
    QCOMPARE(m_http->requests(), (QStringList{kVersionTarget, kListTarget}));
    QCOMPARE(readFile(CTradeConfig::listPath()), oldList);
    QCOMPARE(namesOf(config->normalServers()), (QStringList{"A正式服务器1", "A正式服务器2"}));
    QCOMPARE(config->state(), CTradeConfig::Ready);
}

void tst_TradeConfig::aFailedVersionDownloadKeepsTheList_data()
{
    // As aFailedListDownloadKeepsTheOldList; the version file names a new
    // list, which would be fetched were the file taken.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<int>("trickleMs");

    // The body is a valid version file in each row, so the status, the coding or the deadline is
    // the only reason to refuse it.
    QTest::newRow("status 500") << 500 << QByteArray() << 0;
    QTest::newRow("named gzip-coded") << 200 << QByteArray("gzip") << 0;
    QTest::newRow("named x-compress-coded") << 200 << QByteArray("X-Compress") << 0;
    QTest::newRow("trickled in past its deadline") << 200 << QByteArray() << 100;
}

void tst_TradeConfig::aFailedVersionDownloadKeepsTheList()
{
    QFETCH(int, status);
    QFETCH(QByteArray, coding);
    QFETCH(int, trickleMs);

    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames)));
    const QByteArray version = versionXml("2", m_http->url(kListTarget));
    Http::Response response = Http::status(status);
    response.body = version;
    if (trickleMs > 0)
        response = Http::stream(" ", Http::kEndless, trickleMs, version);
    if (!coding.isEmpty())
        response.headers << "Content-Encoding: " + coding;
    m_http->setResponse(kVersionTarget, response);
    m_http->setResponse(kListTarget, Http::ok(listXml({"X正式服务器"}, "2")));
    auto config = started(m_http->url(kVersionTarget), trickleMs > 0 ? 20 * trickleMs : kTradeWebDeadlineMs);
    QVERIFY(m_finished->wait(2, kKelvoTestPatienceMs));
    QVERIFY(m_finished->stays(2));
    QCOMPARE(m_finished->at(1).value(1).toString(), QString("无更新"));
    QCOMPARE(namesOf(config->normalServers()), (QStringList{"A正式服务器1", "A正式服务器2"}));
    QCOMPARE(m_http->requests(), QStringList{kVersionTarget});
}

void tst_TradeConfig::aVersionFilePastItsLimitFetchesNoList()
{
    QVERIFY(writeFile(CTradeConfig::listPath(), listXml(kShippedNames)));
    const QByteArray version = versionXml("2", m_http->url(kListTarget));
    // Padded with spaces to 65537 bytes, one more than 64 KB. The content still reads as a version
    // file, so the limit alone stops it.
    m_http->setResponse(kVersionTarget, Http::ok(version + QByteArray(64 * 1024 + 1 - version.size(), ' ')));
    m_http->setResponse(kListTarget, Http::ok(listXml({"X正式服务器"}, "2")));
    auto config = started(m_http->url(kVersionTarget));
    QVERIFY(m_finished->wait(2, kKelvoTestPatienceMs));
    QCOMPARE(m_http->requests(), QStringList{kVersionTarget});
    QCOMPARE(namesOf(config->normalServers()), (QStringList{"A正式服务器1", "A正式服务器2"}));
}

void tst_TradeConfig::withoutDataFolderNothingIsWritten()
{
    const QDir previous = QDir::current();
    QTemporaryDir work;
    // The process works in an empty folder for this case, so a file written to a relative path
    // would be found there.
    QVERIFY(QDir::setCurrent(work.path()));
    // Setting an invalid QVariant removes the dynamic property, which leaves the application
    // without its base folder.
    qApp->setProperty("DIRBASE", QVariant());
    m_http->setResponse(kVersionTarget, Http::ok(versionXml("2", m_http->url(kListTarget))));
    m_http->setResponse(kListTarget, Http::ok(listXml({"X正式服务器"}, "2")));
    auto config = started(m_http->url(kVersionTarget));
    QVERIFY(m_finished->wait(2, kKelvoTestPatienceMs));
    // Put back before the remaining checks, since a failed one leaves the function at once and the
    // temporary folder is deleted with it.
    QVERIFY(QDir::setCurrent(previous.path()));
    QCOMPARE(config->state(), CTradeConfig::Reading);
    QVERIFY(config->normalServers().isEmpty());
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_TradeConfig::aListNameLeavingTheFolderWritesNothing_data()
{
    QTest::addColumn<QString>("target");

    // Percent-decoded, the last part of the three targets reads ../x, .. and ..\x. Decoding after
    // a check for separators would miss the first and the last.
    QTest::newRow("..%2Fx") << "/trade/list/..%2Fx";
    QTest::newRow("%2E%2E") << "/trade/list/%2E%2E";
    QTest::newRow("..%5Cx") << "/trade/list/..%5Cx";
}

void tst_TradeConfig::aListNameLeavingTheFolderWritesNothing()
{
    QFETCH(QString, target);

    const QByteArray oldList = listXml(kShippedNames, "1.0.0.1");
    QVERIFY(writeFile(CTradeConfig::listPath(), oldList));
    m_http->setResponse(kVersionTarget, Http::ok(versionXml("2", m_http->url(target))));
    m_http->setResponse(target, Http::ok(listXml({"X正式服务器"}, "2")));
    auto config = started(m_http->url(kVersionTarget));
    QVERIFY(m_finished->wait(2));
    QCOMPARE(m_finished->at(1).value(1).toString(), QString("无更新"));
    // The name is refused before any download: the list's target is answered by the responder but
    // never asked for.
    QCOMPARE(m_http->requests(), QStringList{kVersionTarget});
    QCOMPARE(readFile(CTradeConfig::listPath()), oldList);

    // Nothing but the version file and the list was written in the whole data home.
    QStringList files;
    QDirIterator it(qEnvironmentVariable("XDG_DATA_HOME"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).fileName();
    // QDirIterator promises no order, so the names are sorted before they are compared.
    files.sort();
    // The list was written by this test and the version file is the one download that was saved.
    QCOMPARE(files, (QStringList{"SvrConfig.xml", "version.xml"}));
}

QTEST_MAIN(tst_TradeConfig)
#include "tst_TradeConfig.moc"
