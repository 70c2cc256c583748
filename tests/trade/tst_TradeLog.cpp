/*
 * Tests the dated trade log and two file helpers, createFileIfMissing and removeDirTree, on real
 * temporary folders. A log test makes a KelvoTest_DataHome, opens the log, writes texts and reads
 * back the files found beneath dirBase(). The log functions take no handle, so the file being
 * written to is state of the whole process and carries over from one test to the next. Most
 * expectations therefore concern what openTradeLog does to that state: take a new number, drop the
 * earlier file or clear a full folder. The helper tests build small trees and check both the
 * return value and what is left on disk.
 */
#include "GbkCodec.h"
#include "KelvoTest_DataHome.h"
#include "RemoveDirTree.h"
#include "TradeLog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry a list
// of its own.
QStringList messages;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    messages << text;
}

// A file that cannot be opened reads as empty too, so an empty result alone does not prove that
// the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces existing contents, but creates no parent folders; callers make those first.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden and system entries count, so a stray file or a dangling link cannot go unnoticed. The
// order by name lets callers compare with a fixed list; a missing folder gives an empty one.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class tst_TradeLog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared here, so this one has to stay in front of every
    // test that opens the log.
    void writeBeforeOpenLeavesNoFile();
    void eachOpenTakesTheNextNumber();
    void lineFormat_data();
    void lineFormat();
    void plainFileWhereTheLogFolderBelongs();
    void withoutDirBaseNothingIsWritten();
    void fullDayStartsTheLogAfresh();
    void createFileIfMissing();
    void removeDirTree_data();
    void removeDirTree();
    void removeDirTreeNeverFollowsLinks_data();
    void removeDirTreeNeverFollowsLinks();

private:
    // Asked of the clock at each call, so paths built before and after midnight differ; tests that
    // depend on one day keep the first answer and compare.
    QString date() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }
    // dirBase() has to end in a slash, since "log/" is appended directly.
    QString dayFolder(const KelvoTest_DataHome& home) const { return home.dirBase() + "log/" + date(); }
    // Numbers count from 0 and have no padding: n = 0 on 20000101 gives
    // log/20000101/20000101_0.log.
    QString logFile(const KelvoTest_DataHome& home, int n) const
    {
        return dayFolder(home) + "/" + date() + "_" + QString::number(n) + ".log";
    }
};

// Runs first: no test has opened the log yet.
void tst_TradeLog::writeBeforeOpenLeavesNoFile()
{
    KelvoTest_DataHome home;
    writeTradeLog(QStringLiteral("-->>加载用户信息begin<<---"));
    // Not even the log folder may appear.
    QVERIFY(entriesOf(home.dirBase()).isEmpty());
}

void tst_TradeLog::eachOpenTakesTheNextNumber()
{
    KelvoTest_DataHome home;
    const QString today = date();
    openTradeLog();
    if (date() != today)
        QSKIP("midnight passed during the test");
    QCOMPARE(entriesOf(home.dirBase() + "log"), QStringList{today});
    QCOMPARE(entriesOf(dayFolder(home)), QStringList{today + "_0.log"});
    writeTradeLog(QStringLiteral("first"));

    // Number 0 exists by now, so this open takes 1 and later writes go there.
    openTradeLog();
    QCOMPARE(entriesOf(dayFolder(home)), (QStringList{today + "_0.log", today + "_1.log"}));
    writeTradeLog(QStringLiteral("second"));

    QVERIFY(readAll(logFile(home, 0)).endsWith("  :  first\n"));
    QVERIFY(readAll(logFile(home, 1)).endsWith("  :  second\n"));
    // One line in each file shows that the second text did not reach the first file as well.
    QCOMPARE(readAll(logFile(home, 0)).count('\n'), 1);
    QCOMPARE(readAll(logFile(home, 1)).count('\n'), 1);
}

void tst_TradeLog::lineFormat_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("expected");

    // "hh:mm:ss" stands for each line's time.
    QTest::newRow("text in GBK") << QStringList{QStringLiteral("-->>加载用户信息<<---")}
                                 << QByteArray(
                                        "hh:mm:ss  :  -->>\xbc\xd3\xd4\xd8\xd3\xc3\xbb\xa7\xd0\xc5\xcf\xa2<<---\n");
    // The time is put before the text once, not before each of its lines, so the second line
    // starts with the bare character.
    QTest::newRow("line break spans two lines")
        << QStringList{QStringLiteral("上\n下")} << QByteArray("hh:mm:ss  :  \xc9\xcf\n\xcf\xc2\n");
    QTest::newRow("empty text") << QStringList{QString()} << QByteArray("hh:mm:ss  :  \n");
    QTest::newRow("lines in call order") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                         << QByteArray("hh:mm:ss  :  a\nhh:mm:ss  :  b\n");
}

void tst_TradeLog::lineFormat()
{
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, expected);

    KelvoTest_DataHome home;
    openTradeLog();
    // The log's stamps are whole seconds. Without cutting the milliseconds, a start at
    // 10:00:05.700 would lie after a stamp of 10:00:05 and fail the range check.
    const QTime before = QTime::currentTime().addMSecs(-QTime::currentTime().msec());
    for (const QString& text : texts)
        writeTradeLog(text);
    const QTime after = QTime::currentTime();

    const QStringList files = entriesOf(dayFolder(home));
    QCOMPARE(files.size(), 1);
    QByteArray bytes = readAll(dayFolder(home) + "/" + files.first());
    // Equal sizes come first because the loop uses offsets found in expected to cut pieces out of
    // bytes.
    QCOMPARE(bytes.size(), expected.size());
    // Each real time is checked and then overwritten by the placeholder of the same 8 bytes, so
    // later offsets stay valid. For the two lines "a" and "b" the stamps lie at 0 and 15.
    for (int at = expected.indexOf("hh:mm:ss"); at >= 0; at = expected.indexOf("hh:mm:ss", at + 8)) {
        const QByteArray stamp = bytes.mid(at, 8);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(stamp).hasMatch(), stamp);
        const QTime time = QTime::fromString(QString::fromLatin1(stamp), Qt::TextDate);
        QVERIFY2(before <= time && time <= after, stamp);
        bytes.replace(at, 8, "hh:mm:ss");
    }
    QCOMPARE(bytes, expected);
}

void tst_TradeLog::plainFileWhereTheLogFolderBelongs()
{
    KelvoTest_DataHome home;
    // A plain file holding the name makes it impossible to create the folder.
    QVERIFY(writeFile(home.dirBase() + "log", "keep"));
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    openTradeLog();
    writeTradeLog(QStringLiteral("text"));
    // Restored before the checks, because a failing check returns at once and would leave the
    // handler installed.
    qInstallMessageHandler(previous);

    // The failure has to be silent: writing to an unopened QFile, for one, would make Qt print a
    // warning.
    QCOMPARE(messages, QStringList());
    QCOMPARE(entriesOf(home.dirBase()), QStringList{"log"});
    QCOMPARE(readAll(home.dirBase() + "log"), QByteArray("keep"));
}

void tst_TradeLog::withoutDirBaseNothingIsWritten()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString previousWork = QDir::currentPath();
    // A path built from an empty base would be relative, so the current folder is an empty one
    // where such a file would show.
    QVERIFY(QDir::setCurrent(work.path()));

    KelvoTest_DataHome home;
    openTradeLog();
    const QString earlierFile = logFile(home, 0);
    QVERIFY(QFile::exists(earlierFile));
    // An invalid QVariant removes the dynamic property.
    QCoreApplication::instance()->setProperty("DIRBASE", QVariant());
    openTradeLog();
    writeTradeLog(QStringLiteral("text"));
    QDir::setCurrent(previousWork);

    QCOMPARE(entriesOf(work.path()), QStringList());
    // The second open must let go of the file from the first, or the text would have landed here.
    QCOMPARE(readAll(earlierFile), QByteArray());
}

void tst_TradeLog::fullDayStartsTheLogAfresh()
{
    KelvoTest_DataHome home;
    const QString today = date();
    QVERIFY(QDir().mkpath(dayFolder(home)));
    QVERIFY(QDir().mkpath(home.dirBase() + "log/20000101"));
    QVERIFY(writeFile(home.dirBase() + "log/20000101/20000101_0.log", "old"));
    // Takes the numbers 0 to 9998, which is 9999 files.
    for (int n = 0; n < 9999; ++n)
        QVERIFY(writeFile(logFile(home, n), "taken"));

    openTradeLog();
    writeTradeLog(QStringLiteral("afresh"));
    if (date() != today)
        QSKIP("midnight passed during the test");

    // The clearing covers the whole log folder, so the other day's folder is gone too.
    QCOMPARE(entriesOf(home.dirBase() + "log"), QStringList{today});
    // The new file bears the last number, 9998, and does not start again at 0.
    QCOMPARE(entriesOf(dayFolder(home)), QStringList{today + "_9998.log"});
    QVERIFY(readAll(logFile(home, 9998)).endsWith("  :  afresh\n"));
}

void tst_TradeLog::createFileIfMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("a.log"));
    // The leading :: is needed because the test slot of the same name hides the free function;
    // removeDirTree below has the same need.
    QVERIFY(::createFileIfMissing(path));
    QVERIFY(QFile::exists(path));
    // The user's alone.
    QCOMPARE(QFileInfo(path).permissions()
                 & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                    | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(writeFile(path, "kept"));
    QVERIFY(!::createFileIfMissing(path));
    QCOMPARE(readAll(path), QByteArray("kept"));

    // A name that cannot be created still counts as free.
    QVERIFY(::createFileIfMissing(dir.filePath(QStringLiteral("missing/b.log"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/b.log"))));

    // A dangling link is taken: opening it would create its target.
    const QString target = dir.filePath(QStringLiteral("target.log"));
    // QFile::exists follows links and reports this one as missing, so a check by it alone would
    // take the name for free.
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("link.log"))));
    QVERIFY(!::createFileIfMissing(dir.filePath(QStringLiteral("link.log"))));
    QVERIFY(!QFile::exists(target));
}

void tst_TradeLog::removeDirTree_data()
{
    QTest::addColumn<QString>("kind");
    // removed is the expected return value, gone whether the path has vanished. A missing folder
    // counts as success.
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("gone");

    QTest::newRow("folder with contents") << "tree" << true << true;
    QTest::newRow("empty folder") << "empty" << true << true;
    QTest::newRow("missing folder") << "missing" << true << true;
    QTest::newRow("plain file is no folder") << "file" << false << false;
}

void tst_TradeLog::removeDirTree()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QFETCH(bool, gone);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("target"));
    // The "missing" row matches no branch and leaves the path uncreated.
    if (kind == "tree") {
        QVERIFY(QDir().mkpath(path + "/sub/deeper"));
        QVERIFY(writeFile(path + "/.hidden", "h"));
        QVERIFY(writeFile(path + "/sub/deeper/file", "f"));
        QVERIFY(writeFile(path + "/readonly", "r"));
        // Some platforms refuse to delete a read-only file until it is made writable.
        QVERIFY(QFile::setPermissions(path + "/readonly", QFileDevice::ReadOwner));
        // A dangling link does not "exist" for Qt, yet if it were left behind its folder could not
        // be removed.
        QVERIFY(QFile::link(path + "/nowhere", path + "/sub/dangling"));
    } else if (kind == "empty") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "file") {
        QVERIFY(writeFile(path, "f"));
    }
    QCOMPARE(::removeDirTree(path), removed);
    QCOMPARE(!QFileInfo::exists(path), gone);
}

void tst_TradeLog::removeDirTreeNeverFollowsLinks_data()
{
    QTest::addColumn<bool>("treeIsLink");

    QTest::newRow("links inside the tree") << false;
    QTest::newRow("the tree itself is a link") << true;
}

void tst_TradeLog::removeDirTreeNeverFollowsLinks()
{
    QFETCH(bool, treeIsLink);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside + "/inner"));
    QVERIFY(writeFile(outside + "/keep.txt", "keep"));
    // Changing permissions through a link alters its target, so a write bit appearing here would
    // betray that filelink was followed.
    QVERIFY(QFile::setPermissions(outside + "/keep.txt", QFileDevice::ReadOwner));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    if (treeIsLink) {
        QVERIFY(QFile::link(outside, tree));
    } else {
        QVERIFY(QDir().mkpath(tree + "/sub"));
        QVERIFY(QFile::link(outside, tree + "/folderlink"));
        QVERIFY(QFile::link(outside + "/keep.txt", tree + "/sub/filelink"));
    }

    QVERIFY(::removeDirTree(tree));
    // Asked separately because exists() looks at a link's target: a link left behind with its
    // target deleted would pass the next check.
    QVERIFY(!QFileInfo(tree).isSymLink());
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(entriesOf(outside), (QStringList{"inner", "keep.txt"}));
    QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("keep"));
    QCOMPARE(QFile::permissions(outside + "/keep.txt") & QFileDevice::WriteOwner, QFileDevice::Permissions());
}

// Provides the QCoreApplication whose DIRBASE property the tests use, without needing a display.
QTEST_GUILESS_MAIN(tst_TradeLog)
#include "tst_TradeLog.moc"
