/*
 * Checks the writer through the disk alone: each row runs in a fresh temporary folder, makes one
 * write and then looks at both its result and the folder's listing. A successful write must leave
 * exactly the given bytes in exactly one file. A failed one must return false and leave the folder
 * as it was.
 */
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The whole-file writer every store saves through.
class tst_WholeFile : public QObject
{
    Q_OBJECT

private slots:
    void writesAndReplaces_data();
    void writesAndReplaces();
    void failedWriteTouchesNothing_data();
    void failedWriteTouchesNothing();
};

void tst_WholeFile::writesAndReplaces_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("bytes");
    // The length is passed because the bytes hold a NUL: 3 + 1 + 3 = 7, where a plain literal
    // would end after abc.
    QTest::newRow("new file") << QByteArray() << QByteArray("abc\0def", 7);
    QTest::newRow("a longer file is cut to the new bytes") << QByteArray(4096, 'x') << QByteArray("short");
    QTest::newRow("empty bytes empty the file") << QByteArray("old") << QByteArray();
}

void tst_WholeFile::writesAndReplaces()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.data"));
    if (!before.isEmpty()) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
    }
    QVERIFY(WholeFile::write(path, bytes));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // The exact listing also fails if a helper file is left beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("store.data")});
}

void tst_WholeFile::failedWriteTouchesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no path") << QString();
    QTest::newRow("folder missing") << QStringLiteral("missing/store.data");
    QTest::newRow("a folder in the way") << QStringLiteral("taken");
}

void tst_WholeFile::failedWriteTouchesNothing()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    // An empty name has to stay an empty path: joined to the folder it would give the folder's own
    // path.
    const QString path = name.isEmpty() ? QString() : dir.filePath(name);
    QVERIFY(!WholeFile::write(path, QByteArray("new")));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("taken")});
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken"))).isDir());
}

QTEST_GUILESS_MAIN(tst_WholeFile)

#include "tst_WholeFile.moc"
