/*
 * Checks a pooled asynchronous downloader and its blocking relatives against local servers that
 * answer well, fail, hold back, trickle or break off. Asynchronous tests take a Tovi_HttpDownload
 * from a Tovi_HttpDownloadPool, attach a DoneLog, call startGetFile and run the event loop until
 * done is logged. Blocking tests call innerGetfile or getHttpResult and look at what comes back.
 * Targets usually hold earlier bytes, so that a failed or abandoned transfer can be shown to leave
 * them alone. Stop flags are passed by address and raised from other threads, so a flag has to
 * outlive both the call and the thread.
 */
#include "FunctionThread.h"
#include "GbkCodec.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTest_ProcessStall.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_TcpServer.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_Http.h"
#include "Tovi_HttpDownload.h"
#include "Tovi_HttpDownloadPool.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Responder = KelvoTest_HttpResponder;
// QFETCH and addColumn carry values in a QVariant, which needs the type declared. The macro has to
// stand at global scope, before the first use.
Q_DECLARE_METATYPE(Responder::Response)

namespace {

// The generator is seeded with the size, so the same size gives the same bytes in every run and a
// failure can be repeated.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(size);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Comparing digests keeps a mismatch between bodies of megabytes down to 32 hex characters a side.
QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// A file that can't be opened gives a marker instead of an empty array, so a missing file and an
// empty one don't compare equal.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is closed, and so flushed, when it leaves scope; the bytes are on disk before the
// caller starts a transfer.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A responder serving target, and a temporary folder in which the file to
// fetch already holds an earlier copy.
struct ServedFile
{
    ServedFile(const QString& target, const Responder::Response& response, const QString& fileName,
               const QByteArray& previous)
        : url(web.url(target))
        , path(dir.filePath(fileName))
    {
        web.setResponse(target, response);
        writeFile(path, previous);
    }
    // The order of these members matters: they are initialised as declared, and url is made from
    // web, path from dir.
    Responder web;
    QTemporaryDir dir;
    const QString url;
    const QString path;
};

// An answer a stalled peer keeps for good: what ends a call waiting for it
// is the call's own flag, its owner going or its own time-out.
Responder::Response stalled()
{
    Responder::Response response = Responder::ok("late");
    // A held answer waits until the test calls release() on its responder. Until then its
    // connection is among heldConnections(), which tests use to learn that the request has
    // arrived.
    response.held = true;
    return response;
}

// The bound of a call given up by its flag or its owner: the call's own
// time-out is set twice as long, so one that returns sooner was not ended
// by it.
constexpr int kStalledMs = 20000;

// What one download emitted, in both payload forms.
struct DoneLog
{
    // Attach the log before the event loop runs again, or a done may pass unseen. The lambdas
    // write through this, so the log has to stay in place while the download can still emit.
    explicit DoneLog(Tovi_HttpDownload* download)
        : progress(download, &Tovi_HttpDownload::progress)
    {
        // done is overloaded on its payload, so the signal has to be picked by its full parameter
        // list.
        QObject::connect(download,
                         QOverload<int, bool, const QString&, QSharedPointer<QByteArray>>::of(&Tovi_HttpDownload::done),
                         [this](int session, bool error, const QString& text, QSharedPointer<QByteArray> data) {
                             sessions.append(session);
                             errors.append(error);
                             errorTexts.append(text);
                             bytes.append(data);
                         });
        // The text form goes only into texts. One finished download therefore makes count() 1, not
        // 2, and a test can check that both forms came.
        QObject::connect(download,
                         QOverload<int, bool, const QString&, QSharedPointer<QString>>::of(&Tovi_HttpDownload::done),
                         [this](int, bool, const QString&, QSharedPointer<QString> data) { texts.append(data); });
    }
    int count() const { return sessions.size(); }

    // Counts progress signals and keeps their arguments, so a test can read the last one or show
    // that there were none.
    KelvoTest_SignalWaiter progress;
    QList<int> sessions;
    QList<bool> errors;
    QStringList errorTexts;
    QList<QSharedPointer<QByteArray>> bytes;
    QList<QSharedPointer<QString>> texts;
};

// The ways a transfer is given up.
enum Abandon { OwnFlag, PoolFlag, PoolFlagForAll, BlockingFile, BlockingGet };

// The downloaders of the library, as their users make them.
enum Downloader { InMemory, IntoFile, FromPool, BlockingIntoFile, BlockingGetResult };

// Raises a flag from another thread after a while.
std::unique_ptr<QThread> raiseLater(bool* flag, int ms)
{
    // The lambda keeps just the address of the flag, so the caller has to keep the flag alive
    // until it has waited for the returned thread.
    std::unique_ptr<QThread> thread(new FunctionThread([flag, ms] {
        QThread::msleep(ulong(ms));
        // The flag is a plain bool read by another thread, so the store is atomic; release order
        // makes earlier writes of this thread visible to a reader that loads it with acquire.
        __atomic_store_n(flag, true, __ATOMIC_RELEASE);
    }));
    thread->start();
    return thread;
}

} // namespace

class tst_HttpDownload : public QObject
{
    Q_OBJECT

private slots:
    // A slot ending in _data supplies the rows of the slot it is named after, which then runs once
    // per row with fresh local objects.
    void asyncDownloadWritesFileAndReportsOnce_data();
    void asyncDownloadWritesFileAndReportsOnce();
    void asyncFailureKeepsPreviousFile_data();
    void asyncFailureKeepsPreviousFile();
    void bodyInMemoryInBothForms();
    void doneConnectedAfterStartStillArrives();
    void portArgumentOverridesTheAddress();
    void abandonedDownloadStaysSilent();
    void abandonedWhileAnsweredLeavesNoTrace_data();
    void abandonedWhileAnsweredLeavesNoTrace();
    void stoppedProcessIsNoSilentServer();
    void poolHandsOutDistinctSessions();
    void innerGetfile();
    void innerGetfileReturnsWhenAborted();
    void getHttpResult_data();
    void getHttpResult();
    void getHttpResultReturnsWhenStopped();
    void getHttpResultTimesOut();
    void aTrickleEndsAtTheDeadline_data();
    void aTrickleEndsAtTheDeadline();
};

void tst_HttpDownload::asyncDownloadWritesFileAndReportsOnce_data()
{
    QTest::addColumn<Responder::Response>("response");
    // 3 * 1024 * 1024 + 17 is 3,145,745 bytes: too much for one read, and not a multiple of a
    // round buffer size, so the last piece is a short one.
    const QByteArray body = randomBytes(3 * 1024 * 1024 + 17);
    QTest::newRow("sized") << Responder::ok(body);
    Responder::Response chunked = Responder::ok(body);
    chunked.chunked = true;
    // The reply leaves in pieces that break inside its lines, so the reader has to keep half a
    // line until the rest arrives.
    chunked.splits = {20, 70, 1003, 5000};
    QTest::newRow("chunked, split mid-line") << chunked;
}

void tst_HttpDownload::asyncDownloadWritesFileAndReportsOnce()
{
    QFETCH(Responder::Response, response);
    // The query belongs to the target, and the request list below shows that it reaches the server
    // unchanged.
    ServedFile served(QStringLiteral("/db/MG/x.db?v=1"), response, QStringLiteral("x.db"), "previous");
    const Responder& web = served.web;

    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* download = pool.newHttp();
    // A QPointer turns null when its object is deleted, which lets the test see the pool drop the
    // download without touching a dead pointer.
    QPointer<Tovi_HttpDownload> alive(download);
    // However long a busy machine keeps the server from writing.
    download->setTimeout(kKelvoTestPatienceMs);
    DoneLog log(download);
    download->startGetFile(served.url, 0, served.path, 0);

    // The QTRY macros run the event loop while they wait; a plain sleep would deliver none of the
    // signals from the transfer.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
    QVERIFY2(!log.errors.first(), qPrintable(log.errorTexts.first()));
    QCOMPARE(md5(readFile(served.path)), md5(response.body));
    QVERIFY(log.progress.count() >= 1);
    const QVariantList last = log.progress.at(log.progress.count() - 1);
    // The first argument of the last progress signal has to equal the body's size, so 3,145,745
    // here, also for the chunked row, whose framing must not be counted.
    QCOMPARE(last.at(0).toULongLong(), quint64(response.body.size()));
    QCOMPARE(log.texts.size(), 1);
    QCOMPARE(web.requests(), QStringList{QStringLiteral("/db/MG/x.db?v=1")});
    // A port other than 80 has to be named in the Host header, and the test server listens on one
    // of its own.
    QVERIFY(web.requestHeads().first().contains(QByteArray("Host: 127.0.0.1:") + QByteArray::number(web.port())));
    // The pool lets the object go, and nothing follows the one done.
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kKelvoTestPatienceMs);
    // Time for a second done to turn up, if one were still on its way.
    QTest::qWait(200);
    QCOMPARE(log.count(), 1);
}

void tst_HttpDownload::asyncFailureKeepsPreviousFile_data()
{
    QTest::addColumn<Responder::Response>("response");
    QTest::addColumn<bool>("closedPort");
    QTest::newRow("status 500") << Responder::status(500) << false;
    // The part that arrives before the break must not end up in the target, however large it is.
    Responder::Response cut = Responder::ok(randomBytes(200000));
    cut.failure = Responder::DropMidBody;
    QTest::newRow("dropped mid-body") << cut << false;
    Responder::Response cutChunked = cut;
    // A chunked body states no length in advance, so the break shows only by the last chunk that
    // never comes.
    cutChunked.chunked = true;
    QTest::newRow("chunked, dropped mid-body") << cutChunked << false;
    QTest::newRow("silent past the time-out") << stalled() << false;
    QTest::newRow("closed port") << Responder::ok("x") << true;
    // The body is plain text; the header alone has to fail the transfer, since storing bytes that
    // are named as coded would replace a good file with one that may be unreadable.
    Responder::Response coded = Responder::ok("new installer");
    coded.headers << "Content-Encoding: gzip";
    QTest::newRow("named gzip-coded") << coded << false;
}

void tst_HttpDownload::asyncFailureKeepsPreviousFile()
{
    QFETCH(Responder::Response, response);
    QFETCH(bool, closedPort);
    ServedFile served(QStringLiteral("/Setup.exe"), response, QStringLiteral("Setup.exe"), "previous installer");

    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* download = pool.newHttp();
    // Half a second of silence ends the row with the held answer; in the other rows the server or
    // the closed port ends the transfer.
    download->setTimeout(500);
    // Past the patience: a silent peer's transfer ends in time by its idle
    // time-out alone, not by its deadline.
    download->setDeadline(2 * kKelvoTestPatienceMs);
    DoneLog log(download);
    // Port 0 leaves the port of the address in force. For the closed-port row a port where nothing
    // listens takes its place, so the served answer is never reached.
    const quint16 port = closedPort ? KelvoTest_TcpServer::unusedPort() : 0;
    download->startGetFile(served.url, port, served.path, 0);

    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
    QCOMPARE(log.errors.first(), true);
    // A failure still carries a payload object in both forms, so a receiver may dereference it
    // without asking for null.
    QVERIFY(log.bytes.first());
    QVERIFY(log.texts.first());
    QCOMPARE(readFile(served.path), QByteArray("previous installer"));
    // The folder holds the old file and nothing else: a partial download must not stay behind
    // under another name.
    QCOMPARE(QDir(served.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Setup.exe")});
    QTest::qWait(100);
    QCOMPARE(log.count(), 1);
}

void tst_HttpDownload::bodyInMemoryInBothForms()
{
    Responder web;
    // GBK makes the two forms differ: the byte form has to be the body as sent, the text form the
    // same body decoded, with 公告 readable again.
    const QByteArray body = GbkCodec::fromUnicode(QStringLiteral("<list><item><title>公告</title></item></list>"));
    web.setResponse(QStringLiteral("/query.php?count=10"), Responder::ok(body));
    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* download = pool.newHttp();
    DoneLog log(download);
    // An empty path keeps the body in memory instead of writing a file.
    download->startGetFile(web.url(QStringLiteral("/query.php?count=10")), 0, QString(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
    QCOMPARE(log.errors.first(), false);
    QCOMPARE(*log.bytes.first(), body);
    QCOMPARE(*log.texts.first(), QStringLiteral("<list><item><title>公告</title></item></list>"));
}

void tst_HttpDownload::doneConnectedAfterStartStillArrives()
{
    // The message fetcher starts a download first and connects to it after.
    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* download = pool.newHttp();
    download->startGetFile(QStringLiteral("http://127.0.0.1:%1/").arg(KelvoTest_TcpServer::unusedPort()), 0, QString(),
                           0);
    // Sleeping runs no events. The refused connection has time to fail while nobody listens, and
    // its done has to be still undelivered when the log connects below.
    QThread::msleep(200);
    DoneLog log(download);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
    QCOMPARE(log.errors.first(), true);
}

void tst_HttpDownload::portArgumentOverridesTheAddress()
{
    Responder web;
    web.setResponse(QStringLiteral("/login.json"), Responder::ok("{}"));
    // Nothing listens on the port in this address, so the body can arrive only if the port
    // argument replaces it.
    const QString wrongPort = QStringLiteral("http://127.0.0.1:%1/login.json").arg(KelvoTest_TcpServer::unusedPort());
    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* download = pool.newHttp();
    DoneLog log(download);
    download->startGetFile(wrongPort, web.port(), QString(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
    QCOMPARE(log.errors.first(), false);
    QCOMPARE(*log.bytes.first(), QByteArray("{}"));
}

void tst_HttpDownload::abandonedDownloadStaysSilent()
{
    // Answered only once the first was given up.
    ServedFile served(QStringLiteral("/settings.ini"), stalled(), QStringLiteral("settings.ini"), "old");
    Responder& web = served.web;
    const QTemporaryDir& dir = served.dir;

    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* first = pool.newHttp();
    // The second download asks for the same target and isn't given up. Its done proves that the
    // answer went out, which gives the silence of the first a meaning.
    Tovi_HttpDownload* second = pool.newHttp();
    const QPointer<Tovi_HttpDownload> firstAlive(first);
    DoneLog firstLog(first);
    DoneLog secondLog(second);
    first->startGetFile(served.url, 0, served.path, 0);
    second->startGetFile(served.url, 0, dir.filePath(QStringLiteral("other")), 0);
    // Given up before release(), so no part of the answer can have reached it while it was still
    // wanted.
    pool.setExitFlag(first);
    web.release();
    QTRY_COMPARE_WITH_TIMEOUT(secondLog.count(), 1, kKelvoTestPatienceMs);
    // The first one's transfer ended and the pool let it go.
    QTRY_VERIFY_WITH_TIMEOUT(firstAlive.isNull(), kKelvoTestPatienceMs);
    QCOMPARE(firstLog.count(), 0);
    QCOMPARE(firstLog.progress.count(), 0);
    QCOMPARE(readFile(served.path), QByteArray("old"));
    // A pointer the pool no longer holds is ignored.
    pool.setExitFlag(first);

    // A pool that goes with a transfer still waiting gives it up at once.
    // Its peer holds on to its answer: the one above lets all go.
    Responder stalledPeer;
    stalledPeer.setResponse(QStringLiteral("/stalled"), stalled());
    // On the heap, so that the test decides when the pool goes and can time its destructor.
    auto* doomed = new Tovi_HttpDownloadPool;
    Tovi_HttpDownload* waiting = doomed->newHttp();
    waiting->setTimeout(2 * kStalledMs);
    waiting->startGetFile(stalledPeer.url(QStringLiteral("/stalled")), 0, dir.filePath(QStringLiteral("s")), 0);
    // Waits until the server holds the request. Deleting the pool earlier might meet a transfer
    // that has not yet connected, which is an easier case.
    QVERIFY(kelvoTestWaitFor([&] { return stalledPeer.heldConnections().size() == 1; }));
    QElapsedTimer clock;
    clock.start();
    delete doomed;
    // The time-out is 40,000 ms and the bound 20,000 ms, so a destructor that merely waited the
    // transfer out would fail here.
    QVERIFY2(clock.elapsed() < kStalledMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("s"))));
}

void tst_HttpDownload::abandonedWhileAnsweredLeavesNoTrace_data()
{
    // The enum has no metatype of its own, so the column carries it as an int.
    QTest::addColumn<int>("way");
    QTest::newRow("the download's own flag") << int(OwnFlag);
    QTest::newRow("the pool's flag for it") << int(PoolFlag);
    QTest::newRow("the pool's flag for all") << int(PoolFlagForAll);
    QTest::newRow("the flag of a blocking file fetch") << int(BlockingFile);
    QTest::newRow("the stop flag of a blocking GET") << int(BlockingGet);
}

void tst_HttpDownload::abandonedWhileAnsweredLeavesNoTrace()
{
    // Given up once its request is out, as its answer comes in: the answer
    // arrives before the transfer's next look at its flag, most times.
    QFETCH(int, way);
    // The meeting of flag and answer depends on thread timing, so one pass proves little. Each of
    // the five attempts starts with a new server, folder and flag.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Responder::Response held = Responder::ok("the new file");
        held.held = true;
        ServedFile served(QStringLiteral("/settings.ini"), held, QStringLiteral("settings.ini"), "old");
        Responder& web = served.web;
        bool flag = false;
        if (way == BlockingFile || way == BlockingGet) {
            // The caller blocks: another thread gives up and lets the
            // answer go once the request is in.
            std::unique_ptr<QThread> giver(new FunctionThread([&web, &flag] {
                // The flag may be raised only after the request has arrived; earlier, the call
                // could return before it ever sent one.
                while (web.requests().isEmpty())
                    QThread::msleep(5);
                // Flag first, answer second: in the other order the transfer could finish rightly
                // before it was given up, and the test would fail by chance.
                __atomic_store_n(&flag, true, __ATOMIC_RELEASE);
                web.release();
            }));
            giver->start();
            if (way == BlockingFile) {
                Tovi_HttpDownload download(0);
                QVERIFY(!download.innerGetfile(served.url, 0, served.path, &flag, 0));
            } else {
                // The GET reads the flag through the pointer given to its constructor, whereas
                // innerGetfile takes it as an argument of the call.
                Tovi_Http http(&flag);
                QCOMPARE(http.getHttpResult(served.url), QByteArray());
            }
            // The thread uses web and flag by reference, so it has to end before this attempt's
            // objects go.
            QVERIFY(giver->wait(kKelvoTestPatienceMs));
        } else {
            Tovi_HttpDownloadPool pool;
            Tovi_HttpDownload* download = pool.newHttp();
            const QPointer<Tovi_HttpDownload> alive(download);
            DoneLog log(download);
            download->startGetFile(served.url, 0, served.path, 0);
            QTRY_COMPARE_WITH_TIMEOUT(web.requests().size(), 1, kKelvoTestPatienceMs);
            // All three ways are called from the thread that runs the event loop, between the
            // arrival of the request and the release of the answer.
            if (way == OwnFlag)
                download->setExitFlag();
            else if (way == PoolFlag)
                pool.setExitFlag(download);
            else
                pool.setAllExitFlag();
            web.release();
            // Its transfer ended, the pool lets it go.
            QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kKelvoTestPatienceMs);
            QCOMPARE(log.count(), 0);
            QCOMPARE(log.progress.count(), 0);
        }
        // Holds for all five ways. The blocking GET is given no path, so for it this shows only
        // that the file was left alone.
        QCOMPARE(readFile(served.path), QByteArray("old"));
    }
}

void tst_HttpDownload::stoppedProcessIsNoSilentServer()
{
    // The whole process stands still past the time-out while the server
    // holds its answer; running again, the transfer has heard nothing for
    // the time-out by the clock, but could not have.
    Responder::Response held = Responder::ok("the new file");
    held.held = true;
    ServedFile served(QStringLiteral("/settings.ini"), held, QStringLiteral("settings.ini"), "old");
    // The stall of 5000 ms is longer than the time-out of 3000 ms set below. A transfer that
    // compared clock readings alone would find 5000 ms of silence and fail, although the process
    // could not read in that time.
    KelvoTest_ProcessStall stall(5000);
    QVERIFY(stall.isReady());
    Tovi_HttpDownloadPool pool;
    Tovi_HttpDownload* download = pool.newHttp();
    download->setTimeout(3000);
    DoneLog log(download);
    download->startGetFile(served.url, 0, served.path, 0);
    // The stall may begin only once the request is in, so that it falls into the wait for the
    // answer and not into connecting.
    QVERIFY(kelvoTestWaitFor([&] { return served.web.heldConnections().size() == 1; }));
    stall.begin();
    QVERIFY(kelvoTestWaitFor([&] { return stall.isOver(); }));
    // Released after the stall, so the transfer has to be still waiting at this point to receive
    // the file.
    served.web.release();
    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
    QVERIFY2(!log.errors.first(), qPrintable(log.errorTexts.first()));
    QCOMPARE(readFile(served.path), QByteArray("the new file"));
}

void tst_HttpDownload::poolHandsOutDistinctSessions()
{
    Tovi_HttpDownloadPool pool;
    // A set drops duplicates, so five entries after five calls mean five different numbers.
    QSet<int> sessions;
    for (int i = 0; i < 5; ++i)
        sessions.insert(pool.newHttp()->session());
    QCOMPARE(sessions.size(), 5);
    // Zero stays out of the pool's numbers; the tests pass 0 when they construct a downloader
    // themselves.
    QVERIFY(!sessions.contains(0));
}

void tst_HttpDownload::innerGetfile()
{
    const QByteArray body = randomBytes(100000);
    ServedFile served(QStringLiteral("/min.db"), Responder::ok(body), QStringLiteral("min.db"), "previous");
    Responder& web = served.web;
    web.setResponse(QStringLiteral("/broken.db"), Responder::status(500));
    const QString& path = served.path;
    bool abort = false;

    Tovi_HttpDownload download(0);
    // The failure comes first and the same object is used again after it, so a failed call must
    // leave nothing behind that spoils the next.
    QVERIFY(!download.innerGetfile(web.url(QStringLiteral("/broken.db")), 0, path, &abort, 0));
    QCOMPARE(readFile(path), QByteArray("previous"));
    QVERIFY(download.innerGetfile(served.url, 0, path, &abort, 0));
    QCOMPARE(md5(readFile(path)), md5(body));
    // A size limit below the body fails and keeps the file.
    const QString small = served.dir.filePath(QStringLiteral("small"));
    // The last argument is the limit: 1000 bytes against a body of 100,000 fails. The call above
    // passed 0 and received the whole body, so 0 sets no limit.
    QVERIFY(!download.innerGetfile(served.url, 0, small, &abort, 1000));
    QVERIFY(!QFile::exists(small));
    // A body coded all the same fails and keeps the file.
    Responder::Response coded = Responder::ok("new");
    coded.headers << "Content-Encoding: gzip";
    web.setResponse(QStringLiteral("/coded.db"), coded);
    // The path holds the body of the earlier success by now, and that is what has to survive this
    // failure.
    QVERIFY(!download.innerGetfile(web.url(QStringLiteral("/coded.db")), 0, path, &abort, 0));
    QCOMPARE(md5(readFile(path)), md5(body));
}

void tst_HttpDownload::innerGetfileReturnsWhenAborted()
{
    Responder web;
    web.setResponse(QStringLiteral("/login.json"), stalled());
    QTemporaryDir dir;
    bool abort = false;
    Tovi_HttpDownload download(0);
    // 40,000 ms, twice the bound checked below, so a return within 20,000 ms can come only from
    // the flag raised after 200 ms.
    download.setTimeout(2 * kStalledMs);
    QElapsedTimer clock;
    clock.start();
    auto raiser = raiseLater(&abort, 200);
    QVERIFY(!download.innerGetfile(web.url(QStringLiteral("/login.json")), 0, dir.filePath(QStringLiteral("f")), &abort,
                                   0));
    QVERIFY2(clock.elapsed() < kStalledMs, qPrintable(QString::number(clock.elapsed())));
    // Joined before abort is used again and before it leaves scope, since the thread writes to it.
    raiser->wait();

    // A flag raised before the call: back at once.
    clock.restart();
    // abort is still true from the first call and the server still holds its answer, so nothing
    // but the flag can end this one early.
    QVERIFY(!download.innerGetfile(web.url(QStringLiteral("/login.json")), 0, dir.filePath(QStringLiteral("f")), &abort,
                                   0));
    QVERIFY2(clock.elapsed() < kStalledMs, qPrintable(QString::number(clock.elapsed())));
}

void tst_HttpDownload::getHttpResult_data()
{
    QTest::addColumn<Responder::Response>("response");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("body") << Responder::ok("[update]\r\nminversion=12\r\n")
                          << QByteArray("[update]\r\nminversion=12\r\n");
    Responder::Response chunked = Responder::ok(randomBytes(5000));
    chunked.chunked = true;
    // The expected value is the body alone: sizes and line ends of the chunks must not show up in
    // the result.
    QTest::newRow("chunked") << chunked << chunked.body;
    // An error status gives the same empty array as a broken transfer, so a caller can't tell the
    // two apart by the result.
    QTest::newRow("404") << Responder::status(404) << QByteArray();
    QTest::newRow("500") << Responder::status(500) << QByteArray();
    Responder::Response cut = Responder::ok("0123456789");
    // Whatever part of the ten bytes came before the break is thrown away; a caller never gets a
    // shortened body as if it were whole.
    cut.failure = Responder::DropMidBody;
    QTest::newRow("cut short") << cut << QByteArray();
    Responder::Response coded = Responder::ok("[update]\r\nminversion=12\r\n");
    coded.headers << "Content-Encoding: deflate";
    QTest::newRow("named deflate-coded") << coded << QByteArray();
}

void tst_HttpDownload::getHttpResult()
{
    QFETCH(Responder::Response, response);
    QFETCH(QByteArray, expected);
    Responder web;
    web.setResponse(QStringLiteral("/adv/md5.txt"), response);
    bool stop = false;
    Tovi_Http http(&stop);
    QCOMPARE(http.getHttpResult(web.url(QStringLiteral("/adv/md5.txt"))), expected);
}

void tst_HttpDownload::getHttpResultReturnsWhenStopped()
{
    Responder web;
    web.setResponse(QStringLiteral("/adv.png"), stalled());
    bool stop = false;
    Tovi_Http http(&stop);
    http.setTimeout(2 * kStalledMs);
    QElapsedTimer clock;
    clock.start();
    // Raised after 200 ms, while the call blocks this thread; that is why the flag needs a thread
    // of its own.
    auto raiser = raiseLater(&stop, 200);
    QCOMPARE(http.getHttpResult(web.url(QStringLiteral("/adv.png"))), QByteArray());
    QVERIFY2(clock.elapsed() < kStalledMs, qPrintable(QString::number(clock.elapsed())));
    raiser->wait();
}

void tst_HttpDownload::getHttpResultTimesOut()
{
    // A peer that accepts and never answers, and one that answers garbage.
    KelvoTest_TcpServer silent;
    KelvoTest_TcpServer garbage;
    garbage.setDefaultConnectScript({KelvoTest_TcpServer::whole(randomBytes(100000))});
    // Made without a stop flag, so the time-out alone can end the wait for the silent peer.
    Tovi_Http http;
    http.setTimeout(400);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(http.getHttpResult(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port())), QByteArray());
    // The time-out is 400 ms. The lower bound shows that the call really waited and didn't fail at
    // once, with 50 ms of slack for the clock; the upper one leaves room for a slow machine.
    QVERIFY(clock.elapsed() >= 350);
    QVERIFY(clock.elapsed() < 1500);
    QCOMPARE(http.getHttpResult(QStringLiteral("http://127.0.0.1:%1/").arg(garbage.port())), QByteArray());
    // The port does listen, but an address that isn't HTTP gives an empty result too.
    QCOMPARE(http.getHttpResult(QStringLiteral("ftp://127.0.0.1:%1/").arg(garbage.port())), QByteArray());
}

void tst_HttpDownload::aTrickleEndsAtTheDeadline_data()
{
    QTest::addColumn<int>("downloader");
    QTest::newRow("in memory") << int(InMemory);
    QTest::newRow("into a file") << int(IntoFile);
    QTest::newRow("from a pool, at the default deadline") << int(FromPool);
    QTest::newRow("blocking, into a file") << int(BlockingIntoFile);
    QTest::newRow("blocking, its result") << int(BlockingGetResult);
}

void tst_HttpDownload::aTrickleEndsAtTheDeadline()
{
    QFETCH(int, downloader);
    // A byte every 100 ms: never silent for long, never done.
    Responder web;
    web.setResponse(QStringLiteral("/list"), Responder::stream("x", Responder::kEndless, 100));
    const QString url = web.url(QStringLiteral("/list"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list"));
    writeFile(path, "previous");
    // Taken when the server and the folder exist and no transfer has begun, so the check at the
    // end is about what the transfer added.
    const KelvoTest_ProcessCounts rest;
    const int deadlineMs = 1000;

    if (downloader == BlockingIntoFile) {
        bool abort = false;
        Tovi_HttpDownload download(0);
        // The blocking calls are bounded through setTimeout. With a byte every 100 ms no pause
        // comes near 1000 ms, so the time has to cover the whole transfer and not the silence
        // between bytes.
        download.setTimeout(deadlineMs);
        QVERIFY(!download.innerGetfile(url, 0, path, &abort, 0));
    } else if (downloader == BlockingGetResult) {
        Tovi_Http http;
        http.setTimeout(deadlineMs);
        QCOMPARE(http.getHttpResult(url), QByteArray());
    } else {
        Tovi_HttpDownloadPool pool;
        // The default is shared by the whole class, so the usual value is kept to be put back.
        const int usual = Tovi_HttpDownload::defaultDeadline();
        if (downloader == FromPool)
            Tovi_HttpDownload::setDefaultDeadline(deadlineMs);
        Tovi_HttpDownload* download = pool.newHttp();
        // Put back right after newHttp() and before any check that could leave the test early, so
        // later rows see the usual value. The download has to have taken its deadline by then.
        Tovi_HttpDownload::setDefaultDeadline(usual);
        if (downloader != FromPool)
            download->setDeadline(deadlineMs);
        QPointer<Tovi_HttpDownload> alive(download);
        DoneLog log(download);
        // Both forms of the target run through the same call: no path collects in memory, a path
        // goes to the file.
        download->startGetFile(url, 0, downloader == InMemory ? QString() : path, 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(), 1, kKelvoTestPatienceMs);
        QVERIFY(log.errors.first());
        // Told once: the pool lets it go after its one done.
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), kKelvoTestPatienceMs);
        QCOMPARE(log.count(), 1);
    }
    // One request in all: a transfer ended by its deadline is not tried again.
    QCOMPARE(web.requests(), QStringList{QStringLiteral("/list")});
    QVERIFY(web.server().waitForClosed(0));
    // The bytes that trickled in, about ten in a second, must not have replaced the earlier
    // content.
    QCOMPARE(readFile(path), QByteArray("previous"));
    // Polled, because threads and connections may take a moment to wind down after the result is
    // known.
    QVERIFY2(kelvoTestWaitFor([&rest] { return rest.atRest(); }), qPrintable(rest.describe()));
}

// Gives the tests a QCoreApplication: an event loop for the signals, but no display needed.
QTEST_GUILESS_MAIN(tst_HttpDownload)
#include "tst_HttpDownload.moc"
