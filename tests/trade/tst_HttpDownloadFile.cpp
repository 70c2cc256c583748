/*
 * Checks how CHttpDownloadFile derives a local file name from a URL and how a download ends, using
 * a local HTTP responder in place of a real server. The transfer tests share one order: prepare
 * the response, set the folder, attach the waiter to finished, and only then call download. The
 * first argument of finished is an error flag, so false means the file arrived and true means it
 * did not.
 */
#include "CHttpDownloadFile.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_SignalWaiter.h"
#include "Tovi_HttpDownloadPool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using Http = KelvoTest_HttpResponder;

class tst_HttpDownloadFile : public QObject
{
    Q_OBJECT

private slots:
    void localNames_data();
    void localNames();
    void downloadsUnderTheUrlsFileName();
    void aFailedTransferReportsAnError();
    void aNameLeavingTheFolderFailsLaterAndFetchesNothing();
};

void tst_HttpDownloadFile::localNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");

    QTest::newRow("file name") << "http://h/trade/SvrConfig.xml"
                               << "SvrConfig.xml";
    QTest::newRow("query ignored") << "http://h:81/v.xml?x=1"
                                   << "v.xml";
    QTest::newRow("ending in a slash") << "http://h/trade/"
                                       << "index.html";
    QTest::newRow("no path") << "http://h"
                             << "index.html";
    QTest::newRow("encoded letters decoded") << "http://h/a/%E5%88%97%E8%A1%A8.xml"
                                             << "列表.xml";
    // From here on the decoded last segment is no usable file name, and an empty name is expected.
    // For example, ..%2Fx decodes to ../x, which would climb out of the folder.
    QTest::newRow("..%2Fx") << "http://h/a/..%2Fx" << QString();
    QTest::newRow("%2E%2E") << "http://h/a/%2E%2E" << QString();
    QTest::newRow(".") << "http://h/a/%2E" << QString();
    QTest::newRow("backslash") << "http://h/a/..%5Cx" << QString();
    QTest::newRow("NUL") << "http://h/a/x%00y" << QString();
}

void tst_HttpDownloadFile::localNames()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(CHttpDownloadFile::localName(QUrl(url)), name);
}

void tst_HttpDownloadFile::downloadsUnderTheUrlsFileName()
{
    QTemporaryDir dir;
    Http http;
    http.setResponse("/files/list.xml", Http::ok("<list/>"));
    Tovi_HttpDownloadPool pool;
    CHttpDownloadFile download(pool);
    download.setFolder(dir.path() + "/");
    KelvoTest_SignalWaiter finished(&download, &CHttpDownloadFile::finished);
    download.download(http.url("/files/list.xml"), 1024);
    // The path is already known when download returns, before the transfer has finished.
    QCOMPARE(download.localPath(), dir.path() + "/list.xml");
    QVERIFY(finished.wait(1));
    QCOMPARE(finished.at(0).value(0).toBool(), false);
    QFile file(download.localPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("<list/>"));
}

void tst_HttpDownloadFile::aFailedTransferReportsAnError()
{
    QTemporaryDir dir;
    Http http;
    http.setResponse("/files/list.xml", Http::status(500));
    Tovi_HttpDownloadPool pool;
    CHttpDownloadFile download(pool);
    download.setFolder(dir.path() + "/");
    KelvoTest_SignalWaiter finished(&download, &CHttpDownloadFile::finished);
    download.download(http.url("/files/list.xml"), 1024);
    QVERIFY(finished.wait(1));
    // One failure must give one signal; a second report for the same transfer would break this
    // check.
    QVERIFY(finished.stays(1));
    QCOMPARE(finished.at(0).value(0).toBool(), true);
    QVERIFY(!QFile::exists(dir.path() + "/list.xml"));
}

void tst_HttpDownloadFile::aNameLeavingTheFolderFailsLaterAndFetchesNothing()
{
    QTemporaryDir dir;
    // The download folder sits one level below the temporary directory, so a file written to
    // TEMP/../x would land in dir itself, where the listing at the end would find it.
    QVERIFY(QDir(dir.path()).mkdir("TEMP"));
    Http http;
    // Each path would be answered successfully, so the error expected below can't come from the
    // server's reply.
    http.setDefaultResponse(Http::ok("<list/>"));
    Tovi_HttpDownloadPool pool;
    CHttpDownloadFile download(pool);
    download.setFolder(dir.path() + "/TEMP/");
    KelvoTest_SignalWaiter finished(&download, &CHttpDownloadFile::finished);
    download.download(http.url("/files/..%2Fx"), 1024);
    // Reported from the event loop, so that a caller connecting after the
    // call still hears it.
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(1));
    QCOMPARE(finished.at(0).value(0).toBool(), true);
    QCOMPARE(download.localPath(), QString());
    QVERIFY(http.requests().isEmpty());
    // QDir::Files leaves out directories, so TEMP itself does not count as an entry here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(dir.path() + "/TEMP").entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(tst_HttpDownloadFile)
#include "tst_HttpDownloadFile.moc"
