#pragma once

#include "ToviNetworkHelperExport.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class QThread;

// One HTTP GET (http only) written to a file or handed over in memory.
//
// startGetFile runs the transfer in a worker thread. progress and done are
// emitted in the object's own thread, from its event loop, so they may be
// connected right after the call. done comes exactly once per transfer, in
// two forms (connect either): the body as raw bytes and as text decoded from
// GBK. With a file path the body is written whole (temporary file, then
// rename) and the data is empty; a failed transfer leaves an earlier file as
// it was. setExitFlag abandons the transfer: nothing is emitted afterwards.
// The time-out (15 s by default) is the longest wait with nothing received;
// a while in which the machine held the transfer's own thread is not the
// server's silence. The deadline bounds the whole.
//
// innerGetfile blocks the calling thread and emits nothing; it gives up when
// *abortFlag becomes true (checked every 50 ms) or after the time-out for
// the whole call, and is true only when the file was written whole.
//
// A port other than 0 takes the place of the address's own port. maxBytes
// limits the body (0: no limit for files, 64 MiB for bodies kept in memory).
class TOVI_EXPORT Tovi_HttpDownload : public QObject
{
    Q_OBJECT

public:
    explicit Tovi_HttpDownload(int session = 0, QObject* parent = nullptr);
    // Abandons a running transfer and waits for its worker.
    ~Tovi_HttpDownload() override;

    int session() const { return m_session; }
    void setTimeout(int ms) { m_timeout = ms; }
    // Limit on the whole of a startGetFile transfer, in ms, however steadily
    // the server trickles its body in (the default deadline unless set):
    // past it the transfer fails, its connection closed and its worker ended.
    void setDeadline(int ms) { m_deadline = ms; }
    // The deadline of the downloads made from now on, two minutes unless
    // set (a test sets its own).
    static int defaultDeadline();
    static void setDefaultDeadline(int ms);

    // Ignored when this object already started a transfer.
    void startGetFile(const QString& url, unsigned short port, const QString& localPath, unsigned long long maxBytes);
    bool innerGetfile(const QString& url, unsigned short port, const QString& localPath, const bool* abortFlag,
                      unsigned long long maxBytes);
    void setExitFlag();
    // The error text of done when the body was over maxBytes.
    static QString tooLargeError();

signals:
    // Body bytes so far, the announced length (0 when unknown) and the
    // current speed in bytes per second.
    void progress(quint64 received, quint64 total, quint32 speed);
    // data: the body of a fetch into memory, empty when it failed.
    void done(int session, bool error, const QString& serror, QSharedPointer<QByteArray> data);
    void done(int session, bool error, const QString& serror, QSharedPointer<QString> data);

private:
    friend class Tovi_HttpDownloadPool;

    void finishTransfer(bool ok, const QString& error, const QByteArray& body);

    const int m_session;
    int m_timeout = 15000;
    int m_deadline;
    QThread* m_worker = nullptr;
    bool m_exit = false;
    bool m_ownedByPool = false;
};
