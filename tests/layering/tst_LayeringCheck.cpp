/*
 * Runs the layering script as a child process once per row of addedFile_data() and compares its
 * exit code and output with what the row expects. Each row works on its own temporary copy of the
 * fixture tree, so a file added for one row is not there for the next.
 */
#include "KelvoTest_WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// scripts/check-layering.py on a small tree of the program's folders
// (tests/fixtures/layering): the tree as it is passes, a file added with an
// include against the layers fails, naming the file, line and edge.
class tst_LayeringCheck : public QObject
{
    Q_OBJECT

private slots:
    void addedFile_data();
    void addedFile();
};

namespace {

bool copyTree(const QString& from, const QString& to)
{
    // Only files are listed, so a folder without files is not recreated. mkpath() also succeeds
    // where the folder exists, but QFile::copy() overwrites nothing, so the target has to be a
    // fresh tree.
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

} // namespace

void tst_LayeringCheck::addedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("reported");

    QTest::newRow("nothing added") << QString() << QByteArray() << 0 << QByteArray();
    QTest::newRow("a lower layer reaching up")
        << "common/Back.cpp" << QByteArray("#include \"Base.h\"\n#include \"Record.h\"\n") << 1
        << QByteArray("common/Back.cpp:2: common -> marketdata (Record.h) is no allowed edge");
    QTest::newRow("a back edge from a subfolder, by a relative path")
        << "trade/session/Up.h" << QByteArray("#pragma once\n#  include \"../../script/Binding.h\"\n") << 1
        << QByteArray("trade/session/Up.h:2: trade/session -> script (../../script/Binding.h) is no allowed edge");
    QTest::newRow("the trade session reaching up to the order dialogs")
        << "trade/session/Back.cpp" << QByteArray("#include \"Dialog.h\"\n") << 1
        << QByteArray("trade/session/Back.cpp:1: trade/session -> trade/orderentry (Dialog.h) is no allowed edge");
    QTest::newRow("the order dialogs reaching up to the account views")
        << "trade/orderentry/Back.cpp" << QByteArray("#include \"Session.h\"\n#include \"View.h\"\n") << 1
        << QByteArray("trade/orderentry/Back.cpp:2: trade/orderentry -> trade/views (View.h) is no allowed edge");
    QTest::newRow("the account views opening an order dialog")
        << "trade/views/Rows.cpp" << QByteArray("#include \"Dialog.h\"\n") << 0 << QByteArray();
    QTest::newRow("an edge down the layers")
        << "mainwindow/More.h" << QByteArray("#include \"Base.h\"\n") << 0 << QByteArray();
    QTest::newRow("a named exception: the pool's script mirror")
        << "marketdata/Mirror.cpp" << QByteArray("#include \"Binding.h\"\n") << 0 << QByteArray();
    // The added header includes nothing itself: the row checks that the tree still passes once a
    // second Binding.h exists.
    QTest::newRow("a folder's own header before one of the same name elsewhere")
        << "network/Binding.h" << QByteArray("#pragma once\n") << 0 << QByteArray();
}

void tst_LayeringCheck::addedFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, reported);

    QTemporaryDir tree;
    QVERIFY(copyTree(QStringLiteral(KELVO_LAYERING_FIXTURE), tree.path()));
    // `added` closes at the end of this block, which flushes the text to disk before the script
    // starts reading.
    if (!file.isEmpty()) {
        QFile added(tree.filePath(file));
        QVERIFY(QDir().mkpath(QFileInfo(added).path()));
        QVERIFY(added.open(QIODevice::WriteOnly));
        added.write(text);
    }

    QProcess check;
    // Merged, so that a Python traceback lands in `output` too and is printed when a check fails.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("python3"), {QStringLiteral(KELVO_LAYERING_SCRIPT), tree.path()});
    // Also false when python3 cannot be started.
    QVERIFY(check.waitForFinished(kKelvoTestPatienceMs));
    const QByteArray output = check.readAll();
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QVERIFY2(check.exitCode() == exitCode, output.constData());
    // Exit code 1 alone would not do, as Python also ends with 1 on an uncaught exception; the
    // message shows that the script found the edge.
    if (!reported.isEmpty())
        QVERIFY2(output.contains(reported), output.constData());
    else
        QVERIFY2(!output.contains("no allowed edge"), output.constData());
}

QTEST_GUILESS_MAIN(tst_LayeringCheck)

#include "tst_LayeringCheck.moc"
