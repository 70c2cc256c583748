#pragma once

#include "KelvoAnalyst_HksReplySink.h"
#include "Tovi_LongLinkCommander.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QThread>
#include <utility>

class KelvoAnalyst_ServerTimeSync;
class Tovi_LongLinkInterface;

// The request pump of the HK-stock chart-data link. The GUI thread queues
// request records (time-sharing points, ticks, day and minute bars) and
// cache writes; the link's thread writes the caches, then sends each
// record as soon as it is ready (a day or minute record is ready once its
// database download has finished), in queue order among those of its
// commodity, remembering the session number of every request sent so that
// replies meet their request in order. What it read from the caches for a request waits in the
// pending tables for the reply's decoder.
class KelvoAnalyst_HKSGraphCommander : public Tovi_LongLinkCommander
{
    Q_OBJECT

public:
    using Bars = KelvoAnalyst_HksReplySink::Bars;
    using Items = KelvoAnalyst_HksReplySink::Items;

    // The session numbers of the requests sent, oldest first.
    class SessionHelper
    {
    public:
        void pushSessionNum(int session);
        // -1 when none waits.
        int popSessionNum();
        void clear();

    private:
        QMutex m_mutex;
        QList<int> m_sessions;
    };

    // One request; its thread downloads what a day or minute request needs.
    // Records are made by create() alone and no other code can destroy
    // one: the pointer it hands out raises the exit flag and waits for the
    // thread before any part of the record goes, so a thread never runs on
    // half a record, and one started just before never finds the base's
    // run(), which runs nothing.
    class tThreadCmdPara : public QThread
    {
    public:
        enum Kind { TimeSharing = 0, Day = 1, Minute = 2, Ticks = 3 };
        template <class Record, class... Args>
        static QSharedPointer<Record> create(Args&&... args)
        {
            return QSharedPointer<Record>(new Record(std::forward<Args>(args)...), &tThreadCmdPara::end);
        }

        const int mapID;
        const QString code;
        const int market;
        // Makes a running download give up; any thread.
        void raiseExitFlag();
        // True once the exit flag is raised.
        bool exiting() const;
        // Set once the record may be sent.
        QAtomicInt ready;
        const int kind;
        const int session;
        // Set when a download failed.
        QAtomicInt failed;
        // The trading day of the commodity's current time (time-sharing,
        // ticks).
        QDateTime tradingDay;

    protected:
        tThreadCmdPara(int kind, int mapID, const QString& code, int market);
        ~tThreadCmdPara() override = default;
        // Read by the download in this record's thread, raised from others:
        // only through the network library's atomic flag calls.
        const bool* exitFlag() const { return &m_exitFlag; }
        // Nothing to download.
        void run() override { }

    private:
        // The only way a record goes: the exit flag, the thread's end, then
        // the record.
        static void end(tThreadCmdPara* record);

        bool m_exitFlag = false;
    };
    class tGetFSCmdPara final : public tThreadCmdPara
    {
    public:
        tGetFSCmdPara(int mapID, const QString& code, int market);
        // Minute of day of the first session; 420 without sessions.
        int openMinute = 420;

    private:
        ~tGetFSCmdPara() override = default;
    };
    class tGetDayCmdPara final : public tThreadCmdPara
    {
    public:
        tGetDayCmdPara(int mapID, const QString& code, int market, const QString& dbUrl);

    protected:
        void run() override;

    private:
        ~tGetDayCmdPara() override = default;

        const QString m_dbUrl;
    };
    // The minute databases of some days, latest first. A cached one is read
    // unless its day had not ended when it was fetched (`unfinished`); one
    // missing, unfinished or that does not open or query is fetched again,
    // once, and marked with the centre's time of the fetch. A day whose
    // fresh copy fails too is missing alone (a bad copy leaves the cache);
    // the other days are read all the same.
    class tGetMinuteCmdPara final : public tThreadCmdPara
    {
    public:
        tGetMinuteCmdPara(int mapID, const QString& code, int market, const QString& dbUrl,
                          const QList<QDateTime>& days, const QList<QDate>& unfinished,
                          const KelvoAnalyst_ServerTimeSync* clock);
        const QList<QDateTime> days;
        // The days' bars in time order; whole once ready, unless failed.
        Bars bars;
        // The days that could not be had.
        QList<QDateTime> missing;

    protected:
        void run() override;

    private:
        ~tGetMinuteCmdPara() override = default;

        const QString m_dbUrl;
        const QList<QDate> m_unfinished;
        const KelvoAnalyst_ServerTimeSync* const m_clock;
    };
    class tGetFBFJCmdPara final : public tThreadCmdPara
    {
    public:
        tGetFBFJCmdPara(int mapID, const QString& code, int market);
        // The commodity's current time when queued.
        QDateTime time;

    private:
        ~tGetFBFJCmdPara() override = default;
    };

    // `sink` is the link's side of the decoder (its signals); `clock` the
    // quote server's clock.
    KelvoAnalyst_HKSGraphCommander(KelvoAnalyst_HksReplySink* sink, const KelvoAnalyst_ServerTimeSync* clock,
                                   QObject* parent = nullptr);
    ~KelvoAnalyst_HKSGraphCommander() override;

    // The chart-database address; set before the link starts.
    void setDbUrl(const QString& dbUrl) { m_dbUrl = dbUrl; }
    QString dbUrl() const { return m_dbUrl; }

    // GUI thread: queue a record and return its session number.
    int queueFS(int mapID, const QString& code, int market, const QDateTime& tradingDay, int openMinute);
    int queueDay(int mapID, const QString& code, int market);
    // `unfinished`: days whose cached database was fetched before the day
    // ended, fetched again.
    int queueMinute(int mapID, const QString& code, int market, const QList<QDateTime>& days,
                    const QList<QDate>& unfinished = {});
    int queueFBFJ(int mapID, const QString& code, int market, const QDateTime& time, const QDateTime& tradingDay);
    // GUI thread: a cache file to write, whole, in the link's thread.
    void queueCacheWrite(int mapID, bool isTimeSharing, const QSharedPointer<QByteArray>& data,
                         const QDateTime& tradingDay);

    // The next session number of the process: 1 to 2147483647, then 0.
    static int nextSession();
    // Where the count goes on from (tests).
    static void setSessionCounter(int value);

    void onLoopStart() override;
    void onLoop() override;
    bool busy() override;

    // Link thread: the tables the decoder takes from.
    bool takePendingBars(KelvoAnalyst_HksReplySink::BarTable table, int mapID, Bars* bars);
    bool takePendingTicks(int mapID, Items* ticks, Items* priceSteps);
    SessionHelper& sessionQueue() { return m_sessions; }

private:
    struct CacheWrite
    {
        int mapID;
        bool isTimeSharing;
        QSharedPointer<QByteArray> data;
        QDateTime tradingDay;
    };
    struct PendingTicks
    {
        Items ticks;
        Items priceSteps;
    };

    int queue(const QSharedPointer<tThreadCmdPara>& record);
    void writeCacheJobs();
    void sendTimeSharing(const tGetFSCmdPara& record);
    void sendTicks(const tGetFBFJCmdPara& record);
    void readDayDatabase(const tGetDayCmdPara& record);
    void readMinuteDatabases(const tGetMinuteCmdPara& record);
    bool send(int session, const QString& request);
    QDateTime now() const;

    KelvoAnalyst_HksReplySink* const m_sink;
    const KelvoAnalyst_ServerTimeSync* const m_clock;
    QString m_dbUrl;

    QMutex m_mutex;
    QList<CacheWrite> m_writeQueue;
    QList<QSharedPointer<tThreadCmdPara>> m_requests;
    // Link thread only.
    QHash<int, Bars> m_pendingFsBars;
    QHash<int, Bars> m_pendingDayBars;
    QHash<int, PendingTicks> m_pendingFbfj;
    SessionHelper m_sessions;
};
