#include "DirBase.h"
#include "KelvoAnalystUi_LoginAdvHelper.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_WaitFor.h"
#include "Md5.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QtTest>

namespace {

const QByteArray kImage("an image of the centre's own");
const QByteArray kOldImage("the image shown before");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The advertisement refresh against a loopback web server.
class tst_LoginAdvHelper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void digests_data();
    void digests();
    void upperCaseDigestDownloadsEveryTime();
    void digestTextAge_data();
    void digestTextAge();
    void noAddressNoFetch();
    void deletingItMidFetchReturnsSoon();

private:
    // Runs one helper to its end.
    void runOnce();
    QString cache(const char* name) const { return KelvoAnalystUi_LoginAdvHelper::cachePath(QLatin1String(name)); }
    int requestsOf(const QString& target) const { return m_web->requests().count(target); }

    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoTest_HttpResponder> m_web;
};

void tst_LoginAdvHelper::init()
{
    m_home.reset(new KelvoTest_DataHome);
    m_config.reset(new KelvoAnalyst_ConfigHelper(QStringLiteral("/nonexistent/Configs.xml")));
    m_web.reset(new KelvoTest_HttpResponder);
    m_config->advUrl = m_web->url("/adv.png");
    m_config->advMd5Url = m_web->url("/adv.md5");
    m_web->setResponse("/adv.png", KelvoTest_HttpResponder::ok(kImage));
}

void tst_LoginAdvHelper::cleanup()
{
    m_web.reset();
    m_config.reset();
    m_home.reset();
}

void tst_LoginAdvHelper::runOnce()
{
    QPointer<KelvoAnalystUi_LoginAdvHelper> helper(new KelvoAnalystUi_LoginAdvHelper(this));
    helper->startFetch();
    // It deletes itself once its run has ended.
    QTRY_VERIFY_WITH_TIMEOUT(helper.isNull(), kKelvoTestPatienceMs);
}

void tst_LoginAdvHelper::digests_data()
{
    QTest::addColumn<QByteArray>("digestText");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("md5Kept");

    const QByteArray digest = md5HexLower(kImage).toLatin1();
    QTest::newRow("matching image") << digest << kImage << digest;
    QTest::newRow("white space around is trimmed") << " \r\n" + digest + "\r\n" << kImage << digest;
    QTest::newRow("31 bytes write nothing") << digest.left(31) << kOldImage << QByteArray();
    QTest::newRow("33 bytes write nothing") << digest + "0" << kOldImage << QByteArray();
    QTest::newRow("a mismatching image keeps the old")
        << md5HexLower("something else").toLatin1() << kOldImage << md5HexLower("something else").toLatin1();
    QTest::newRow("no digest text") << QByteArray() << kOldImage << QByteArray();
}

void tst_LoginAdvHelper::digests()
{
    QFETCH(QByteArray, digestText);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, md5Kept);
    QVERIFY(writeFile(cache("adv.png"), kOldImage));
    if (!digestText.isEmpty())
        m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(digestText));
    runOnce();
    QCOMPARE(readFile(cache("adv.png")), image);
    QCOMPARE(QFile::exists(cache("md5.txt")), !md5Kept.isEmpty());
    QCOMPARE(readFile(cache("md5.txt")), md5Kept);
    // The current image is not fetched again.
    const int before = requestsOf("/adv.png");
    runOnce();
    QCOMPARE(requestsOf("/adv.png"), before + (image == kImage || md5Kept.isEmpty() ? 0 : 1));
}

void tst_LoginAdvHelper::upperCaseDigestDownloadsEveryTime()
{
    m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(md5HexLower(kImage).toUpper().toLatin1()));
    runOnce();
    QCOMPARE(readFile(cache("adv.png")), kImage);
    runOnce();
    QCOMPARE(requestsOf("/adv.png"), 2);
    QCOMPARE(requestsOf("/adv.md5"), 1);
    QCOMPARE(readFile(cache("adv.png")), kImage);
}

void tst_LoginAdvHelper::digestTextAge_data()
{
    QTest::addColumn<int>("ageHours");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("an hour old is kept") << 1 << false;
    QTest::newRow("older than a day is fetched again") << 25 << true;
}

void tst_LoginAdvHelper::digestTextAge()
{
    QFETCH(int, ageHours);
    QFETCH(bool, fetched);
    const QByteArray digest = md5HexLower(kImage).toLatin1();
    m_web->setResponse("/adv.md5", KelvoTest_HttpResponder::ok(digest));
    QVERIFY(writeFile(cache("md5.txt"), digest));
    QFile md5(cache("md5.txt"));
    QVERIFY(md5.open(QIODevice::ReadWrite));
    QVERIFY(md5.setFileTime(QDateTime::currentDateTime().addSecs(-3600 * ageHours), QFileDevice::FileModificationTime));
    md5.close();
    runOnce();
    QCOMPARE(requestsOf("/adv.md5"), fetched ? 1 : 0);
    QCOMPARE(readFile(cache("adv.png")), kImage);
}

void tst_LoginAdvHelper::noAddressNoFetch()
{
    m_config->advMd5Url.clear();
    QPointer<KelvoAnalystUi_LoginAdvHelper> helper(new KelvoAnalystUi_LoginAdvHelper);
    helper->startFetch();
    QTRY_VERIFY_WITH_TIMEOUT(helper.isNull(), kKelvoTestPatienceMs);
    QVERIFY(m_web->requests().isEmpty());
    QVERIFY(!QFileInfo::exists(cache("")));
}

void tst_LoginAdvHelper::deletingItMidFetchReturnsSoon()
{
    KelvoTest_HttpResponder::Response slow = KelvoTest_HttpResponder::ok(md5HexLower(kImage).toLatin1());
    slow.delayMs = 8000;
    m_web->setResponse("/adv.md5", slow);
    auto* helper = new KelvoAnalystUi_LoginAdvHelper;
    helper->startFetch();
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf("/adv.md5"), 1, kKelvoTestPatienceMs);
    QElapsedTimer timer;
    timer.start();
    delete helper;
    // Back before the answer could have come.
    QVERIFY2(timer.elapsed() < slow.delayMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!QFile::exists(cache("md5.txt")));
    QVERIFY(!QFile::exists(cache("adv.png")));
}

QTEST_GUILESS_MAIN(tst_LoginAdvHelper)
#include "tst_LoginAdvHelper.moc"
