/*
 * Checks clocks that run on from a server time they were given, and show local time until then.
 * Exact readings cannot be predicted, so the tests take the local time before and after a call and
 * require the clock's answer to lie within those bounds. The login and price clocks are further
 * checked for being reachable through instance() while they exist and for keeping separate times.
 */
#include "KelvoAnalyst_ServerTimeSync.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class tst_ServerTimeSync : public QObject
{
    Q_OBJECT

private slots:
    void showsLocalTimeBeforeSync();
    void runsOnFromTheSyncedTime_data();
    void runsOnFromTheSyncedTime();
    void secondSyncReplacesFirst();
    void usableFromSeveralThreads();
    void clocksPublishThemselves();
};

void tst_ServerTimeSync::showsLocalTimeBeforeSync()
{
    const QDateTime before = QDateTime::currentDateTime();
    KelvoAnalyst_ServerTimeSync clock;
    const QDateTime read = clock.currentTime();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(read >= before);
    QVERIFY(read <= after);
}

void tst_ServerTimeSync::runsOnFromTheSyncedTime_data()
{
    QTest::addColumn<QDateTime>("server");

    QTest::newRow("ahead of local") << QDateTime(QDate(2030, 6, 1), QTime(10, 0, 0, 0));
    // The 300 ms pause carries this one over midnight, from 23:59:59.900 to at least 00:00:00.200
    // of the next day.
    QTest::newRow("behind local") << QDateTime(QDate(2001, 2, 3), QTime(23, 59, 59, 900));
}

void tst_ServerTimeSync::runsOnFromTheSyncedTime()
{
    QFETCH(QDateTime, server);

    KelvoAnalyst_ServerTimeSync clock;
    // The elapsed local time lies between what was measured around the
    // sync and around the read.
    const QDateTime beforeSync = QDateTime::currentDateTime();
    clock.setServerTime(server);
    const QDateTime afterSync = QDateTime::currentDateTime();
    QThread::msleep(300);
    const QDateTime beforeRead = QDateTime::currentDateTime();
    const QDateTime read = clock.currentTime();
    const QDateTime afterRead = QDateTime::currentDateTime();

    // If setting and reading took 1 ms each around a pause of exactly 300 ms, the lower bound
    // would be 300 and the upper 302.
    const qint64 elapsed = server.msecsTo(read);
    QVERIFY2(elapsed >= afterSync.msecsTo(beforeRead), qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed <= beforeSync.msecsTo(afterRead), qPrintable(QString::number(elapsed)));
    QVERIFY(elapsed >= 300);
}

void tst_ServerTimeSync::secondSyncReplacesFirst()
{
    KelvoAnalyst_ServerTimeSync clock;
    clock.setServerTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
    QThread::msleep(200);
    // Ten years before the first time, so anything left over from the first sync puts the elapsed
    // time far outside the bounds.
    const QDateTime second(QDate(2020, 7, 7), QTime(7, 7));
    const QDateTime beforeSync = QDateTime::currentDateTime();
    clock.setServerTime(second);
    const qint64 elapsed = second.msecsTo(clock.currentTime());
    const qint64 bound = beforeSync.msecsTo(QDateTime::currentDateTime());
    QVERIFY(elapsed >= 0);
    QVERIFY2(elapsed <= bound, qPrintable(QString::number(elapsed)));
}

void tst_ServerTimeSync::usableFromSeveralThreads()
{
    KelvoAnalyst_ServerTimeSync clock;
    const QDateTime base(QDate(2025, 1, 1), QTime(12, 0));
    clock.setServerTime(base);
    // The workers just count bad readings; the check itself is made on the main thread once they
    // are done.
    std::atomic<int> outOfRange{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The clock, the base and the counter are captured by reference and so must outlive the
        // threads; t is copied because the loop goes on changing it.
        threads.emplace_back([&clock, &base, &outOfRange, t]() {
            for (int i = 0; i < 2000; ++i) {
                // One thread sets the clock 20 times while all four read it. The base is the same
                // each time, so a correct reading stays between 0 and 60000 ms past it, with the
                // minute as room for a slow machine.
                if (t == 0 && i % 100 == 0)
                    clock.setServerTime(base);
                const qint64 offset = base.msecsTo(clock.currentTime());
                if (offset < 0 || offset > 60000)
                    ++outOfRange;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(outOfRange.load(), 0);
}

void tst_ServerTimeSync::clocksPublishThemselves()
{
    // Has to run before either clock is made, since it expects no instance yet.
    QVERIFY(!KelvoAnalyst_ServerTimeSyncLogin::instance());
    QVERIFY(!KelvoAnalyst_ServerTimeSyncPrice::instance());
    QObject pool;
    auto* login = new KelvoAnalyst_ServerTimeSyncLogin(&pool);
    auto* price = new KelvoAnalyst_ServerTimeSyncPrice(&pool);
    QCOMPARE(KelvoAnalyst_ServerTimeSyncLogin::instance(), login);
    QCOMPARE(KelvoAnalyst_ServerTimeSyncPrice::instance(), price);

    // Independent clocks: setting the login clock leaves the price clock local.
    login->setServerTime(QDateTime(QDate(2040, 1, 1), QTime(0, 0)));
    QVERIFY(login->currentTime().date().year() == 2040);
    // The five seconds cover the time between the two readings; a clock that shared the login time
    // would be years off.
    QVERIFY(qAbs(price->currentTime().msecsTo(QDateTime::currentDateTime())) < 5000);

    // Deleting one clock clears its own instance and leaves the other's in place.
    delete price;
    QVERIFY(!KelvoAnalyst_ServerTimeSyncPrice::instance());
    QCOMPARE(KelvoAnalyst_ServerTimeSyncLogin::instance(), login);
}

QTEST_GUILESS_MAIN(tst_ServerTimeSync)
#include "tst_ServerTimeSync.moc"
