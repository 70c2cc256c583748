#include "FunctionThread.h"
#include "KelvoTest_HeaderShape.h"
#include "KelvoTest_HeapCount.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_ProcessCounts.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_WaitFor.h"
#include "Tovi_Http.h"
#include "Tovi_HttpDownload.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>

using Responder = KelvoTest_HttpResponder;
using Shape = KelvoTest_HeaderShape;

// Every kind of fetch the program makes through the network library, made
// as its caller makes it, against heads that lie about their body or never
// end: the fetch fails as that kind fails, an earlier file stays as it
// was, its connection closes, and the threads, open files and heap come
// back to what they were; a fetch pending with such a head ends within a
// second of its owner giving it up.
class tst_HttpHeaderShapes : public QObject
{
    Q_OBJECT

private slots:
    void failsAndRests_data();
    void failsAndRests();
    void givenUpWhilePending_data();
    void givenUpWhilePending();
};

namespace {

enum Kind {
    // A forum page's list, kept in memory.
    ForumList,
    // A message's item, written to its file.
    MessageItem,
    // The installer, written to its file on a port of its own.
    Installer,
    // The login advertisement's image, a blocking GET.
    AdvertImage,
    // A market file (the login file, an HK chart database), a blocking
    // download to its file.
    MarketFile,
};

const QList<QPair<Kind, const char*>> kKinds{{ForumList, "forum list"},
                                             {MessageItem, "message item"},
                                             {Installer, "installer"},
                                             {AdvertImage, "advertisement image"},
                                             {MarketFile, "market file"}};

// Each kind's body limit, as its caller sets it.
quint64 limitOf(Kind kind)
{
    switch (kind) {
    case ForumList:
        return 32 * 1024 * 1024;
    case MessageItem:
        return 16 * 1024 * 1024;
    case Installer:
        return 256 * 1024 * 1024;
    case AdvertImage:
        return 4 * 1024 * 1024;
    case MarketFile:
        return 64 * 1024 * 1024;
    }
    return 0;
}

const QByteArray kAnswer = "an answer that reads";
const QByteArray kEarlier = "the earlier copy";

// One fetch of kind from web, into a file of dir that holds an earlier
// copy; run() ends when the fetch did, giveUp() gives it up as its owner
// would.
class Fetch
{
public:
    Fetch(Kind kind, Responder& web, const QTemporaryDir& dir)
        : m_kind(kind)
        , m_url(web.url(QStringLiteral("/fetched")))
        , m_port(kind == Installer ? web.port() : 0)
        , m_path(dir.filePath(QStringLiteral("fetched")))
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(kEarlier);
    }

    QString path() const { return m_path; }

    // Starts the fetch; a blocking one runs in a thread of its own.
    void start()
    {
        switch (m_kind) {
        case ForumList:
        case MessageItem:
        case Installer:
            m_download.reset(new Tovi_HttpDownload(1));
            QObject::connect(m_download.get(),
                             QOverload<int, bool, const QString&, QSharedPointer<QByteArray>>::of(
                                 &Tovi_HttpDownload::done),
                             [this](int, bool error, const QString&, QSharedPointer<QByteArray> data) {
                                 m_failed = error;
                                 m_body = *data;
                                 m_ended = true;
                             });
            m_download->startGetFile(m_url, m_port, m_kind == ForumList ? QString() : m_path, limitOf(m_kind));
            break;
        case AdvertImage:
        case MarketFile:
            m_blocking.reset(new FunctionThread([this] {
                if (m_kind == AdvertImage) {
                    Tovi_Http http(&m_stop);
                    http.setMaxBody(limitOf(m_kind));
                    m_body = http.getHttpResult(m_url);
                    m_failed = m_body.isEmpty();
                } else {
                    Tovi_HttpDownload download(0);
                    m_failed = !download.innerGetfile(m_url, m_port, m_path, &m_stop, limitOf(m_kind));
                }
            }));
            QObject::connect(m_blocking.get(), &QThread::finished, [this] { m_ended = true; });
            m_blocking->start();
            break;
        }
    }
    bool ended() const { return m_ended; }
    bool failed() const { return m_failed; }
    QByteArray body() const { return m_body; }

    // As the owner of the fetch gives it up: the download object deleted,
    // the blocking call's stop flag raised and its thread joined.
    void giveUp()
    {
        m_download.reset();
        if (m_blocking) {
            __atomic_store_n(&m_stop, true, __ATOMIC_RELEASE);
            m_blocking->wait();
            m_blocking.reset();
        }
    }

private:
    const Kind m_kind;
    const QString m_url;
    const quint16 m_port;
    const QString m_path;
    std::unique_ptr<Tovi_HttpDownload> m_download;
    std::unique_ptr<QThread> m_blocking;
    bool m_stop = false;
    // Set by the blocking fetch's own thread as it ends: what it wrote before is
    // seen by the test's thread once this reads true.
    std::atomic<bool> m_ended{false};
    bool m_failed = false;
    QByteArray m_body;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

void tst_HttpHeaderShapes::failsAndRests_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("shape");
    for (const auto& kind : kKinds) {
        for (Shape::Shape shape : Shape::all())
            QTest::addRow("%s, %s", kind.second, Shape::name(shape)) << int(kind.first) << int(shape);
    }
}

void tst_HttpHeaderShapes::failsAndRests()
{
    QFETCH(int, kind);
    QFETCH(int, shape);
    Responder web;
    // What the client holds, not what the server queues for it.
    web.server().setStreamBacklog(64 * 1024);
    web.setResponse(QStringLiteral("/fetched"), Shape::response(Shape::Shape(shape), kAnswer));
    QTemporaryDir dir;
    Fetch fetch(Kind(kind), web, dir);
    const int threads = KelvoTest_ProcessCounts::threads();
    const int files = KelvoTest_ProcessCounts::fds();

    std::unique_ptr<KelvoTest_HeapCount> heap;
    if (KelvoTest_HeapCount::isAvailable())
        heap.reset(new KelvoTest_HeapCount);
    fetch.start();
    QVERIFY(kelvoTestWaitFor([&] { return fetch.ended(); }, kKelvoTestPatienceMs));
    if (heap) {
        heap->stop();
        // A head fails within its bound: nothing near a body's limit.
        QVERIFY2(heap->peakBytes() <= 2 * 1024 * 1024, qPrintable(QString::number(heap->peakBytes())));
    }
    QVERIFY(fetch.failed());
    QCOMPARE(fetch.body(), QByteArray());
    QCOMPARE(readFile(fetch.path()), kEarlier);
    fetch.giveUp();

    QVERIFY(kelvoTestWaitFor([&] { return web.server().openConnections().isEmpty(); }, kKelvoTestPatienceMs));
    QVERIFY(kelvoTestWaitFor([&] { return KelvoTest_ProcessCounts::threads() <= threads; }, kKelvoTestPatienceMs));
    QVERIFY(kelvoTestWaitFor([&] { return KelvoTest_ProcessCounts::fds() <= files; }, kKelvoTestPatienceMs));
}

void tst_HttpHeaderShapes::givenUpWhilePending_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("held");
    for (const auto& kind : kKinds) {
        QTest::addRow("%s, in a header line without end", kind.second) << int(kind.first) << false;
        QTest::addRow("%s, before its head", kind.second) << int(kind.first) << true;
    }
}

void tst_HttpHeaderShapes::givenUpWhilePending()
{
    QFETCH(int, kind);
    QFETCH(bool, held);
    Responder web;
    web.server().setStreamBacklog(64 * 1024);
    Responder::Response response = Shape::response(Shape::EndlessHeaderLine, kAnswer);
    response.held = held;
    web.setResponse(QStringLiteral("/fetched"), response);
    QTemporaryDir dir;
    Fetch fetch(Kind(kind), web, dir);
    fetch.start();
    QVERIFY(web.server().waitForConnections(1));
    // The request is in: its answer held, or its endless header line going.
    if (held)
        QVERIFY(kelvoTestWaitFor([&] { return web.heldConnections() == QList<int>{0}; }));
    else
        QVERIFY(web.server().waitForReceived(0, "\r\n\r\n"));

    QElapsedTimer clock;
    clock.start();
    fetch.giveUp();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // A held answer stays kept back: the close is the client's.
    QVERIFY(web.server().waitForClosed(0));
    QCOMPARE(readFile(fetch.path()), kEarlier);
}

QTEST_GUILESS_MAIN(tst_HttpHeaderShapes)
#include "tst_HttpHeaderShapes.moc"
