/*
 * Runs GETs through one shared routine, fetch, which picks the sink, runs the transfer and settles
 * the file. startGetFile calls it in a worker thread and posts progress and the result back to the
 * object's own thread, where the signals are emitted; innerGetfile calls it directly and just
 * returns success. The exit flag is shared by both threads and goes through the atomic helpers. It
 * stops a running transfer and also silences results already posted.
 */
#include "Tovi_HttpDownload.h"

#include "FunctionThread.h"
#include "GbkCodec.h"
#include "Tovi_Flag.h"
#include "Tovi_HttpResponseReader.h"
#include "Tovi_HttpTransfer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QMetaType>
#include <QSaveFile>
#include <QThread>
#include <atomic>
#include <functional>

namespace {

const quint64 kMaxBodyInMemory = 64 * 1024 * 1024;
const int kProgressIntervalMs = 100;
// Atomic, as downloads may be created in one thread while another sets the value. A download
// copies it at construction, so a later change doesn't affect existing ones.
std::atomic<int> sDefaultDeadlineMs{120000};

struct Outcome
{
    bool ok = false;
    QString error;
    QByteArray body;
};

// Fetches into memory (empty localPath) or into a file that is committed
// only when the body came whole. blocking: the transfer gets a worker
// thread; otherwise it runs on an event loop of the calling thread.
Outcome fetch(const QString& url, quint16 port, const QString& localPath, quint64 maxBytes, bool blocking,
              const std::function<void(Tovi_HttpTransfer&)>& configure)
{
    Outcome outcome;
    QBuffer memory(&outcome.body);
    // Both sinks are constructed, but only the chosen one is opened. With a file, the outcome's
    // body stays empty.
    QSaveFile file(localPath);
    QIODevice* sink = &memory;
    if (localPath.isEmpty()) {
        memory.open(QIODevice::WriteOnly);
        // The limit can be lowered but not raised: 0 and 100 MiB both become 64 MiB, while 1 MiB
        // stays 1 MiB.
        maxBytes = maxBytes != 0 ? qMin(maxBytes, kMaxBodyInMemory) : kMaxBodyInMemory;
    } else if (!file.open(QIODevice::WriteOnly)) {
        // A path that can't be written fails here, before any request is made.
        outcome.error = file.errorString();
        return outcome;
    } else {
        sink = &file;
    }

    Tovi_HttpTransfer transfer(url, port, sink);
    transfer.setMaxBody(maxBytes);
    configure(transfer);
    // exec suits a caller that is already a worker thread; runBlocking suits one that has to wait
    // without running its own event loop.
    outcome.ok = blocking ? transfer.runBlocking() : transfer.exec();
    outcome.error = transfer.errorString();
    // A failed fetch hands over nothing of what came before it failed.
    if (!outcome.ok)
        outcome.body.clear();
    if (!localPath.isEmpty()) {
        if (!outcome.ok) {
            // Drops the temporary file, leaving any earlier file at this path untouched.
            file.cancelWriting();
        } else if (!file.commit()) {
            // A whole body still counts as failed if it can't be put in place, and the file's
            // error replaces the transfer's.
            outcome.ok = false;
            outcome.error = file.errorString();
        }
    }
    return outcome;
}

} // namespace

Tovi_HttpDownload::Tovi_HttpDownload(int session, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_deadline(sDefaultDeadlineMs)
{
    qRegisterMetaType<QSharedPointer<QString>>("QSharedPointer<QString>");
    qRegisterMetaType<QSharedPointer<QByteArray>>("QSharedPointer<QByteArray>");
}

Tovi_HttpDownload::~Tovi_HttpDownload()
{
    // The flag has to be raised before the wait, or the wait would last until the transfer ended
    // by itself. The wait is needed because the worker uses this object and its flag.
    toviSetFlag(&m_exit, true);
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

int Tovi_HttpDownload::defaultDeadline()
{
    return sDefaultDeadlineMs;
}

void Tovi_HttpDownload::setDefaultDeadline(int ms)
{
    sDefaultDeadlineMs = ms;
}

void Tovi_HttpDownload::startGetFile(const QString& url, unsigned short port, const QString& localPath,
                                     unsigned long long maxBytes)
{
    // m_worker is not reset after a transfer, so an object serves a single startGetFile in its
    // lifetime.
    if (m_worker)
        return;
    // Copied here so that the worker doesn't read members the setters may change meanwhile.
    const int timeout = m_timeout;
    const int deadline = m_deadline;
    m_worker = new FunctionThread([this, url, port, localPath, maxBytes, timeout, deadline] {
        QElapsedTimer sinceReport;
        quint64 reported = 0;
        // The first report goes out at once with speed 0; later ones are at least 100 ms apart
        // unless marked last. The speed covers the time since the previous report: 50000 bytes in
        // 200 ms give 250000 bytes per second, capped at what 32 bits hold.
        auto report = [this, &sinceReport, &reported](quint64 received, quint64 total, bool last) {
            const qint64 elapsed = sinceReport.isValid() ? sinceReport.elapsed() : 0;
            if (!last && sinceReport.isValid() && elapsed < kProgressIntervalMs)
                return;
            const quint32 speed = elapsed > 0
                ? quint32(qMin<quint64>((received - reported) * 1000 / quint64(elapsed), 0xffffffffu))
                : 0;
            reported = received;
            sinceReport.start();
            QMetaObject::invokeMethod(
                this,
                [this, received, total, speed] {
                    // Checked on delivery too, since the flag may be raised while the call waits
                    // in the queue.
                    if (!toviFlagRaised(&m_exit))
                        emit progress(received, total, speed);
                },
                Qt::QueuedConnection);
        };

        quint64 lastReceived = 0;
        quint64 lastTotal = 0;
        const Outcome outcome = fetch(url, port, localPath, maxBytes, false, [&](Tovi_HttpTransfer& transfer) {
            transfer.setAbortFlag(&m_exit);
            transfer.setIdleTimeout(timeout);
            transfer.setDeadline(deadline);
            transfer.setProgress([&](quint64 received, quint64 total) {
                lastReceived = received;
                lastTotal = total;
                report(received, total, false);
            });
        });
        // The last figures always reach the receiver of a finished transfer.
        if (outcome.ok && lastReceived != reported)
            report(lastReceived, lastTotal, true);
        // Queued after the progress calls to the same object, so done arrives after the last
        // progress.
        QMetaObject::invokeMethod(
            this, [this, outcome] { finishTransfer(outcome.ok, outcome.error, outcome.body); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

bool Tovi_HttpDownload::innerGetfile(const QString& url, unsigned short port, const QString& localPath,
                                     const bool* abortFlag, unsigned long long maxBytes)
{
    // An empty path would make fetch keep the body in memory, where this caller could not get it.
    if (localPath.isEmpty())
        return false;
    const int timeout = m_timeout;
    return fetch(url, port, localPath, maxBytes, true,
                 [&](Tovi_HttpTransfer& transfer) {
                     // Only the caller's flag stops this call; setExitFlag has no effect on it.
                     transfer.setAbortFlag(abortFlag);
                     transfer.setDeadline(timeout);
                 })
        .ok;
}

QString Tovi_HttpDownload::tooLargeError()
{
    return Tovi_HttpResponseReader::tooLargeError();
}

void Tovi_HttpDownload::setExitFlag()
{
    toviSetFlag(&m_exit, true);
}

void Tovi_HttpDownload::finishTransfer(bool ok, const QString& error, const QByteArray& body)
{
    if (!toviFlagRaised(&m_exit)) {
        emit done(m_session, !ok, error, QSharedPointer<QByteArray>::create(body));
        // Decoding megabytes takes the GUI thread for a while: only for a
        // receiver of the text.
        static const QMetaMethod textDone =
            QMetaMethod::fromSignal(qOverload<int, bool, const QString&, QSharedPointer<QString>>(&Tovi_HttpDownload::done));
        if (isSignalConnected(textDone))
            emit done(m_session, !ok, error, QSharedPointer<QString>::create(GbkCodec::toUnicode(body)));
    }
    // Reached for an abandoned transfer as well, so a pool's download is freed even when no done
    // is emitted.
    if (m_ownedByPool)
        deleteLater();
}
