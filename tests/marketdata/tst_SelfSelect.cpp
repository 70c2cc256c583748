/*
 * Checks that a user's chosen commodities, pairs of a market number and a code, survive in a file
 * of their own and that damaged or missing files do no harm to the list. Changes go through the
 * data pool, which writes them to the file named after the config's userId; the tests then compare
 * that file's bytes or load it into a new pool. The config, the pool and the data folder are made
 * anew before a test function or data row runs, so nothing carries over.
 */
#include "DirBase.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_DataHome.h"
#include "SelfSelectFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

using Entries = QList<SelfSelectEntry>;

// A self-select file: the count, then the entries, in the stream form of
// version 12.
QByteArray fileBytes(qint32 count, const Entries& entries)
{
    // The count is written as given, not taken from the list, so a file can claim three entries
    // and hold two.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // A fixed version keeps the expected bytes the same whichever Qt builds the test.
    stream.setVersion(QDataStream::Qt_4_6);
    stream << count;
    for (const SelfSelectEntry& entry : entries)
        stream << qint32(entry.first) << entry.second;
    return bytes;
}

// Highest byte first, as QDataStream writes by default: the shifts are 24, 16, 8 and 0, so 8
// becomes 00 00 00 08.
QByteArray raw32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// A QSet has no dependable order, so the entries are sorted by market and then code. Expected
// lists must be written in that order: {7, "AG"} before {9, "银"}.
Entries sorted(const QSet<SelfSelectEntry>& set)
{
    Entries list = set.values();
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Lets QtTest carry the list in a data column. The macro specialises a Qt template, so it stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Entries)

class tst_SelfSelect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTripPerUser();
    void fileForm();
    void addingTwiceWritesOneEntry();
    void removingAnAbsentEntryRewritesTheFile();
    void damagedFiles_data();
    void damagedFiles();
    void missingFileKeepsTheList();
    void failedWriteKeepsTheChangeInMemory();
    void noDataFolderWritesNothing();

private:
    QString path(int userId) const { return DirBase::filePath("selfselect.data" + QString::number(userId)); }
    void writeFile(int userId, const QByteArray& bytes);
    QByteArray readFile(int userId) const;

    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
    std::unique_ptr<KelvoAnalyst_DataPool> m_pool;
};

// The pool is given no config, yet its file follows m_config->userId, so the config is built
// first. User 42 is the one whose file most tests look at.
void tst_SelfSelect::init()
{
    m_home.reset(new KelvoTest_DataHome);
    QVERIFY(m_home->isValid());
    m_config.reset(new KelvoAnalyst_ConfigHelper(QStringLiteral("no-such-Configs.xml")));
    m_config->userId = 42;
    m_pool.reset(new KelvoAnalyst_DataPool);
}

// Takes down in the reverse order of init, so the pool goes while its config and data folder still
// exist.
void tst_SelfSelect::cleanup()
{
    m_pool.reset();
    m_config.reset();
    m_home.reset();
}

// WriteOnly truncates, so the file ends up with exactly these bytes. A failed check returns from
// this helper alone, with the test already marked as failed.
void tst_SelfSelect::writeFile(int userId, const QByteArray& bytes)
{
    QFile file(path(userId));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened reads the same as an empty one.
QByteArray tst_SelfSelect::readFile(int userId) const
{
    QFile file(path(userId));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_SelfSelect::roundTripPerUser()
{
    m_pool->setSelfSelect(7, "AG", true);
    m_pool->setSelfSelect(9, "银", true);
    QVERIFY(QFile::exists(path(42)));

    // As after a restart and a login of the same user.
    m_pool.reset(new KelvoAnalyst_DataPool);
    // A new pool starts without entries; they come with loadSelfSelect.
    QVERIFY(!m_pool->isSelfSelect(7, "AG"));
    m_pool->loadSelfSelect();
    QVERIFY(m_pool->isSelfSelect(7, "AG"));
    QVERIFY(m_pool->isSelfSelect(9, "银"));
    // Market and code count as a pair: 9 and "AG" both occur, but not together.
    QVERIFY(!m_pool->isSelfSelect(9, "AG"));
    QVERIFY(!m_pool->isSelfSelect(7, "ag"));

    // Another user on the machine has a list of his own.
    m_config->userId = 43;
    // User 43 has no file yet, and loading a missing file keeps the list, so it is this rebuild
    // that has to drop user 42's entries.
    m_pool->rebuildLuaDataPool();
    m_pool->loadSelfSelect();
    QVERIFY(!m_pool->isSelfSelect(7, "AG"));
    m_pool->setSelfSelect(1, "X", true);
    QVERIFY(QFile::exists(path(43)));

    m_config->userId = 42;
    m_pool->rebuildLuaDataPool();
    m_pool->loadSelfSelect();
    QVERIFY(m_pool->isSelfSelect(7, "AG"));
    QVERIFY(!m_pool->isSelfSelect(1, "X"));

    m_pool->setSelfSelect(7, "AG", false);
    m_pool.reset(new KelvoAnalyst_DataPool);
    m_pool->loadSelfSelect();
    QVERIFY(!m_pool->isSelfSelect(7, "AG"));
    QVERIFY(m_pool->isSelfSelect(9, "银"));
}

// The expected bytes are put together by hand, so the layout is checked without QDataStream on
// this side. Market -2 is FF FF FF FE, and two UTF-16 units make the length 4, for 16 bytes in
// all.
void tst_SelfSelect::fileForm()
{
    m_pool->setSelfSelect(-2, "Ab", true);
    // int32 count, int32 market, QString as a byte length and UTF-16BE.
    const QByteArray expected = raw32(1) + raw32(quint32(-2)) + raw32(4) + QByteArray("\0A\0b", 4);
    QCOMPARE(readFile(42), expected);
}

void tst_SelfSelect::addingTwiceWritesOneEntry()
{
    m_pool->setSelfSelect(7, "AG", true);
    m_pool->setSelfSelect(7, "AG", true);
    QCOMPARE(readFile(42), fileBytes(1, {{7, "AG"}}));
}

void tst_SelfSelect::removingAnAbsentEntryRewritesTheFile()
{
    m_pool->setSelfSelect(7, "AG", true);
    // Six stray bytes that would still be there if removing an unknown entry skipped the write.
    writeFile(42, "spoilt");
    m_pool->setSelfSelect(7, "AU", false);
    QCOMPARE(readFile(42), fileBytes(1, {{7, "AG"}}));
}

void tst_SelfSelect::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Entries>("loaded");

    const Entries two = {{7, "AG"}, {9, "银"}};
    const QByteArray complete = fileBytes(3, two);
    QTest::newRow("empty file") << QByteArray() << Entries();
    QTest::newRow("count cut short") << QByteArray("\0\0", 2) << Entries();
    QTest::newRow("count 3, two entries") << complete << two;
    QTest::newRow("count 3, third without a code") << complete + raw32(5) << two;
    QTest::newRow("count 3, third code cut short") << complete + raw32(5) + raw32(8) + QByteArray("\0C", 2) << two;
    QTest::newRow("repeated entry counts once") << fileBytes(3, {{7, "AG"}, {9, "银"}, {7, "AG"}}) << two;
    QTest::newRow("negative count") << fileBytes(-1, two) << Entries();
    // The count alone must not drive the reading: it stops where the data ends and keeps the two
    // whole entries.
    QTest::newRow("huge count") << fileBytes(0x7fffffff, two) << two;
    // The length is even, so what rules the entry out is that just 64 bytes follow it.
    QTest::newRow("code of two gigabytes")
        << fileBytes(3, two) + raw32(5) + raw32(0x7ffffffe) + QByteArray(64, 'x') << two;
    QTest::newRow("odd code length") << fileBytes(3, two) + raw32(5) + raw32(3) + QByteArray("abc") << two;
    // The first four letters read as a large positive count, but the first code's length, taken
    // from "his ", is far beyond the end, so no entry is complete.
    QTest::newRow("a text file") << QByteArray("hello, this is not a list of commodities\n") << Entries();
}

void tst_SelfSelect::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Entries, loaded);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(sorted(SelfSelectFile::read(&buffer)), loaded);

    // Through the pool, a list in memory is replaced by what the file holds.
    m_pool->setSelfSelect(1, "OLD", true);
    // Comes after setSelfSelect, whose own write would otherwise replace the damaged bytes.
    writeFile(42, bytes);
    m_pool->loadSelfSelect();
    QVERIFY(!m_pool->isSelfSelect(1, "OLD"));
    for (const SelfSelectEntry& entry : loaded)
        QVERIFY(m_pool->isSelfSelect(entry.first, entry.second));
}

// Unlike an empty file, which clears the list, a missing one leaves it as it was.
void tst_SelfSelect::missingFileKeepsTheList()
{
    m_pool->setSelfSelect(7, "AG", true);
    m_config->userId = 77;
    m_pool->loadSelfSelect();
    QVERIFY(m_pool->isSelfSelect(7, "AG"));
    QVERIFY(!QFile::exists(path(77)));
}

void tst_SelfSelect::failedWriteKeepsTheChangeInMemory()
{
    // A folder where the file should be: the file cannot be written.
    QVERIFY(QDir().mkpath(path(42)));
    m_pool->setSelfSelect(7, "AG", true);
    QVERIFY(m_pool->isSelfSelect(7, "AG"));
    QVERIFY(QFileInfo(path(42)).isDir());
    // The folder cannot be read as a file either, so loading keeps the list too.
    m_pool->loadSelfSelect();
    QVERIFY(m_pool->isSelfSelect(7, "AG"));
}

void tst_SelfSelect::noDataFolderWritesNothing()
{
    QTemporaryDir current;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    // An invalid QVariant removes the property. The working folder is an empty temporary one by
    // now, so a file written to a relative path would show up there.
    QCoreApplication::instance()->setProperty("DIRBASE", QVariant());
    m_pool->setSelfSelect(7, "AG", true);
    // Restored before the checks, because a failed check returns at once.
    QDir::setCurrent(previous);

    QVERIFY(m_pool->isSelfSelect(7, "AG"));
    QCOMPARE(QDir(current.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(tst_SelfSelect)
#include "tst_SelfSelect.moc"
