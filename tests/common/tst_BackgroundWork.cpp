#include "BackgroundWork.h"
#include "KelvoTest_ThreadEnd.h"
#include "KelvoTest_WaitFor.h"

#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

// Pieces of work held where the test wants them: each, once started, says
// so and waits until let go.
struct Gate
{
    QSemaphore started;
    QSemaphore open;

    std::function<void()> heldWork(std::atomic<int>* done)
    {
        return [this, done] {
            started.release();
            open.acquire();
            ++*done;
        };
    }
};

} // namespace

// Work away from the GUI thread with its ending back in it: many pieces
// end each once, and an owner that goes, or a program that ends, while a
// piece runs is never held by it.
class tst_BackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void everyPieceEndsOnceInTheOwnersThread();
    void ownerGoingWhilePiecesRunIsNotHeld_data();
    void ownerGoingWhilePiecesRunIsNotHeld();
    void endingMayDeleteTheOwner();
    void theEndWaitsForAbandonedPiecesWithinItsBound();
};

void tst_BackgroundWork::everyPieceEndsOnceInTheOwnersThread()
{
    BackgroundWork work;
    const int pieces = 64;
    std::atomic<int> done{0};
    QVector<int> endings(pieces);
    QVector<QThread*> workThreads(pieces);
    QVector<QThread*> endingThreads(pieces);
    for (int i = 0; i < pieces; ++i) {
        work.run(
            [&done, &workThreads, i] {
                workThreads[i] = QThread::currentThread();
                ++done;
            },
            [&endings, &endingThreads, i] {
                ++endings[i];
                endingThreads[i] = QThread::currentThread();
            });
    }
    QVERIFY(kelvoTestWaitFor([&work] { return work.running() == 0; }, kKelvoTestPatienceMs));
    QCOMPARE(done.load(), pieces);
    for (int i = 0; i < pieces; ++i) {
        QCOMPARE(endings.at(i), 1);
        QCOMPARE(endingThreads.at(i), QThread::currentThread());
        QVERIFY(workThreads.at(i) != QThread::currentThread());
    }
}

void tst_BackgroundWork::ownerGoingWhilePiecesRunIsNotHeld_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("ended");
    QTest::newRow("one piece in its work") << 1 << 0;
    QTest::newRow("many pieces in their work") << 8 << 0;
    QTest::newRow("pieces ended, their endings not yet run, beside one in its work") << 1 << 4;
}

void tst_BackgroundWork::ownerGoingWhilePiecesRunIsNotHeld()
{
    QFETCH(int, held);
    QFETCH(int, ended);
    Gate gate;
    std::atomic<int> done{0};
    std::atomic<int> endings{0};
    auto work = std::make_unique<BackgroundWork>();
    for (int i = 0; i < ended; ++i)
        work->run([&done] { ++done; }, [&endings] { ++endings; });
    for (int i = 0; i < held; ++i)
        work->run(gate.heldWork(&done), [&endings] { ++endings; });
    QVERIFY(gate.started.tryAcquire(held, 60000));
    // The quick ones have ended; their endings wait in the event queue.
    while (done.load() < ended)
        QThread::msleep(1);
    QCOMPARE(work->running(), held + ended);

    // The owner goes while its pieces are in their work: at once.
    kelvoTestDestroyWatched([&work] { work.reset(); }, "the owner of running work");
    gate.open.release(held);
    QVERIFY(BackgroundWork::waitForAbandoned(60000));
    QCOMPARE(done.load(), held + ended);
    // The abandoned threads delete themselves; no ending ever runs.
    QVERIFY(kelvoTestWaitFor(
        [] {
            const QObject* rest
                = QCoreApplication::instance()->findChild<QObject*>(QStringLiteral("kelvo_BackgroundWork_abandoned"));
            return !rest || rest->findChildren<QThread*>().isEmpty();
        },
        kKelvoTestPatienceMs));
    QCoreApplication::processEvents();
    QCOMPARE(endings.load(), 0);
}

void tst_BackgroundWork::endingMayDeleteTheOwner()
{
    auto* work = new BackgroundWork;
    QPointer<BackgroundWork> watched(work);
    bool ended = false;
    work->run([] {}, [work, &ended] {
        ended = true;
        delete work;
    });
    QVERIFY(kelvoTestWaitFor([&watched] { return watched.isNull(); }, kKelvoTestPatienceMs));
    QVERIFY(ended);
}

void tst_BackgroundWork::theEndWaitsForAbandonedPiecesWithinItsBound()
{
    Gate gate;
    std::atomic<int> done{0};
    {
        BackgroundWork work;
        work.run(gate.heldWork(&done), [] { QFAIL("an abandoned piece's ending ran"); });
        QVERIFY(gate.started.tryAcquire(1, 60000));
    }
    // Still held: the end's wait runs out and says so.
    QVERIFY(!BackgroundWork::waitForAbandoned(50));
    gate.open.release();
    QVERIFY(BackgroundWork::waitForAbandoned(60000));
    QCOMPARE(done.load(), 1);
}

QTEST_GUILESS_MAIN(tst_BackgroundWork)
#include "tst_BackgroundWork.moc"
