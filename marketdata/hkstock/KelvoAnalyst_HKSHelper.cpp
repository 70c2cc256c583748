/*
 * Runs the GUI side of HK-stock chart requests as a small state machine held in each commodity's
 * item. An idle item that lacks data gets a record queued on the link's commander and moves to
 * Requesting; a merged series or a tick packet ends the wait, and a lost link puts it back to
 * Idle. The session number the commander returns is kept in the item, so that a tick answer can be
 * told from a stale one. Beside this, one single-shot timer serves the missing minute days of all
 * commodities: it is set to the earliest due time and worked out again after each event that can
 * change it.
 */
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoLogging.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HKSGraphCommander.h"
#include "KelvoAnalyst_HksCache.h"
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoAnalyst_HksRetries.h"
#include "KelvoAnalyst_HksRetryClock.h"
#include "ProgramMessageBox.h"
#include "tFBFJData.h"
#include "tGraphData.h"
#include "tMerp.h"

#include <QDebug>
#include <limits>

namespace {

// Minute of the day, so 420 is 07:00; sent when the trading day's weekday has no sessions.
constexpr int kDefaultOpenMinute = 420;
constexpr int kTicksKept = 100;

// Days of minute bars a request takes by period (1, 5, 15, 30 minutes, 1
// and 4 hours).
constexpr int kMinuteDays[6] = {1, 1, 1, 5, 10, 15};

// Keeps the tail, as the newest entries are at the end: 130 items give mid(30), the last 100,
// while 100 or fewer come back unchanged.
KelvoAnalyst_HksReplySink::Items lastOf(const KelvoAnalyst_HksReplySink::Items& items)
{
    return items.size() > kTicksKept ? items.mid(items.size() - kTicksKept) : items;
}

bool hasSessionsOn(const tMerp& merp, const QDateTime& tradingDay)
{
    // A weekday missing from the table yields an empty list, so it counts as a day without
    // trading.
    return !merp.sessions.value(tradingDay.date().dayOfWeek()).isEmpty();
}

// A day's minute database is final once fetched after the day ended on the
// centre's clock (the fetch marks it with that time); a copy from while the
// day ran lacks its later hours. True when none is cached: nothing to redo.
bool fetchedAfterItsDay(const tMerp& merp, const QDateTime& day)
{
    const QDateTime fetched
        = KelvoAnalyst_HksCache::fetchedAt(KelvoAnalyst_HksCache::minuteDatabasePath(merp.marketId, merp.code, day.date()));
    // Compares day starts: a copy fetched while `day` ran has a day start equal to `day`, which is
    // not later, so it counts as unfinished; one fetched the next day passes.
    return !fetched.isValid() || day < barStartTime(&merp, fetched, BarPeriod::Day, true);
}

} // namespace

KelvoAnalyst_HKSHelper::KelvoAnalyst_HKSHelper(QObject* parent)
    : QObject(parent)
{
    // Single shot, because each firing ends in scheduleRetries(), which works out the next wait
    // afresh.
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &KelvoAnalyst_HKSHelper::runDueRetries);
    // The wait is a difference from this clock's reading, so a clock that moves makes the running
    // interval wrong and it has to be computed again.
    connect(KelvoAnalyst_HksRetryClock::instance(), &KelvoAnalyst_HksRetryClock::moved, this,
            &KelvoAnalyst_HKSHelper::scheduleRetries);
    const QString folder = KelvoAnalyst_HksCache::folder();
    qCDebug(lcMarketData) << "SAVEDATA_DIR" << folder;
    if (KelvoAnalyst_HksCache::prepareFolder())
        return;
    // The helper goes on after this failure with its timer and signals already connected. With
    // `this` as context, the box is dropped if the helper goes first.
    qCWarning(lcMarketData) << "cannot make the chart-data folder" << folder;
    // Made before the main window: the box shows once the program waits for
    // the user, over the window in use.
    QTimer::singleShot(0, this, [folder] { ProgramMessageBox::show(QStringLiteral("创建目录失败\n") + folder); });
}

KelvoAnalyst_HKSHelper::~KelvoAnalyst_HKSHelper() = default;

// Null when the manager, the link or its connection is absent; callers take that as "cannot ask
// now".
KelvoAnalyst_HKSGraphCommander* KelvoAnalyst_HKSHelper::connectedCommander()
{
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    KelvoAnalyst_GraphInterface* link = manager ? manager->chartLink() : nullptr;
    return link && link->isConnected() ? link->hksCommander() : nullptr;
}

bool KelvoAnalyst_HKSHelper::tryGetData(KelvoAnalyst_DataPool& pool, tMerp* merp, int period)
{
    tHKSMerpItem* item = merp ? merp->hksItem.data() : nullptr;
    KelvoAnalyst_HKSGraphCommander* commander = connectedCommander();
    // Being Idle is what limits a commodity to one outstanding request: chart and tick requests
    // share this state, so either holds back the other.
    if (!item || item->state() != tHKSMerpItem::Idle || !commander || item->test(tHKSMerpItem::NoQuote))
        return false;
    // Time-sharing points come first whatever the period, so a chart on minute bars gets there
    // over several calls, each made once the item is idle again.
    if (!item->test(tHKSMerpItem::FsLoaded)) {
        const QDateTime tradingDay = KelvoAnalyst_HksMerge::merpCurrentTime(pool, merp, true);
        const QList<int> sessions = merp->sessions.value(tradingDay.date().dayOfWeek());
        item->fsRequest = commander->queueFS(merp->merpIndex, merp->code, merp->marketId, tradingDay,
                                             sessions.isEmpty() ? kDefaultOpenMinute : sessions.first());
    } else if (!item->test(tHKSMerpItem::DayLoaded) && period != BarPeriod::TimeSharing) {
        if (KelvoAnalyst_HksMerge::requestsPaused(*item))
            return false;
        item->dayRequest = commander->queueDay(merp->merpIndex, merp->code, merp->marketId);
    } else if (period >= BarPeriod::Minute && period <= BarPeriod::FourHours && !item->test(tHKSMerpItem::MinuteLoaded)
               && item->test(tHKSMerpItem::FsLoaded) && item->test(tHKSMerpItem::DayLoaded)) {
        // The missing days due go first; the walk waits while it rests.
        const QList<QDateTime> due = KelvoAnalyst_HksRetries::dueDays(*item, KelvoAnalyst_HksRetryClock::now());
        // An invalid walk start marks this as a retry, so the walk's own position is not taken for
        // pending.
        if (!due.isEmpty()) {
            queueMinutes(merp, commander, due, QDateTime());
            return true;
        }
        const auto days = merp->histories.constFind(BarPeriod::Day);
        if (KelvoAnalyst_HksRetries::walkRests(*item) || days == merp->histories.constEnd())
            return false;
        QList<QDateTime> wanted;
        QDateTime walkFrom;
        // A day still pending is not asked for again.
        if (item->dayIndex >= 0 && item->dayIndex < days->size()
            && !(item->minuteFrom.isValid() && !(days->at(item->dayIndex)->time < item->minuteFrom))) {
            // Steps back from dayIndex towards the oldest day. With 30-minute bars (5 days) and
            // dayIndex 20 it asks for days 20 to 16 and walkFrom ends at day 16; with dayIndex 2
            // it stops at day 0 after three days.
            for (int i = item->dayIndex, n = 0; i >= 0 && n < kMinuteDays[period]; --i, ++n) {
                wanted.append(days->at(i)->time);
                walkFrom = days->at(i)->time;
            }
        }
        // Empty when the walk has passed the oldest day bar, or when the day at dayIndex is
        // already covered by the pending step.
        if (wanted.isEmpty())
            return false;
        queueMinutes(merp, commander, wanted, walkFrom);
        return true;
    } else {
        return false;
    }
    // Reached by the time-sharing and day branches; the minute branch returns earlier because
    // queueMinutes() sets the state itself.
    item->setState(tHKSMerpItem::Requesting);
    return true;
}

void KelvoAnalyst_HKSHelper::queueMinutes(tMerp* merp, KelvoAnalyst_HKSGraphCommander* commander,
                                          const QList<QDateTime>& days, const QDateTime& walkFrom)
{
    tHKSMerpItem* item = merp->hksItem.data();
    QList<QDate> unfinished;
    // A day with no cached copy is not listed here, since the download fetches a missing database
    // anyway.
    for (const QDateTime& day : days) {
        if (!fetchedAfterItsDay(*merp, day))
            unfinished.append(day.date());
    }
    item->minuteRequest = commander->queueMinute(merp->merpIndex, merp->code, merp->marketId, days, unfinished);
    item->minuteFrom = walkFrom;
    item->minuteAsked = days;
    item->setState(tHKSMerpItem::Requesting);
}

void KelvoAnalyst_HKSHelper::mergeGraphData(KelvoAnalyst_DataPool& pool, tMerp* merp, tGraphData& series)
{
    KelvoAnalyst_HksMerge::mergeGraphData(pool, merp, series);
    // Done after the merge, as the next due time depends on the item's state and missing days,
    // which the merge may have changed.
    retriesChanged();
}

// Mirrors the conditions under which tryGetData() reaches its minute branch, so a retry cannot
// overtake the first two loads or a request under way. `merp` must not be null.
bool KelvoAnalyst_HKSHelper::canRetry(const tMerp* merp)
{
    const tHKSMerpItem* item = merp->hksItem.data();
    return item && item->state() == tHKSMerpItem::Idle && !item->test(tHKSMerpItem::NoQuote)
        && item->test(tHKSMerpItem::FsLoaded) && item->test(tHKSMerpItem::DayLoaded)
        && !item->minuteMissing.isEmpty();
}

void KelvoAnalyst_HKSHelper::retriesChanged()
{
    // Lets the static methods reach the timer; without an instance there is nothing to schedule.
    if (KelvoAnalyst_HKSHelper* helper = instance())
        helper->scheduleRetries();
}

void KelvoAnalyst_HKSHelper::scheduleRetries()
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    // -1 stands for "nothing due"; the walk over the commodities lowers it to the earliest due
    // time through the context pointer.
    qint64 next = -1;
    if (pool && connectedCommander()) {
        pool->forEachMerp(
            [](tMerp* merp, void* context, bool*) {
                qint64& next = *static_cast<qint64*>(context);
                const qint64 due = canRetry(merp) ? KelvoAnalyst_HksRetries::nextDue(*merp->hksItem) : -1;
                if (due >= 0 && (next < 0 || due < next))
                    next = due;
            },
            &next);
    }
    if (next < 0) {
        m_retryTimer.stop();
        return;
    }
    const qint64 wait = next - KelvoAnalyst_HksRetryClock::now();
    // Starting again replaces the earlier wait. Due at 5000 with the clock at 2000 waits 3000 ms;
    // an overdue day gives 0 and fires on the next pass of the event loop. A wait cut to the int
    // maximum fires early, which does no harm: no day is due yet and the timer is set again.
    m_retryTimer.start(int(qBound<qint64>(0, wait, std::numeric_limits<int>::max())));
}

void KelvoAnalyst_HKSHelper::runDueRetries()
{
    const KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    KelvoAnalyst_HKSGraphCommander* commander = connectedCommander();
    if (pool && commander) {
        pool->forEachMerp(
            [](tMerp* merp, void* context, bool*) {
                if (!canRetry(merp))
                    return;
                const QList<QDateTime> due
                    = KelvoAnalyst_HksRetries::dueDays(*merp->hksItem, KelvoAnalyst_HksRetryClock::now());
                // queueMinutes() moves the commodity to Requesting, so the rescheduling below
                // passes over it until its answer is in.
                if (!due.isEmpty())
                    queueMinutes(merp, static_cast<KelvoAnalyst_HKSGraphCommander*>(context), due, QDateTime());
            },
            commander);
    }
    scheduleRetries();
}

int KelvoAnalyst_HKSHelper::tryGetFBFJ(KelvoAnalyst_DataPool& pool, tMerp* merp)
{
    tHKSMerpItem* item = merp ? merp->hksItem.data() : nullptr;
    KelvoAnalyst_HKSGraphCommander* commander = connectedCommander();
    if (!item || item->state() != tHKSMerpItem::Idle || !commander || item->test(tHKSMerpItem::FbfjLoaded))
        return 0;
    // The trading day picks the sessions, while the request also carries the commodity's current
    // time, read separately with `false`.
    const QDateTime tradingDay = KelvoAnalyst_HksMerge::merpCurrentTime(pool, merp, true);
    if (!hasSessionsOn(*merp, tradingDay))
        return 0;
    item->fbfjRequest = commander->queueFBFJ(merp->merpIndex, merp->code, merp->marketId,
                                             KelvoAnalyst_HksMerge::merpCurrentTime(pool, merp, false), tradingDay);
    item->setState(tHKSMerpItem::Requesting);
    return 1;
}

void KelvoAnalyst_HKSHelper::deliverTicks(KelvoAnalyst_DataPool& pool, tMerp* merp, const tFBFJData& packet)
{
    tHKSMerpItem* item = merp ? merp->hksItem.data() : nullptr;
    // An answer to an earlier request, or one arriving after the item was released or reset, fails
    // this test and leaves the ticks and state untouched.
    if (item && packet.sessionNum == item->fbfjRequest && item->state() == tHKSMerpItem::Requesting) {
        if (!item->test(tHKSMerpItem::FbfjLoaded)) {
            merp->ticks.items = lastOf(packet.ticks);
            merp->priceSteps.items = lastOf(packet.priceSteps);
            item->set(tHKSMerpItem::FbfjLoaded);
        }
        // Has to come before retriesChanged(): canRetry() refuses an item that is still
        // Requesting.
        item->setState(tHKSMerpItem::Idle);
    }
    pool.announceGraphChange();
    retriesChanged();
}

void KelvoAnalyst_HKSHelper::release(KelvoAnalyst_DataPool& pool, tMerp* merp)
{
    tHKSMerpItem* item = merp ? merp->hksItem.data() : nullptr;
    if (!item)
        return;
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    // Asks for the commander without testing the connection, unlike connectedCommander(): a cache
    // write needs the queue, not the server.
    KelvoAnalyst_GraphInterface* link = manager ? manager->chartLink() : nullptr;
    KelvoAnalyst_HKSGraphCommander* commander = link ? link->hksCommander() : nullptr;
    if (item->state() >= tHKSMerpItem::Idle && commander) {
        const QDateTime tradingDay = KelvoAnalyst_HksMerge::merpCurrentTime(pool, merp, true);
        const auto timeSharing = merp->histories.constFind(BarPeriod::TimeSharing);
        // The bytes are built here, before the histories are cleared below, so the link's thread
        // writes from its own buffer and does not touch GUI data.
        if (timeSharing != merp->histories.constEnd())
            commander->queueCacheWrite(merp->merpIndex, true,
                                       QSharedPointer<QByteArray>::create(
                                           KelvoAnalyst_HksCache::timeSharingBytes(*timeSharing)),
                                       tradingDay);
        if (!merp->ticks.items.isEmpty() || !merp->priceSteps.items.isEmpty())
            commander->queueCacheWrite(merp->merpIndex, false,
                                       QSharedPointer<QByteArray>::create(KelvoAnalyst_HksCache::tickBytes(
                                           merp->ticks.items, merp->priceSteps.items)),
                                       tradingDay);
        merp->ticks.items.clear();
        merp->priceSteps.items.clear();
    }
    item->setState(tHKSMerpItem::Unsubscribed);
    // Clears just the data flags and keeps the other bits of `word`; the complement is taken as
    // unsigned and cut back to 16 bits.
    item->word &= quint16(~unsigned(tHKSMerpItem::DataFlags));
    // Session numbers run from 0 upwards, so -1 matches no reply.
    item->fsRequest = -1;
    item->dayRequest = -1;
    item->minuteFrom = QDateTime();
    item->minuteAsked.clear();
    // Opened again, it starts afresh.
    item->minuteMissing.clear();
    item->minuteFailedRun = 0;
    item->retryAt = 0;
    item->dayFailures = 0;
    merp->histories.clear();
}

void KelvoAnalyst_HKSHelper::slot_PriceNetStateChange(int state)
{
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    if (state != 1 || !pool)
        return;
    pool->forEachMerp([](tMerp* merp, void* context, bool*) {
        release(*static_cast<KelvoAnalyst_DataPool*>(context), merp);
    }, pool);
}

void KelvoAnalyst_HKSHelper::slot_GraphNetStateChange()
{
    const KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    const KelvoAnalyst_GraphInterface* link = manager ? manager->chartLink() : nullptr;
    KelvoAnalyst_DataPool* pool = KelvoAnalyst_DataPool::instance();
    // With the link up there is nothing to reset, and without a pool nothing to walk; just the
    // timer is brought up to date.
    if ((link && link->isConnected()) || !pool) {
        scheduleRetries();
        return;
    }
    pool->forEachMerp([](tMerp* merp, void*, bool*) {
        if (merp->hksItem && merp->hksItem->state() == tHKSMerpItem::Requesting) {
            merp->hksItem->setState(tHKSMerpItem::Idle);
            // A walk start left here would keep tryGetData() treating those days as pending, and
            // the walk would not ask for them again after a reconnect.
            merp->hksItem->minuteFrom = QDateTime();
            merp->hksItem->minuteAsked.clear();
        }
    }, nullptr);
    // With no connected commander this stops the timer; the slot's call on reconnection sets it
    // again.
    scheduleRetries();
}
