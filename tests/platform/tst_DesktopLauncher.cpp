#include "KelvoPlatform_DesktopLauncher.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_StderrCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An address as the account page is opened: the query carries a digest.
const QString kDigest = QStringLiteral("9F-86-D0-81-88-4C-7D-65-9A-2F-EA-A0-C5-5A-D0-15");
const QUrl kPage(QStringLiteral("http://127.0.0.1:9480/account/modpwd.aspx?logname=demo&pwd=") + kDigest);

} // namespace

class tst_DesktopLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secretsStayOffTheTerminal_data();
    void secretsStayOffTheTerminal();
    void loggableAddressesLoseTheirSecrets_data();
    void loggableAddressesLoseTheirSecrets();

private:
    // An opener that writes its argument to a file and then, as browsers
    // and openers do, everything to its standard output and error.
    QString writeOpener(const QString& name, bool executable);

    QTemporaryDir m_folder;
};

void tst_DesktopLauncher::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

QString tst_DesktopLauncher::writeOpener(const QString& name, bool executable)
{
    const QString path = m_folder.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write("#!/bin/sh\n"
                 "printf '%s' \"$1\" > \"$0.opened\"\n"
                 "echo \"opening $1\"\n"
                 "echo \"no browser for $1\" >&2\n");
    script.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    script.setPermissions(permissions);
    return path;
}

void tst_DesktopLauncher::secretsStayOffTheTerminal_data()
{
    QTest::addColumn<QStringList>("programs");
    // The opener that gets the page, or none.
    QTest::addColumn<QString>("opener");

    const QString talking = writeOpener("talking-opener", true);
    const QString notRunnable = writeOpener("not-runnable", false);
    QTest::newRow("an opener that prints the address") << QStringList{talking} << talking;
    QTest::newRow("the first opener cannot run: the next one opens")
        << QStringList{notRunnable, QStringLiteral("no-such-opener-here"), talking} << talking;
    QTest::newRow("no opener at all") << QStringList{notRunnable, QStringLiteral("no-such-opener-here")} << QString();
}

void tst_DesktopLauncher::secretsStayOffTheTerminal()
{
    QFETCH(QStringList, programs);
    QFETCH(QString, opener);
    QFile::remove(opener + ".opened");

    KelvoTest_StderrCapture stderrCapture;
    QStringList messages;
    bool opened = false;
    {
        KelvoTest_DebugCapture debug;
        KelvoPlatform_DesktopLauncher launcher(programs);
        opened = launcher.openUrl(kPage);
        // The opener's own output would arrive while it runs.
        if (!opener.isEmpty())
            QTRY_VERIFY(QFile::exists(opener + ".opened"));
        QTest::qWait(200);
        messages = debug.lines();
    }
    const QByteArray written = stderrCapture.text();

    QCOMPARE(opened, !opener.isEmpty());
    if (opener.isEmpty()) {
        // Why the page did not open, with the address it was.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().contains(QStringLiteral("http://127.0.0.1:9480/account/modpwd.aspx")),
                 qPrintable(messages.first()));
    } else {
        QFile argument(opener + ".opened");
        QVERIFY(argument.open(QIODevice::ReadOnly));
        QCOMPARE(QUrl(QString::fromUtf8(argument.readAll())), kPage);
    }
    for (const QString& secret : {kDigest, QStringLiteral("pwd=")}) {
        QVERIFY2(!written.contains(secret.toUtf8()), written.constData());
        QVERIFY2(!messages.join('\n').contains(secret), qPrintable(messages.join('\n')));
    }
}

void tst_DesktopLauncher::loggableAddressesLoseTheirSecrets_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("loggable");
    QTest::newRow("query") << kPage.toString() << "http://127.0.0.1:9480/account/modpwd.aspx";
    QTest::newRow("user and password") << "http://demo:demo123@127.0.0.1/a"
                                       << "http://127.0.0.1/a";
    QTest::newRow("token in the fragment") << "https://127.0.0.1/b#token=abc"
                                           << "https://127.0.0.1/b";
    QTest::newRow("nothing to remove") << "http://127.0.0.1:9480/c/d.html"
                                       << "http://127.0.0.1:9480/c/d.html";
}

void tst_DesktopLauncher::loggableAddressesLoseTheirSecrets()
{
    QFETCH(QString, url);
    QFETCH(QString, loggable);
    QCOMPARE(KelvoPlatform_DesktopLauncher::loggable(QUrl(url)), loggable);
}

QTEST_GUILESS_MAIN(tst_DesktopLauncher)
#include "tst_DesktopLauncher.moc"
