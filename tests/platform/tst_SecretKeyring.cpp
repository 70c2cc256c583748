/*
 * Stores, finds, replaces and removes passwords through the desktop keyring, each addressed by a
 * build name and a user name. The tests share one running keyring, so entries they leave behind
 * stay for the next and each test uses user names of its own. The last test takes the session bus
 * away through the environment and expects calls to fail rather than raise or hang.
 */
#include "KelvoPlatform_SecretKeyring.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

// The desktop keyring against gnome-keyring on a private session bus (the
// test's runner starts both).
class tst_SecretKeyring : public QObject
{
    Q_OBJECT

private slots:
    void storeFindReplaceRemove();
    void buildsAndUsersAreApart();
    void noBusNoKeyring();
};

void tst_SecretKeyring::storeFindReplaceRemove()
{
    KelvoPlatform_SecretKeyring keyring;
    QVERIFY(keyring.isAvailable());
    // Non-ASCII characters and quotes have to survive the round trip unchanged.
    const QString password = QStringLiteral("Secret-密码-\"1\"");
    QVERIFY(keyring.store("kelvo", "u1", password));
    QCOMPARE(keyring.find("kelvo", "u1"), password);
    // A second store under the same build and user replaces the first password.
    QVERIFY(keyring.store("kelvo", "u1", QStringLiteral("second")));
    QCOMPARE(keyring.find("kelvo", "u1"), QStringLiteral("second"));
    QVERIFY(keyring.remove("kelvo", "u1"));
    // A missing entry is a null string, which tells it from a stored empty password.
    QVERIFY(keyring.find("kelvo", "u1").isNull());
    // Removing what is not there is no failure.
    QVERIFY(keyring.remove("kelvo", "u1"));

    // The keyring's files never hold the password in the clear.
    QVERIFY(keyring.store("kelvo", "u2", QStringLiteral("clear-text-canary")));
    QDirIterator files(qEnvironmentVariable("XDG_DATA_HOME"), QDir::Files, QDirIterator::Subdirectories);
    int seen = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("clear-text-canary"), qPrintable(file.fileName()));
        ++seen;
    }
    // Without this the search would also pass on an empty or wrong folder, having read no file.
    QVERIFY(seen > 0);
}

void tst_SecretKeyring::buildsAndUsersAreApart()
{
    KelvoPlatform_SecretKeyring keyring;
    QVERIFY(keyring.store("kelvo", "same", QStringLiteral("a")));
    QVERIFY(keyring.store("other", "same", QStringLiteral("b")));
    QVERIFY(keyring.store("kelvo", "same2", QStringLiteral("c")));
    QCOMPARE(keyring.find("kelvo", "same"), QStringLiteral("a"));
    QCOMPARE(keyring.find("other", "same"), QStringLiteral("b"));
    // The removal must match on both names: "same" of the other build goes, "same" of this one
    // stays.
    QVERIFY(keyring.remove("other", "same"));
    QCOMPARE(keyring.find("kelvo", "same"), QStringLiteral("a"));
    QCOMPARE(keyring.find("kelvo", "same2"), QStringLiteral("c"));
}

void tst_SecretKeyring::noBusNoKeyring()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // With the address unset, a bus client may still look for a socket in the runtime folder, so
    // that points to an empty folder.
    QTemporaryDir empty;
    qputenv("XDG_RUNTIME_DIR", empty.path().toLocal8Bit());
    KelvoPlatform_SecretKeyring keyring;
    // Results are only collected here and checked once the environment is back, because a failing
    // QVERIFY returns from the function at once and would leave later code without a bus.
    const bool available = keyring.isAvailable();
    const bool stored = keyring.store("kelvo", "u3", QStringLiteral("x"));
    const QString found = keyring.find("kelvo", "a");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime);
    QVERIFY(!available);
    QVERIFY(!stored);
    QVERIFY(found.isNull());
    // Asked with the bus address back: the refused store left nothing behind.
    QVERIFY(keyring.find("kelvo", "u3").isNull());
}

QTEST_GUILESS_MAIN(tst_SecretKeyring)
#include "tst_SecretKeyring.moc"
