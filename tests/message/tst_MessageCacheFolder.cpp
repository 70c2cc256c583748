/*
 * Checks how the message cache folder is created and pruned, passing in a later time so that files
 * age without waiting.
 */
#include "KelvoMessageCacheFolder.h"
#include "KelvoTest_DataHome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class tst_MessageCacheFolder : public QObject
{
    Q_OBJECT

private slots:
    void createsFolderAndPrunesOldFiles();
};

void tst_MessageCacheFolder::createsFolderAndPrunesOldFiles()
{
    KelvoTest_DataHome home;
    const QString folder = home.dirBase() + "message/";
    QVERIFY(!QDir(folder).exists());

    // The returned path is compared with its closing slash, so a file name can be appended
    // directly, as below.
    QCOMPARE(KelvoMessageCacheFolder::prepare(), folder);
    QVERIFY(QDir(folder).exists());

    for (const char* name : {"news17", "MessageID.ini"}) {
        QFile file(folder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("body");
    }
    QVERIFY(QDir().mkdir(folder + "sub"));

    // Fresh files stay.
    KelvoMessageCacheFolder::prepare();
    QVERIFY(QFile::exists(folder + "news17"));
    QVERIFY(QFile::exists(folder + "MessageID.ini"));

    // Seen from two days and a minute later every plain file goes; folders stay.
    KelvoMessageCacheFolder::prepare(QDateTime::currentDateTime().addDays(2).addSecs(60));
    // Age decides and not the name: MessageID.ini goes like a body file. The given time replaces
    // the clock, making both files just over two days old.
    QVERIFY(!QFile::exists(folder + "news17"));
    QVERIFY(!QFile::exists(folder + "MessageID.ini"));
    QVERIFY(QDir(folder + "sub").exists());
}

QTEST_GUILESS_MAIN(tst_MessageCacheFolder)
#include "tst_MessageCacheFolder.moc"
