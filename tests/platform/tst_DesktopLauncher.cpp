#include "KelvoPlatform_DesktopLauncher.h"
#include "KelvoPlatform_MachineZone.h"
#include "KelvoPlatform_OpenerRun.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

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
    void tokensReachTheOpenerThroughOwnersPage_data();
    void tokensReachTheOpenerThroughOwnersPage();
    void forwardingPageIsTheOwnersAlone();
    void pagesGoWithTheLauncher();
    void leftPagesGoAtStart_data();
    void leftPagesGoAtStart();
    void openerThatGivesUpIsTold_data();
    void openerThatGivesUpIsTold();
    void openerOutlivesTheWatch();
    void openerHasTheMachinesZone_data();
    void openerHasTheMachinesZone();

private:
    // An opener that writes its argument to a file and then, as browsers
    // and openers do, everything to its standard output and error; `then`
    // is the end of its script.
    QString writeOpener(const QString& name, bool executable, const QByteArray& then = QByteArray());
    // What the opener was handed, once it ran.
    QString handed(const QString& opener);

    QTemporaryDir m_folder;
    // The user's runtime folder during the test.
    QTemporaryDir m_runtime;
};

void tst_DesktopLauncher::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

QString tst_DesktopLauncher::handed(const QString& opener)
{
    QFile argument(opener + ".opened");
    if (!argument.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(argument.readAll());
}

QString tst_DesktopLauncher::writeOpener(const QString& name, bool executable, const QByteArray& then)
{
    const QString path = m_folder.filePath(name);
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write("#!/bin/sh\n"
                 "printf '%s' \"$1\" > \"$0.opened\"\n"
                 "echo \"opening $1\"\n"
                 "echo \"no browser for $1\" >&2\n");
    script.write(then);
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
    QByteArray forwarded;
    {
        KelvoTest_DebugCapture debug;
        KelvoPlatform_DesktopLauncher launcher(programs);
        opened = launcher.openUrl(kPage, {});
        // The opener's own output would arrive while it runs.
        if (!opener.isEmpty()) {
            // The file exists as soon as the opener's shell made it, before
            // the address is in it.
            QTRY_VERIFY_WITH_TIMEOUT(!handed(opener).isEmpty(), kKelvoTestPatienceMs);
            // Read while the launcher lives: the page goes with it.
            QFile forward(QUrl(handed(opener)).toLocalFile());
            if (forward.open(QIODevice::ReadOnly))
                forwarded = forward.readAll();
        }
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
        // The digest reaches the browser through the forwarding page only.
        const QUrl page(handed(opener));
        QVERIFY2(page.isLocalFile(), qPrintable(page.toString()));
        QVERIFY(!page.toString().contains(kDigest));
        QVERIFY(forwarded.contains(kPage.toString(QUrl::FullyEncoded).toHtmlEscaped().toUtf8()));
        QVERIFY(!QFile::exists(page.toLocalFile()));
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

void tst_DesktopLauncher::tokensReachTheOpenerThroughOwnersPage_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("digest in the query") << kPage.toString() << true;
    QTest::newRow("token in the fragment") << "https://127.0.0.1/b#token=abc" << true;
    QTest::newRow("user and password") << "http://demo:demo123@127.0.0.1/a" << true;
    QTest::newRow("plain address as it stands") << "http://127.0.0.1:9480/c/d.html" << false;
}

void tst_DesktopLauncher::tokensReachTheOpenerThroughOwnersPage()
{
    QFETCH(QString, url);
    QFETCH(bool, forwarded);
    const QString opener = writeOpener("recording-opener", true);
    QFile::remove(opener + ".opened");
    // A page that goes at once: its mode is read from the opener's side.
    KelvoPlatform_DesktopLauncher launcher({opener}, 0);
    QVERIFY(launcher.openUrl(QUrl(url), {}));
    QTRY_VERIFY_WITH_TIMEOUT(!handed(opener).isEmpty(), kKelvoTestPatienceMs);
    const QUrl got(handed(opener));
    if (!forwarded) {
        QCOMPARE(got, QUrl(url));
        return;
    }
    QVERIFY(got.isLocalFile());
    QCOMPARE(QFileInfo(got.toLocalFile()).absolutePath(), QFileInfo(m_runtime.path()).absoluteFilePath());
    for (const QString& secret : {kDigest, QStringLiteral("demo123"), QStringLiteral("token=")})
        QVERIFY2(!got.toString().contains(secret), qPrintable(got.toString()));
    // Removed after its lifetime, so no token stays behind on the disk.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(got.toLocalFile()), kKelvoTestPatienceMs);
}

void tst_DesktopLauncher::forwardingPageIsTheOwnersAlone()
{
    const QString opener = writeOpener("mode-opener", true);
    QFile::remove(opener + ".opened");
    KelvoPlatform_DesktopLauncher launcher({opener});
    QVERIFY(launcher.openUrl(kPage, {}));
    QTRY_VERIFY_WITH_TIMEOUT(!handed(opener).isEmpty(), kKelvoTestPatienceMs);
    const QString path = QUrl(handed(opener)).toLocalFile();
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0600);
    QVERIFY(QFile::remove(path));
}

void tst_DesktopLauncher::pagesGoWithTheLauncher()
{
    const QString opener = writeOpener("ending-opener", true);
    QStringList pages;
    {
        // The program ends long before the pages' lifetime is over.
        KelvoPlatform_DesktopLauncher launcher({opener});
        for (const QString& url : {kPage.toString(), QStringLiteral("https://127.0.0.1/b#token=abc")}) {
            QFile::remove(opener + ".opened");
            QVERIFY(launcher.openUrl(QUrl(url), {}));
            QTRY_VERIFY_WITH_TIMEOUT(!handed(opener).isEmpty(), kKelvoTestPatienceMs);
            pages.append(QUrl(handed(opener)).toLocalFile());
            QVERIFY(QFile::exists(pages.last()));
        }
    }
    for (const QString& page : qAsConst(pages))
        QVERIFY2(!QFile::exists(page), qPrintable(page));
}

void tst_DesktopLauncher::leftPagesGoAtStart_data()
{
    QTest::addColumn<QString>("name"); // "build:<pinyin>": a page the launcher wrote for that build
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    QTest::newRow("a page of a run that ended an hour ago") << "kelvo-page-aB3xYz.html" << 3600 << true;
    QTest::newRow("a page just past its lifetime") << "kelvo-page-q1W2e3.html" << 125 << true;
    QTest::newRow("another build's page it still serves") << "build:other" << 30 << false;
    QTest::newRow("another build's page of an hour ago") << "build:other" << 3600 << true;
    // Only the copy that holds the build's lock sweeps: no copy of the build
    // can still serve them.
    QTest::newRow("the build's page of a run killed a moment ago") << "build:kelvo" << 5 << true;
    QTest::newRow("the build's page of a run killed an hour ago") << "build:kelvo" << 3600 << true;
    QTest::newRow("a build named like the start of this one's") << "build:kelv" << 5 << false;
    QTest::newRow("another program's file") << "other-page-aB3xYz.html" << 3600 << false;
    QTest::newRow("a file that only starts alike") << "kelvo-page-aB3xYz.txt" << 3600 << false;
}

void tst_DesktopLauncher::leftPagesGoAtStart()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QString path = QDir(m_runtime.path()).filePath(name);
    if (name.startsWith("build:")) {
        const QString opener = writeOpener("sweep-opener", true);
        QFile::remove(opener + ".opened");
        KelvoPlatform_DesktopLauncher::setBuild(name.mid(6));
        {
            KelvoPlatform_DesktopLauncher launcher({opener});
            QVERIFY(launcher.openUrl(kPage, {}));
            QTRY_VERIFY_WITH_TIMEOUT(!handed(opener).isEmpty(), kKelvoTestPatienceMs);
            path = QUrl(handed(opener)).toLocalFile();
            QVERIFY(QFileInfo(path).fileName().startsWith("kelvo-page-"));
            QVERIFY(QFile::copy(path, path + ".left"));
        }
        // As a run that ended without its end (a kill) left it.
        QVERIFY(QFile::rename(path + ".left", path));
    } else {
        QFile page(path);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<!DOCTYPE html>");
    }
    QFile page(path);
    QVERIFY(page.open(QIODevice::ReadWrite));
    const QDateTime written = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds);
    QVERIFY(page.setFileTime(written, QFileDevice::FileModificationTime));
    page.close();

    KelvoPlatform_DesktopLauncher::setBuild("kelvo");
    KelvoPlatform_DesktopLauncher::removeOwnPages();
    QCOMPARE(!QFile::exists(path), removed);
    QFile::remove(path);
}

namespace {

// The opener runs the launcher still watches.
QList<QObject*> openerRuns()
{
    return QCoreApplication::instance()->findChildren<QObject*>(QLatin1String(KelvoPlatform_OpenerRun::kObjectName),
                                                                Qt::FindDirectChildrenOnly);
}

// Waits until no opener run is left, deleting what is deleted later as soon
// as Qt lets it, as a wait in a nested event loop does: one pass of the
// event loop at a time, then the deferred deletes.
bool noOpenerRunLeft()
{
    const QDeadlineTimer patience(kKelvoTestPatienceMs);
    while (!openerRuns().isEmpty()) {
        if (patience.hasExpired())
            return false;
        kelvoTestWaitForEvents(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace

void tst_DesktopLauncher::openerThatGivesUpIsTold_data()
{
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<int>("youngMs");
    QTest::addColumn<bool>("told");
    QTest::newRow("an opener that opens the page") << QByteArray("exit 0\n") << 60000 << false;
    // As the desktop's opener says without a browser installed.
    QTest::newRow("an opener without a browser behind it") << QByteArray("exit 1\n") << 60000 << true;
    QTest::newRow("an opener that cannot run its browser") << QByteArray("exit 127\n") << 60000 << true;
    QTest::newRow("an opener killed") << QByteArray("kill -9 $$\n") << 60000 << true;
    // A browser that ran for a while and then failed ends its own run.
    QTest::newRow("an opener ending with an error once it ran a while") << QByteArray("exit 1\n") << 0 << false;
}

void tst_DesktopLauncher::openerThatGivesUpIsTold()
{
    QFETCH(QByteArray, then);
    QFETCH(int, youngMs);
    QFETCH(bool, told);
    const QString opener = writeOpener("giving-up-opener", true, then);
    QFile::remove(opener + ".opened");
    KelvoPlatform_DesktopLauncher launcher({opener}, KelvoPlatform_DesktopLauncher::kForwardLifetimeMs, youngMs);
    int calls = 0;
    QVERIFY(launcher.openUrl(kPage, [&calls] { ++calls; }));
    QTRY_VERIFY_WITH_TIMEOUT(!handed(opener).isEmpty(), kKelvoTestPatienceMs);
    // A run is gone once its opener ended and what it had to say was said,
    // and says nothing after: all that is queued by then runs before the
    // row ends.
    QVERIFY(noOpenerRunLeft());
    QCOMPARE(calls, told ? 1 : 0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(calls, told ? 1 : 0);
}

void tst_DesktopLauncher::openerOutlivesTheWatch()
{
    // A browser that the opener became keeps running when the program ends
    // and its watch with it.
    const QString opener = writeOpener("lasting-opener", true, "echo $$ > \"$0.pid\"\nexec sleep 60\n");
    QFile::remove(opener + ".pid");
    KelvoPlatform_DesktopLauncher launcher({opener});
    int calls = 0;
    QVERIFY(launcher.openUrl(kPage, [&calls] { ++calls; }));
    // Once the line is whole.
    const auto openerPid = [&opener] {
        QFile written(opener + ".pid");
        const QByteArray line = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        return line.endsWith('\n') ? pid_t(line.trimmed().toLongLong()) : pid_t(0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(openerPid() > 0, kKelvoTestPatienceMs);
    const pid_t pid = openerPid();
    const QList<QObject*> runs = openerRuns();
    QCOMPARE(runs.size(), 1);
    // As the application's end deletes it.
    delete runs.first();
    QCOMPARE(::kill(pid, 0), 0);
    QCOMPARE(calls, 0);
    ::kill(pid, SIGKILL);
}

void tst_DesktopLauncher::openerHasTheMachinesZone_data()
{
    // The machine's TZ, or none.
    QTest::addColumn<QByteArray>("machine");
    QTest::addColumn<QString>("handed");
    QTest::newRow("a named zone") << QByteArray("America/New_York") << "America/New_York";
    QTest::newRow("a zone the machine cannot read") << QByteArray("Nowhere/Atlantis") << "Nowhere/Atlantis";
    QTest::newRow("no TZ at all") << QByteArray() << "unset";
}

void tst_DesktopLauncher::openerHasTheMachinesZone()
{
    // The process runs in the centre's zone; the browser it starts shows
    // the user's times.
    QFETCH(QByteArray, machine);
    QFETCH(QString, handed);
    const QByteArray before = qgetenv("TZ");
    if (machine.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", machine);
    KelvoPlatform_MachineZone::remember();
    qputenv("TZ", "<+08>-8");
    const QString opener = writeOpener("zone-opener", true, "printf '%s\\n' \"${TZ-unset}\" > \"$0.zone\"\n");
    QFile::remove(opener + ".zone");
    KelvoPlatform_DesktopLauncher launcher({opener});
    QVERIFY(launcher.openUrl(kPage, [] {}));
    const auto zone = [&opener] {
        QFile written(opener + ".zone");
        const QByteArray line = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        return line.endsWith('\n') ? QString::fromUtf8(line.chopped(1)) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!zone().isEmpty(), kKelvoTestPatienceMs);
    qputenv("TZ", before);
    KelvoPlatform_MachineZone::remember();
    QCOMPARE(zone(), handed);
}

QTEST_GUILESS_MAIN(tst_DesktopLauncher)
#include "tst_DesktopLauncher.moc"
