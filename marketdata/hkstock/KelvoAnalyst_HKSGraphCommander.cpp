/*
 * Turns chart requests into cache reads, database downloads and JSON requests on a long link. The
 * queue functions list a record under the mutex and wake the loop; a day or minute record first
 * fetches its files in a thread of its own, while the other two kinds are ready from the start.
 * onLoop writes waiting cache data, then takes the ready records and either sends a request or
 * hands a series to the sink. Cached bars and ticks wait by mapID until takePendingBars or
 * takePendingTicks collects them, and session numbers wait in sending order.
 */
#include "KelvoAnalyst_HKSGraphCommander.h"
#include "KelvoLogging.h"

#include "GbkCodec.h"
#include "KelvoAnalyst_HksBarDatabase.h"
#include "KelvoAnalyst_HksCache.h"
#include "KelvoAnalyst_HksFileLocks.h"
#include "KelvoAnalyst_ServerTimeSync.h"
#include "Tovi_Flag.h"
#include "Tovi_HttpDownload.h"
#include "Tovi_LongLinkInterface.h"
#include "WholeFile.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QPair>
#include <QSet>
#include <QUrl>

namespace {

QAtomicInt sSessionCounter;

// The zeros are plain text in the format, so seconds are cut off and not rounded: 10:15:59 becomes
// 10:15:00.
const QString kMinuteForm = QStringLiteral("yyyy-MM-dd hh:mm:00");
const QString kSecondForm = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDayForm = QStringLiteral("yyyy-MM-dd 00:00:00");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The most bytes of a database: a few times what its rows take.
constexpr unsigned long long kMostMinuteFileBytes = 4 * 1024 * 1024;
constexpr unsigned long long kMostDayFileBytes = 32 * 1024 * 1024;

// One database fetched whole into `path`; the network library writes it
// through a file of its own, so a failed download keeps the old one.
bool download(const QString& url, const QString& path, const bool* exitFlag, unsigned long long mostBytes)
{
    Tovi_HttpDownload transfer(0);
    return transfer.innerGetfile(url, ushort(QUrl(url).port(80)), path, exitFlag, mostBytes);
}

} // namespace

void KelvoAnalyst_HKSGraphCommander::SessionHelper::pushSessionNum(int session)
{
    QMutexLocker locker(&m_mutex);
    qCDebug(lcMarketData) << "SessionHelper::pushSessionNum" << session;
    m_sessions.append(session);
}

// Gives the oldest number still waiting, so it must be called once for each reply, in the order of
// the requests; -1 means none is waiting, a value nextSession does not return.
int KelvoAnalyst_HKSGraphCommander::SessionHelper::popSessionNum()
{
    QMutexLocker locker(&m_mutex);
    const int session = m_sessions.isEmpty() ? -1 : m_sessions.takeFirst();
    qCDebug(lcMarketData) << QDateTime::currentDateTime() << "SessionHelper::popSessionNum" << session;
    return session;
}

void KelvoAnalyst_HKSGraphCommander::SessionHelper::clear()
{
    QMutexLocker locker(&m_mutex);
    qCDebug(lcMarketData) << "SessionHelper::clear()";
    m_sessions.clear();
}

KelvoAnalyst_HKSGraphCommander::tThreadCmdPara::tThreadCmdPara(int kind, int mapID, const QString& code, int market)
    : mapID(mapID)
    , code(code)
    , market(market)
    , kind(kind)
    , session(nextSession())
{
}

// Destroying a QThread that still runs aborts the process, so the thread is told to stop and
// waited for first. The caller blocks until run() returns.
void KelvoAnalyst_HKSGraphCommander::tThreadCmdPara::end(tThreadCmdPara* record)
{
    record->raiseExitFlag();
    record->wait();
    delete record;
}

void KelvoAnalyst_HKSGraphCommander::tThreadCmdPara::raiseExitFlag()
{
    toviSetFlag(&m_exitFlag, true);
}

bool KelvoAnalyst_HKSGraphCommander::tThreadCmdPara::exiting() const
{
    return toviFlagRaised(&m_exitFlag);
}

KelvoAnalyst_HKSGraphCommander::tGetFSCmdPara::tGetFSCmdPara(int mapID, const QString& code, int market)
    : tThreadCmdPara(TimeSharing, mapID, code, market)
{
    ready = 1;
}

KelvoAnalyst_HKSGraphCommander::tGetFBFJCmdPara::tGetFBFJCmdPara(int mapID, const QString& code, int market)
    : tThreadCmdPara(Ticks, mapID, code, market)
{
    ready = 1;
}

KelvoAnalyst_HKSGraphCommander::tGetDayCmdPara::tGetDayCmdPara(int mapID, const QString& code, int market,
                                                               const QString& dbUrl)
    : tThreadCmdPara(Day, mapID, code, market)
    , m_dbUrl(dbUrl)
{
}

void KelvoAnalyst_HKSGraphCommander::tGetDayCmdPara::run()
{
    {
        const KelvoAnalyst_HksFileLocks::Holder lock(market, mapID);
        const QString path = KelvoAnalyst_HksCache::dayDatabasePath(market, code);
        if (path.isEmpty()) {
            failed = 1;
        } else {
            const QDateTime newest = KelvoAnalyst_HksCache::newestBarTime(path, market, code,
                                                                          KelvoAnalyst_HksBarDatabase::kMostDayRows);
            // Calendar days are counted: a newest bar of 1 March is fresh on 30 March, 29 days on,
            // and stale on 31 March. An invalid newest time counts as stale, which also fetches a
            // database not yet here.
            const bool fresh = newest.isValid() && newest.daysTo(QDateTime::currentDateTime()) < 30;
            if (!fresh) {
                qCDebug(lcMarketData) << "本地数据库文件不可用,重新获取";
                if (!download(KelvoAnalyst_HksCache::dayDatabaseUrl(m_dbUrl, market, code), path, exitFlag(),
                              kMostDayFileBytes))
                    failed = 1;
            }
        }
    }
    // Comes last, after the lock is let go: the loop reads the outcome once it sees this, so a
    // failure noted later could be missed.
    ready = 1;
}

// The clock is kept as a bare pointer and read in the download thread, so it must outlive the
// record; without one the machine's clock is used.
KelvoAnalyst_HKSGraphCommander::tGetMinuteCmdPara::tGetMinuteCmdPara(int mapID, const QString& code, int market,
                                                                     const QString& dbUrl,
                                                                     const QList<QDateTime>& days,
                                                                     const QList<QDate>& unfinished,
                                                                     const KelvoAnalyst_ServerTimeSync* clock)
    : tThreadCmdPara(Minute, mapID, code, market)
    , days(days)
    , m_dbUrl(dbUrl)
    , m_unfinished(unfinished)
    , m_clock(clock)
{
}

// Puts each day's bars in front of those already read, so days asked for as 12, 11, 10 give bars
// of 10, 11, 12. A day that cannot be fetched goes to missing and the rest go on; a day without a
// path fails the whole record.
void KelvoAnalyst_HKSGraphCommander::tGetMinuteCmdPara::run()
{
    constexpr int kMostRows = KelvoAnalyst_HksBarDatabase::kMostMinuteRows;
    {
        const KelvoAnalyst_HksFileLocks::Holder lock(market, mapID);
        for (const QDateTime& day : days) {
            const QString path = KelvoAnalyst_HksCache::minuteDatabasePath(market, code, day.date());
            if (path.isEmpty()) {
                failed = 1;
                break;
            }
            Bars read;
            // A finished day does not change: its database once here stays.
            if (m_unfinished.contains(day.date())
                || !KelvoAnalyst_HksCache::readDatabase(path, market, code, kMostRows, &read)) {
                // Damaged, or no database at all (a server that answered
                // with something else): it would fail every time.
                if (QFile::exists(path) && !m_unfinished.contains(day.date())) {
                    qCDebug(lcMarketData) << "minute database unreadable, fetched again" << path;
                    QFile::remove(path);
                }
                const QString url = KelvoAnalyst_HksCache::minuteDatabaseUrl(m_dbUrl, market, code, day.date());
                qCDebug(lcMarketData) << "开始获取分钟数据" << url;
                read.clear();
                if (!download(url, path, exitFlag(), kMostMinuteFileBytes)) {
                    missing.append(day);
                    continue;
                }
                // A fresh copy that is no database would be read and fail
                // again at every try: it does not stay.
                if (!KelvoAnalyst_HksCache::readDatabase(path, market, code, kMostRows, &read)) {
                    qCDebug(lcMarketData) << "fresh minute database unreadable, dropped" << path;
                    QFile::remove(path);
                    missing.append(day);
                    continue;
                }
                KelvoAnalyst_HksCache::markFetched(
                    path, m_clock ? m_clock->currentTime() : QDateTime::currentDateTime());
            }
            // The days are asked for latest first.
            bars = read + bars;
        }
    }
    ready = 1;
}

KelvoAnalyst_HKSGraphCommander::KelvoAnalyst_HKSGraphCommander(KelvoAnalyst_HksReplySink* sink,
                                                               const KelvoAnalyst_ServerTimeSync* clock,
                                                               QObject* parent)
    : Tovi_LongLinkCommander(parent)
    , m_sink(sink)
    , m_clock(clock)
{
}

// Raises the flags of all records before the list lets go of them, so that running downloads wind
// down side by side instead of one after the other as each is waited for.
KelvoAnalyst_HKSGraphCommander::~KelvoAnalyst_HKSGraphCommander()
{
    QMutexLocker locker(&m_mutex);
    for (const QSharedPointer<tThreadCmdPara>& record : qAsConst(m_requests))
        record->raiseExitFlag();
}

// Takes no lock: the step is tried again when another thread moved the counter in between. From 41
// it returns 42, and from 2147483647 it returns 0, so the result is never negative.
int KelvoAnalyst_HKSGraphCommander::nextSession()
{
    // Unsigned so the step past INT_MAX wraps to 0 instead of overflowing.
    const auto following = [](int value) { return int((unsigned(value) + 1u) & 0x7fffffffu); };
    int current = sSessionCounter.loadRelaxed();
    while (!sSessionCounter.testAndSetRelaxed(current, following(current)))
        current = sSessionCounter.loadRelaxed();
    return following(current);
}

void KelvoAnalyst_HKSGraphCommander::setSessionCounter(int value)
{
    sSessionCounter.storeRelaxed(value);
}

// The record must be filled in before this call, as the loop may read it at once. It is listed
// before its thread starts, and the loop leaves it there until it is ready. The caller's reference
// keeps it alive for the return even when the loop has finished with it.
int KelvoAnalyst_HKSGraphCommander::queue(const QSharedPointer<tThreadCmdPara>& record)
{
    {
        QMutexLocker locker(&m_mutex);
        m_requests.append(record);
    }
    if (!record->ready.loadAcquire())
        record->start();
    wake();
    return record->session;
}

int KelvoAnalyst_HKSGraphCommander::queueFS(int mapID, const QString& code, int market, const QDateTime& tradingDay,
                                            int openMinute)
{
    const auto record = tThreadCmdPara::create<tGetFSCmdPara>(mapID, code, market);
    record->tradingDay = tradingDay;
    record->openMinute = openMinute;
    return queue(record);
}

int KelvoAnalyst_HKSGraphCommander::queueDay(int mapID, const QString& code, int market)
{
    return queue(tThreadCmdPara::create<tGetDayCmdPara>(mapID, code, market, m_dbUrl));
}

int KelvoAnalyst_HKSGraphCommander::queueMinute(int mapID, const QString& code, int market,
                                                const QList<QDateTime>& days, const QList<QDate>& unfinished)
{
    return queue(tThreadCmdPara::create<tGetMinuteCmdPara>(mapID, code, market, m_dbUrl, days, unfinished, m_clock));
}

int KelvoAnalyst_HKSGraphCommander::queueFBFJ(int mapID, const QString& code, int market, const QDateTime& time,
                                              const QDateTime& tradingDay)
{
    const auto record = tThreadCmdPara::create<tGetFBFJCmdPara>(mapID, code, market);
    record->time = time;
    record->tradingDay = tradingDay;
    return queue(record);
}

// Only the pointer is queued and the bytes are read later in the loop, so they must not change
// after the call.
void KelvoAnalyst_HKSGraphCommander::queueCacheWrite(int mapID, bool isTimeSharing,
                                                     const QSharedPointer<QByteArray>& data,
                                                     const QDateTime& tradingDay)
{
    {
        QMutexLocker locker(&m_mutex);
        m_writeQueue.append({mapID, isTimeSharing, data, tradingDay});
    }
    wake();
}

// Requests queued before the loop starts are dropped here without an answer to the sink. Replies
// are paired with session numbers by order alone, so a number left over would shift the pairings
// after it.
void KelvoAnalyst_HKSGraphCommander::onLoopStart()
{
    qCDebug(lcMarketData) << "GraphCommander::onLoopStart()";
    QList<QSharedPointer<tThreadCmdPara>> dropped;
    {
        QMutexLocker locker(&m_mutex);
        m_writeQueue.clear();
        for (const QSharedPointer<tThreadCmdPara>& record : qAsConst(m_requests))
            record->raiseExitFlag();
        dropped.swap(m_requests);
    }
    // Waited for outside the mutex: the GUI thread may be queueing.
    dropped.clear();
    m_pendingFsBars.clear();
    m_pendingDayBars.clear();
    m_pendingFbfj.clear();
    m_sessions.clear();
}

// Counts records still downloading, but not a request already sent and waiting for its reply.
bool KelvoAnalyst_HKSGraphCommander::busy()
{
    QMutexLocker locker(&m_mutex);
    return !m_writeQueue.isEmpty() || !m_requests.isEmpty();
}

// Cache data is written first, so a request sent in the same round can read it back. Due records
// are picked under the mutex and worked on outside it, as file reads would hold up whoever is
// queueing.
void KelvoAnalyst_HKSGraphCommander::onLoop()
{
    writeCacheJobs();
    QList<QSharedPointer<tThreadCmdPara>> due;
    {
        QMutexLocker locker(&m_mutex);
        // A record goes as soon as it is ready, in queue order among those
        // that are. One still downloading holds back the later records of
        // its own commodity only: they wait for its files, and a slow
        // database of one commodity keeps no other chart waiting. Replies
        // still meet their requests: the numbers are pushed as they are sent.
        QSet<QPair<int, int>> downloading;
        // With records A1 (downloading), A2 (ready) and B1 (ready) of commodities A and B, B1 goes
        // now while A1 and A2 stay.
        for (auto it = m_requests.begin(); it != m_requests.end();) {
            const QPair<int, int> commodity((*it)->market, (*it)->mapID);
            if (downloading.contains(commodity) || !(*it)->ready.loadAcquire()) {
                downloading.insert(commodity);
                ++it;
            } else {
                due.append(*it);
                it = m_requests.erase(it);
            }
        }
    }
    for (const QSharedPointer<tThreadCmdPara>& record : qAsConst(due)) {
        // ready is set inside run(), so the thread may still be finishing; for a record that never
        // started this returns at once.
        record->wait();
        switch (record->kind) {
        case tThreadCmdPara::TimeSharing:
            sendTimeSharing(static_cast<const tGetFSCmdPara&>(*record));
            break;
        case tThreadCmdPara::Day:
            readDayDatabase(static_cast<const tGetDayCmdPara&>(*record));
            break;
        case tThreadCmdPara::Minute:
            readMinuteDatabases(static_cast<const tGetMinuteCmdPara&>(*record));
            break;
        default:
            sendTicks(static_cast<const tGetFBFJCmdPara&>(*record));
            break;
        }
    }
}

// Takes one job at a time under the mutex and writes it after letting go, so the disk holds up no
// one who queues. Jobs queued meanwhile are written too before it returns.
void KelvoAnalyst_HKSGraphCommander::writeCacheJobs()
{
    for (;;) {
        CacheWrite job;
        {
            QMutexLocker locker(&m_mutex);
            if (m_writeQueue.isEmpty())
                return;
            job = m_writeQueue.takeFirst();
        }
        const QDate day = job.tradingDay.date();
        const QString path = job.isTimeSharing ? KelvoAnalyst_HksCache::timeSharingPath(day, job.mapID)
                                               : KelvoAnalyst_HksCache::tickPath(day, job.mapID);
        // A file that cannot be written is skipped.
        if (job.data)
            WholeFile::write(path, *job.data);
    }
}

QDateTime KelvoAnalyst_HKSGraphCommander::now() const
{
    return m_clock ? m_clock->currentTime() : QDateTime::currentDateTime();
}

bool KelvoAnalyst_HKSGraphCommander::send(int session, const QString& request)
{
    // Comes before the send, so the number is waiting however soon the reply arrives.
    m_sessions.pushSessionNum(session);
    Tovi_LongLinkInterface* link = this->link();
    return link && link->sendRequest(GbkCodec::fromUnicode(request));
}

void KelvoAnalyst_HKSGraphCommander::sendTimeSharing(const tGetFSCmdPara& record)
{
    Bars cached;
    KelvoAnalyst_HksCache::readTimeSharing(
        readAll(KelvoAnalyst_HksCache::timeSharingPath(record.tradingDay.date(), record.mapID)), &cached);
    // The last cached bar is asked for again, as it may have been stored before its minute was
    // over. Without a cache the day starts at openMinute, counted from midnight: 570 gives
    // 09:30:00.
    const QString start = cached.isEmpty()
        ? record.tradingDay.toString(QStringLiteral("yyyy-MM-dd "))
            + QString::asprintf("%02d:%02d:00", record.openMinute / 60, record.openMinute % 60)
        : cached.last()->time.toString(kMinuteForm);
    // Always an entry, empty without a cache: the reply is matched by it.
    m_pendingFsBars.insert(record.mapID, cached);
    // The 20 seconds reach into the next minute near its end: at 10:15:45 the end is 10:16:00, at
    // 10:15:30 it is 10:15:00.
    const QString end = now().addSecs(20).toString(kMinuteForm);
    send(record.session, QStringLiteral("{\"cmdCode\":\"7005\",\"mapID\":%1,\"graphType\":0,\"startTime\":\"%2\","
                                        "\"endTime\":\"%3\"}\r\n\r\n")
                             .arg(record.mapID)
                             .arg(start, end));
}

void KelvoAnalyst_HKSGraphCommander::sendTicks(const tGetFBFJCmdPara& record)
{
    const KelvoAnalyst_HksFileLocks::Holder lock(record.market, record.mapID);
    PendingTicks cached;
    // The cache is named by the trading day it was written under.
    KelvoAnalyst_HksCache::readTicks(
        readAll(KelvoAnalyst_HksCache::tickPath(record.tradingDay.date(), record.mapID)), &cached.ticks,
        &cached.priceSteps);
    // Without cached ticks the request goes back one hour: a time of 10:30:00 starts at 09:30:00.
    // Otherwise it starts in the second of the last tick, so ticks of that second can come again.
    const QString start = cached.ticks.isEmpty() ? record.time.addSecs(-3600).toString(kSecondForm)
                                                 : cached.ticks.last()->time.toString(kSecondForm);
    if (!cached.ticks.isEmpty() || !cached.priceSteps.isEmpty())
        m_pendingFbfj.insert(record.mapID, cached);
    const QString end = now().addSecs(120).toString(kSecondForm);
    send(record.session,
         QStringLiteral("{\"cmdCode\":\"7002\",\"mapID\":%1,\"startTime\":\"%2\",\"endTime\":\"%3\"}\r\n\r\n")
             .arg(record.mapID)
             .arg(start, end));
}

// Ends in one of three ways: an invalid series when the database is lacking or unreadable, the
// stored bars alone when they are recent enough, or a request for later days, with the bars kept
// for its reply.
void KelvoAnalyst_HKSGraphCommander::readDayDatabase(const tGetDayCmdPara& record)
{
    auto failedSeries = [&record] {
        auto series = QSharedPointer<tGraphData>::create(record.mapID, 6);
        // A series given straight to the sink carries the session number itself; none is pushed,
        // as no reply will come to take it.
        series->sessionNum = record.session;
        series->valid = false;
        return series;
    };
    if (record.failed.loadAcquire()) {
        m_sink->graphData(failedSeries());
        return;
    }
    const KelvoAnalyst_HksFileLocks::Holder lock(record.market, record.mapID);
    const QString path = KelvoAnalyst_HksCache::dayDatabasePath(record.market, record.code);
    Bars bars;
    if (!KelvoAnalyst_HksCache::readDatabase(path, record.market, record.code,
                                             KelvoAnalyst_HksBarDatabase::kMostDayRows, &bars)) {
        // A bad file does not stay to be read again: the next request
        // fetches it anew.
        if (!path.isEmpty() && QFile::remove(path))
            qCDebug(lcMarketData) << "day database unreadable, dropped" << path;
        m_sink->graphData(failedSeries());
        return;
    }
    m_pendingDayBars.insert(record.mapID, bars);
    const QDateTime start = bars.isEmpty() ? now() : bars.last()->time;
    const QDateTime end = now().addDays(-1);
    // Yesterday is the last day asked for. With a last bar of 9 June, on 10 June the 9th is asked
    // for again; on 9 June the end is the 8th, before the start, and the bars go out as they are.
    // An empty database gives an empty series.
    if (end.date() < start.date()) {
        auto series = QSharedPointer<tGraphData>::create(record.mapID, 6);
        series->sessionNum = record.session;
        series->bars = m_pendingDayBars.take(record.mapID);
        m_sink->graphData(series);
        return;
    }
    send(record.session, QStringLiteral("{\"cmdCode\":\"7005\",\"mapID\":%1,\"graphType\":6,\"startTime\":\"%2\","
                                        "\"endTime\":\"%3\"}\r\n\r\n")
                             .arg(record.mapID)
                             .arg(start.toString(kDayForm), end.toString(kDayForm)));
}

// Sends nothing over the link, as the record already holds its bars. A failed record gives an
// invalid series without bars; one that lacks some days stays valid and names them.
void KelvoAnalyst_HKSGraphCommander::readMinuteDatabases(const tGetMinuteCmdPara& record)
{
    auto series = QSharedPointer<tGraphData>::create(record.mapID, 0);
    series->sessionNum = record.session;
    series->valid = !record.failed.loadAcquire();
    if (series->valid) {
        series->bars = record.bars;
        series->missingDays = record.missing;
    }
    m_sink->graphData(series);
}

// Gives the bars once: the entry goes with them, and a further call returns false and leaves the
// output as it was. It takes no lock, while the loop fills the same tables, so it belongs in the
// loop's thread.
bool KelvoAnalyst_HKSGraphCommander::takePendingBars(KelvoAnalyst_HksReplySink::BarTable table, int mapID, Bars* bars)
{
    QHash<int, Bars>& pending = table == KelvoAnalyst_HksReplySink::TimeSharingBars ? m_pendingFsBars : m_pendingDayBars;
    const auto it = pending.find(mapID);
    if (it == pending.end())
        return false;
    *bars = it.value();
    pending.erase(it);
    return true;
}

// On success one of the two lists may still be empty, as either is enough for an entry; on false
// both outputs stay untouched.
bool KelvoAnalyst_HKSGraphCommander::takePendingTicks(int mapID, Items* ticks, Items* priceSteps)
{
    const auto it = m_pendingFbfj.find(mapID);
    if (it == m_pendingFbfj.end())
        return false;
    *ticks = it->ticks;
    *priceSteps = it->priceSteps;
    m_pendingFbfj.erase(it);
    return true;
}
