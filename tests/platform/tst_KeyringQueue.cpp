/*
 * Runs store, remove, replace and find calls through the one keyring queue over a memory keyring,
 * then ends the queue and checks what reached the keyring and what was logged. One test lets the
 * keyring answer at once, the other holds its first call across end() and releases it afterwards.
 * Both fetch the queue from instance() anew, so it has to take work again after an earlier end().
 */
#include "KelvoPlatform_KeyringQueue.h"
#include "KelvoTest_DebugCapture.h"
#include "KelvoTest_MemoryKeyring.h"
#include "KelvoTest_WaitFor.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QtTest>

// The keyring queue's end: within its bound whatever the keyring does, the
// writes it could not make dropped and logged, never their passwords.
class tst_KeyringQueue : public QObject
{
    Q_OBJECT

private slots:
    void anAnsweringKeyringGetsItsWritesBeforeTheEnd();
    void aHeldKeyringNeverHoldsTheEnd_data();
    void aHeldKeyringNeverHoldsTheEnd();
};

void tst_KeyringQueue::anAnsweringKeyringGetsItsWritesBeforeTheEnd()
{
    KelvoTest_MemoryKeyring keyring;
    KelvoPlatform_KeyringQueue* queue = KelvoPlatform_KeyringQueue::instance();
    queue->store(QStringLiteral("kq"), QStringLiteral("u1"), QStringLiteral("secret-one"));
    queue->remove(QStringLiteral("kq"), QStringLiteral("u2"));
    // Log capture starts after the calls are queued and before end(), so it sees what the end
    // itself logs. Writes that were made leave no "keyring:" line.
    KelvoTest_DebugCapture capture;
    bool afterLastCall = false;
    // The flag is a plain bool read right after end(): with an answering keyring the callback has
    // to run before end() returns.
    KelvoPlatform_KeyringQueue::end([&afterLastCall] { afterLastCall = true; });
    QVERIFY(afterLastCall);
    QVERIFY(!capture.text().contains(QStringLiteral("keyring:")));
    // The order counts too: writes reach the keyring in the order they were queued.
    QCOMPARE(keyring.takeWrites(), QStringList({"store u1", "remove u2"}));
}

void tst_KeyringQueue::aHeldKeyringNeverHoldsTheEnd_data()
{
    QTest::addColumn<bool>("lookupFirst");
    QTest::addColumn<QStringList>("writesAfterRelease");
    QTest::addColumn<QStringList>("logged");
    // The store is already inside the keyring when the end comes, so it can't be taken back: it is
    // logged as not finished and still takes effect on release. The two behind it are dropped.
    QTest::newRow("a held write ends when released, nothing after it")
        << false << QStringList({"store u1"})
        << QStringList({"not finished: \"store u1\"", "dropped: \"remove u2\"", "dropped: \"replace u3\""});
    QTest::newRow("a held lookup answers nobody, every write dropped")
        << true << QStringList()
        << QStringList({"dropped: \"store u1\"", "dropped: \"remove u2\"", "dropped: \"replace u3\""});
}

void tst_KeyringQueue::aHeldKeyringNeverHoldsTheEnd()
{
    QFETCH(bool, lookupFirst);
    QFETCH(QStringList, writesAfterRelease);
    QFETCH(QStringList, logged);

    // A keyring whose service hangs or waits for an unlock nobody answers.
    KelvoTest_MemoryKeyring keyring;
    keyring.setSecret(QStringLiteral("kq"), QStringLiteral("u0"), QStringLiteral("secret-zero"));
    // Held before anything is queued, so the very first call gets stuck and the rest pile up
    // behind it.
    keyring.hold();
    KelvoPlatform_KeyringQueue* queue = KelvoPlatform_KeyringQueue::instance();
    bool answered = false;
    QObject receiver;
    auto lookup = [&] {
        queue->find(QStringLiteral("kq"), {QStringLiteral("u0")}, &receiver,
                    [&answered](const QString&, const QString&) { answered = true; });
    };
    // The lookup goes either before or after the first write, which decides the call that gets
    // stuck: the find, or "store u1".
    if (lookupFirst)
        lookup();
    queue->store(QStringLiteral("kq"), QStringLiteral("u1"), QStringLiteral("secret-one"));
    if (!lookupFirst)
        lookup();
    queue->remove(QStringLiteral("kq"), QStringLiteral("u2"));
    queue->replace(QStringLiteral("kq"), QStringLiteral("u3"), QStringLiteral("secret-three"));
    // Wait until the first call is inside the keyring. If end() came sooner, "store u1" could
    // still be queued and would be logged as dropped, not as unfinished.
    QTRY_COMPARE_WITH_TIMEOUT(keyring.waitingCalls(), 1, kKelvoTestPatienceMs);

    KelvoTest_DebugCapture capture;
    QAtomicInt afterLastCall(0);
    QElapsedTimer clock;
    clock.start();
    KelvoPlatform_KeyringQueue::end([&afterLastCall] { afterLastCall.storeRelease(1); });
    // The bound, plus room for a machine busy with other work.
    QVERIFY2(clock.elapsed() < KelvoPlatform_KeyringQueue::kEndWaitMs + 3000,
             qPrintable(QString::number(clock.elapsed())));
    // The end leaves the stuck call where it is, and the callback has to wait for that call.
    QCOMPARE(keyring.waitingCalls(), 1);
    QCOMPARE(afterLastCall.loadAcquire(), 0);
    const QString log = capture.text();
    for (const QString& line : logged)
        QVERIFY2(log.contains(line), qPrintable(log));
    // Three lines in both rows: the lookup is a read, so its loss isn't logged.
    QCOMPARE(log.count(QStringLiteral("keyring:")), logged.size());
    QVERIFY(!log.contains(QStringLiteral("secret")));

    // Unlocked later: the call it held ends, nothing queued behind it runs.
    keyring.release();
    // Here the callback comes after end() has returned, hence the atomic flag and the wait.
    QTRY_COMPARE_WITH_TIMEOUT(afterLastCall.loadAcquire(), 1, kKelvoTestPatienceMs);
    QCOMPARE(keyring.takeWrites(), writesAfterRelease);
    // Gives an answer posted to the receiver its chance to arrive before checking that none does.
    QCoreApplication::processEvents();
    QVERIFY(!answered);
}

QTEST_MAIN(tst_KeyringQueue)
#include "tst_KeyringQueue.moc"
