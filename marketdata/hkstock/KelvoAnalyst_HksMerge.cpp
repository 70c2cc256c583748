/*
 * Applies quote packets and chart-data replies to the pool's commodities. A quote record updates
 * the quote's words, drops histories of an older trading day and then brings the bars up to date.
 * A chart reply is matched by session number with the request its commodity waits for, and step
 * tables derive the coarser periods from its bars. Both paths share the histories and the item's
 * state word; the item also holds the position of the walk back through earlier days and the
 * pauses after failures.
 */
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoLogging.h"

#include "BarPeriods.h"
#include "ITradeInf.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HksQuotePacket.h"
#include "KelvoAnalyst_HksReplyDecoder.h"
#include "KelvoAnalyst_HksRetries.h"
#include "KelvoAnalyst_HksRetryClock.h"
#include "KelvoAnalyst_QuoteApplier.h"
#include "KelvoAnalyst_ServerTimeSyncPrice.h"
#include "MarketConversions.h"
#include "tGraphData.h"
#include "tMerp.h"

#include <QDebug>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Bars = KelvoAnalyst_HksMerge::Bars;

constexpr unsigned int kSecondPriceMarketType = 2;

// The quote words of the twelve level floats of a snapshot (from byte 38)
// and of a depth update (from byte 2), in record order.
constexpr int kLevelWords[12] = {9, 11, 13, 8, 10, 12, 15, 17, 19, 14, 16, 18};

// Records put floats at offsets such as 6 and 38, so they are read bytewise and in little-endian
// order rather than through a float pointer.
float floatAt(const uchar* bytes)
{
    return tMerpQuote::floatOf(qFromLittleEndian<quint32>(bytes));
}

// Volumes are kept as int32, truncated toward zero; a value no int holds
// is held at the bounds, NaN gives 0.
quint32 volumeWord(float value)
{
    if (std::isnan(value))
        return 0;
    // Clamped as double, because float cannot hold the largest int32 exactly. So -3.7 gives -3,
    // and 3000000000 gives 2147483647.
    const double clamped = std::max(double(std::numeric_limits<qint32>::min()),
                                    std::min(double(std::numeric_limits<qint32>::max()), std::trunc(double(value))));
    return quint32(qint32(clamped));
}

bool isVolumeWord(int word)
{
    // Among the level words the even ones, 8 to 18, are volumes stored as integers; the odd ones,
    // 9 to 19, keep the bits of a float.
    return word == tMerpQuote::VolumeWord || (word >= 8 && word <= 18 && word % 2 == 0);
}

void setWord(quint32* words, int word, float value)
{
    words[word] = isVolumeWord(word) ? volumeWord(value) : tMerpQuote::wordOf(value);
}

void setLevels(quint32* words, const uchar* levels)
{
    // The first float goes to word 9 and the fourth, at byte 12 of the levels, to word 8.
    for (int i = 0; i < 12; ++i)
        setWord(words, kLevelWords[i], floatAt(levels + 4 * i));
}

void setTime(quint32* words, qint64 msecs)
{
    // 5000000000 ms is stored as high word 1 and low word 705032704.
    words[tMerpQuote::TimeLowWord] = quint32(quint64(msecs) & 0xffffffffu);
    words[tMerpQuote::TimeHighWord] = quint32(quint64(msecs) >> 32);
}

qint64 recordMSecs(const uchar* record)
{
    // Widened before the multiplication, since present-day seconds times 1000 do not fit in 32
    // bits.
    return qint64(qFromLittleEndian<quint32>(record)) * 1000;
}

qint32 truncatedMove(double move)
{
    if (std::isnan(move))
        return 0;
    // A move of 12.9 gives 12 and one of -0.75 gives 0.
    return qint32(std::max(double(std::numeric_limits<qint32>::min()),
                           std::min(double(std::numeric_limits<qint32>::max()), std::trunc(move))));
}

bool hasQuote(const tMerp& merp)
{
    // A depth update can create the quote object without setting a time, so the object alone does
    // not prove that a price has come.
    return merp.quote && tMerpQuote::timeStamp(merp.quote->words) != 0;
}

// Week and month bars hold the volume of their days but the day of the
// commodity's last quote, which the quote carries (scripts add it).
bool leavesTheQuotedDay(int period)
{
    return period == BarPeriod::Week || period == BarPeriod::Month;
}

// The start of the trading day of the commodity's last quote; invalid
// without one.
QDateTime quotedDay(const tMerp* merp)
{
    return hasQuote(*merp)
        ? barStartTime(merp, QDateTime::fromMSecsSinceEpoch(tMerpQuote::timeStamp(merp->quote->words)), BarPeriod::Day,
                       true)
        : QDateTime();
}

// `newer` folded into `into`, a bar of `period`: a week or month bar adds
// the volume of the days `newer` holds, other bars take its volume so far.
void fold(int period, tBar& into, const tBar& newer, double newerVolume)
{
    // Saved before merge(), which may change it: a week bar of 300 that takes a day of 50 must end
    // at 350.
    const double volume = into.volume;
    into.merge(newer);
    if (leavesTheQuotedDay(period))
        into.volume = volume + newerVolume;
}

int recordId(const uchar* record, int kind)
{
    // Depth records start with the id; the other kinds start with four bytes of time.
    return qFromLittleEndian<quint16>(record + (kind == HksBlock::Depth ? 0 : 4));
}

// Period p's history, made empty when missing.
Bars& historyOf(tMerp* merp, int period)
{
    // Inserts an entry for a missing period, so code that must tell a missing history from an
    // empty one uses constFind() instead.
    return merp->histories[period];
}

void reportDisorder(tMerp* merp)
{
    for (int period = 0; period < kBarPeriodCount; ++period) {
        const Bars& bars = historyOf(merp, period);
        for (int i = 1; i < bars.size(); ++i) {
            // Equal times are reported as well, since two bars of a period must not share a start.
            if (!(bars.at(i - 1)->time < bars.at(i)->time))
                qCDebug(lcMarketData) << "时间大小排序有问题" << period << bars.at(i - 1)->time << bars.at(i)->time;
        }
    }
}

// The charts' repaint (and so their next requests) in `msecs` or sooner.
void wakeWithin(qint64 msecs)
{
    // With 300 ms left, a call for 2000 ms changes nothing; with 5000 ms left, the timer is
    // restarted at 2000. An earlier wake-up is thus never pushed back.
    QTimer* timer = KelvoAnalyst_DataPool::refreshTimer();
    if (timer->isActive() && timer->remainingTime() <= msecs)
        return;
    timer->setSingleShot(true);
    timer->start(int(msecs));
}

// Both in time order: `from` joins `into`, each bar in its place; a bar of
// a time `into` holds already is merged into that one.
void joinInTimeOrder(Bars& into, const Bars& from)
{
    if (from.isEmpty())
        return;
    Bars joined;
    joined.reserve(into.size() + from.size());
    int i = 0;
    int j = 0;
    while (i < into.size() || j < from.size()) {
        // Times 1, 3 joined with 2, 3 give 1, 2, 3, where the bar at 3 is the one from `into` with
        // the other merged into it. Both inputs must be sorted, as just their front bars are
        // compared.
        if (j == from.size() || (i < into.size() && into.at(i)->time < from.at(j)->time)) {
            joined.append(into.at(i++));
        } else if (i == into.size() || from.at(j)->time < into.at(i)->time) {
            joined.append(from.at(j++));
        } else {
            into.at(i)->merge(*from.at(j++));
            joined.append(into.at(i++));
        }
    }
    into.swap(joined);
}

// Only bars of the trading days asked for are taken: one dated elsewhere (a
// damaged row, a clock gone wrong) would end the walk through the earlier
// days there and stand at the chart's front, or, on a day held already
// between two days asked again, be merged into that day's bars.
void dropBarsOutside(const tMerp* merp, const QList<QDateTime>& asked, Bars* bars)
{
    if (asked.isEmpty())
        return;
    QSet<QDate> days;
    for (const QDateTime& day : asked)
        days.insert(day.date());
    bars->erase(std::remove_if(bars->begin(), bars->end(),
                               [&](const QSharedPointer<tBar>& bar) {
                                   // The bar is judged by the start of its trading day, the
                                   // measure the days asked for are compared in, and not by its
                                   // own date.
                                   return !days.contains(barStartTime(merp, bar->time, BarPeriod::Day, true).date());
                               }),
                bars->end());
}

} // namespace

// A step names its source period, its target period and whether starts go by trading day; source
// -1 means the bars handed in. Order matters, because a step reads what an earlier one made: 9
// comes from the input, 0 from 9, 1 to 5 in a chain from 0, 6 from 0, and 7 and 8 from 6.
const KelvoAnalyst_HksMerge::Step KelvoAnalyst_HksMerge::kTimeSharingTable[10] = {
    {-1, 9, false}, {9, 0, false}, {0, 1, false}, {1, 2, false}, {2, 3, false},
    {3, 4, false},  {4, 5, false}, {0, 6, true},  {6, 7, false}, {6, 8, false}};
// Day replies enter at period 6, so the shorter periods are left alone.
const KelvoAnalyst_HksMerge::Step KelvoAnalyst_HksMerge::kDayTable[3] = {{-1, 6, false}, {6, 7, false}, {6, 8, false}};
const KelvoAnalyst_HksMerge::Step KelvoAnalyst_HksMerge::kMinuteTable[6]
    = {{-1, 0, false}, {0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 4, false}, {4, 5, false}};

// Returns true when a snapshot brings a commodity back that was marked as having no quote; trades,
// depth updates and unreadable packets return false.
bool KelvoAnalyst_HksMerge::applyPricePacket(KelvoAnalyst_DataPool& pool, const QByteArray& packet, ITradeInf* trade)
{
    KelvoAnalyst_HksQuotePacket::Block block;
    if (!KelvoAnalyst_HksQuotePacket::read(packet, &block))
        return false;
    bool quotedAgain = false;
    const int size = HksBlock::recordSize(block.kind);
    // Starts as the whole subscribed set, and each snapshot record strikes out its id. For {1,2,3}
    // with records for 1 and 3, commodity 2 remains and is marked NoQuote below.
    QSet<int> withoutRecord = block.subscription;
    for (int i = 0; i < block.count; ++i) {
        const uchar* record = block.records + i * size;
        const int id = recordId(record, block.kind);
        if (tMerp* merp = pool.merpById(id))
            applyQuote(pool, merp, record, block.kind, trade);
        if (block.kind == HksBlock::Snapshots) {
            withoutRecord.remove(id);
            if (tMerp* merp = pool.merpById(id)) {
                if (merp->hksItem && merp->hksItem->test(tHKSMerpItem::NoQuote)) {
                    merp->hksItem->set(tHKSMerpItem::NoQuote, false);
                    quotedAgain = true;
                }
            }
        }
    }
    // Trades and depth updates name just what changed, so an id absent from them says nothing
    // about a missing quote.
    if (block.kind != HksBlock::Snapshots)
        return false;
    qCDebug(lcMarketData) << "price set " << block.subscription;
    for (int id : qAsConst(withoutRecord)) {
        tMerp* merp = pool.merpById(id);
        if (merp && merp->hksItem)
            merp->hksItem->set(tHKSMerpItem::NoQuote);
    }
    return quotedAgain;
}

// Writes one record into the commodity's quote. Every kind ends in the plug-in command, when
// enabled, and the price announcement, but a depth record changes only the levels and leaves
// price, time and bars alone.
void KelvoAnalyst_HksMerge::applyQuote(KelvoAnalyst_DataPool& pool, tMerp* merp, const uchar* record, int kind,
                                       ITradeInf* trade)
{
    tHKSMerpItem* item = merp->hksItem.data();
    if (!merp->quote)
        merp->quote.reset(new tMerpQuote);
    tMerpQuote& q = *merp->quote;
    // Read before the words are overwritten, as the change below is measured from it.
    const float old = q.floatWord(tMerpQuote::LastPriceWord);
    q.receiveTime = QDateTime::currentDateTime();
    quint32* words = q.words;

    if (kind == HksBlock::Depth) {
        setLevels(words, record + 2);
    } else {
        if (kind == HksBlock::Trades) {
            setWord(words, tMerpQuote::LastPriceWord, floatAt(record + 6));
            setWord(words, tMerpQuote::SecondPriceWord, floatAt(record + 10));
            setWord(words, tMerpQuote::VolumeWord, floatAt(record + 14));
            setWord(words, tMerpQuote::AmountWord, floatAt(record + 18));
            const qint64 msecs = recordMSecs(record);
            // Trades also set the pool's price clock, which merpCurrentTime() falls back on for a
            // commodity without a quote; snapshots leave the clock as it is.
            pool.priceClock()->setServerTime(QDateTime::fromMSecsSinceEpoch(msecs));
            setTime(words, msecs);
        } else {
            // Words 0 to 7 lie in order from byte 6, so word 3 is at byte 18 and the levels follow
            // at byte 38.
            for (int word = 0; word < 8; ++word)
                setWord(words, word, floatAt(record + 6 + 4 * word));
            setLevels(words, record + 38);
            setTime(words, recordMSecs(record));
            // The first snapshot after subscribing moves the item on to Idle; items in other
            // states are not touched.
            if (item && item->state() == tHKSMerpItem::Subscribed)
                item->setState(tHKSMerpItem::Idle);
        }
        const tMarket* market = pool.marketOf(merp);
        // The negated comparison also catches NaN. With a last price of 100 and a diff of 0.5 the
        // second price becomes 100.5.
        if (market && market->type == kSecondPriceMarketType && !(q.floatWord(tMerpQuote::SecondPriceWord) > 0))
            words[tMerpQuote::SecondPriceWord]
                = tMerpQuote::wordOf(float(double(q.floatWord(tMerpQuote::LastPriceWord)) + merp->diff));
        // From 20095.5 to 20100 the change is 4. An old price of 0 gives no change, so a first
        // price does not show as a huge jump.
        q.change = old == 0.0f ? 0 : truncatedMove(double(q.floatWord(tMerpQuote::LastPriceWord)) - double(old));

        // A quote of a new trading day drops the histories built so far.
        const QDateTime quoteAt = QDateTime::fromMSecsSinceEpoch(tMerpQuote::timeStamp(words));
        const auto timeSharing = merp->histories.constFind(BarPeriod::TimeSharing);
        // Without time-sharing bars there is nothing to date the histories by, so all periods are
        // dropped. constFind() is used so that looking does not add an empty entry.
        if (timeSharing == merp->histories.constEnd() || timeSharing->isEmpty()) {
            merp->histories.clear();
        } else if (barStartTime(merp, quoteAt, BarPeriod::Day, true)
                   != barStartTime(merp, timeSharing->last()->time, BarPeriod::Day, true)) {
            // Invalidates the timeSharing iterator, which must not be used after this.
            merp->histories.clear();
            // With the histories gone, the loaded flags have to go too, or the data would count as
            // present and not be asked for again. The state part of the word stays.
            if (item && item->state() > tHKSMerpItem::Subscribed)
                item->word &= quint16(~unsigned(tHKSMerpItem::DataFlags));
        }
        // Has to follow the clearing, so that this quote begins the new day's bars and is not
        // thrown away with the old ones.
        KelvoAnalyst_QuoteApplier::updateBarsWithQuote(merp, words);
        // A snapshot adds no tick or price step; trade records do.
        if (kind != HksBlock::Snapshots) {
            merp->ticks.addQuote(words);
            merp->priceSteps.addQuote(words);
        }
    }
    // The plug-in takes the four entries of this path.
    if (trade && KelvoAnalyst_ConfigHelper::flagSet(F_TRADING_ENABLED))
        trade->sendCommand(CmdPriceData,
                           QVariant(QVariantList{QString::number(merp->marketId), merp->code,
                                                 q.floatWord(tMerpQuote::LastPriceWord),
                                                 q.floatWord(tMerpQuote::SecondPriceWord)}));
    pool.announcePriceChange(merp->merpIndex);
}

// Takes the reply to a time-sharing, day or minute request and moves the item back to Idle. A
// reply whose number matches no request, or that comes when the item is no longer Requesting,
// changes no history; the charts are told in either case.
void KelvoAnalyst_HksMerge::mergeGraphData(KelvoAnalyst_DataPool& pool, tMerp* merp, tGraphData& series)
{
    tHKSMerpItem* item = merp->hksItem.data();
    const tMarket* market = pool.marketOf(merp);
    for (const QSharedPointer<tBar>& bar : qAsConst(series.bars)) {
        // Start times are aligned first, because the joins below find equal bars by comparing
        // times exactly. The bars are shared objects, so the series itself is changed.
        bar->time = barStartTime(merp, bar->time, series.period, false);
        if (series.period == BarPeriod::TimeSharing && market)
            bar->setAmount(scalePrice(bar->amount(), *market, *merp));
    }
    if (!item) {
        pool.announceGraphChange();
        return;
    }
    const bool requesting = item->state() == tHKSMerpItem::Requesting;
    if (series.sessionNum == item->fsRequest) {
        if (requesting) {
            // Set for an empty reply too, so a commodity without points does not count as still to
            // be loaded.
            item->set(tHKSMerpItem::FsLoaded);
            item->setState(tHKSMerpItem::Idle);
            if (!series.bars.isEmpty()) {
                // All periods are rebuilt from the reply, and the quote is then applied on top,
                // since it may be newer than the last point received.
                merp->histories.clear();
                derivePeriods(merp, series.bars, merp->histories, kTimeSharingTable, 10);
                if (hasQuote(*merp))
                    KelvoAnalyst_QuoteApplier::updateBarsWithQuote(merp, merp->quote->words);
            }
        }
    } else if (series.sessionNum == item->dayRequest) {
        if (requesting) {
            item->setState(tHKSMerpItem::Idle);
            if (!series.valid) {
                pauseRequests(item, "获取日图数据失败,锁住http接口");
            } else {
                item->set(tHKSMerpItem::DayLoaded);
                item->retryAt = 0;
                item->dayFailures = 0;
                // A new walk through the earlier days starts with these bars.
                item->minuteFrom = QDateTime();
                item->minuteAsked.clear();
                item->minuteMissing.clear();
                item->minuteFailedRun = 0;
                item->minuteEmptyRun = 0;
                item->minuteWaitUntil = 0;
                item->dayIndex = -1;
                if (!series.bars.isEmpty()) {
                    QMap<int, Bars> days;
                    derivePeriods(merp, series.bars, days, kDayTable, 3);
                    for (auto it = days.begin(); it != days.end(); ++it) {
                        Bars& v = it.value();
                        Bars& h = historyOf(merp, it.key());
                        // The downloaded bars may end in the same period in which the present ones
                        // begin, for instance the current week. The two are folded into one bar so
                        // that no start time appears twice: a downloaded week of 900 with a
                        // present volume of 0 stays at 900.
                        if (!v.isEmpty() && !h.isEmpty() && v.last()->time == h.first()->time) {
                            fold(it.key(), *v.last(), *h.first(), h.first()->volume);
                            h.clear();
                        }
                        // Earlier days go in front, which keeps the history in time order.
                        h = v + h;
                    }
                    const QDateTime today = merpCurrentTime(pool, merp, true);
                    const Bars& dayBars = historyOf(merp, BarPeriod::Day);
                    // Finds the newest day before today, where the walk for minute data starts.
                    // With bars for Monday, Tuesday and Wednesday and today being Wednesday,
                    // dayIndex is 1; with no earlier day it stays -1.
                    for (int i = dayBars.size() - 1; i >= 0; --i) {
                        if (dayBars.at(i)->time < today) {
                            item->dayIndex = i;
                            break;
                        }
                    }
                }
            }
        }
    } else if (series.sessionNum == item->minuteRequest) {
        if (requesting) {
            item->setState(tHKSMerpItem::Idle);
            // An empty day counts as loaded: the walk goes on below the
            // earliest day it asked for, so no day is asked for twice; a
            // retry leaves the walk where it is.
            QDateTime day = item->minuteFrom;
            item->minuteFrom = QDateTime();
            const QList<QDateTime> asked = item->minuteAsked;
            item->minuteAsked.clear();
            // An invalid reply counts every day asked for as failed, a valid one just the days it
            // reports missing.
            const QList<QDateTime> failed = series.valid ? series.missingDays : asked;
            if (!failed.isEmpty())
                qCDebug(lcMarketData) << (failed.size() >= asked.size() ? "获取分钟数据失败,锁住http接口"
                                                                          : "获取分钟数据失败")
                                      << failed;
            // The days that came are shown; a missing one is asked again
            // on its own and then takes its place among them.
            KelvoAnalyst_HksRetries::minutesAnswered(*item, asked, failed, day.isValid(),
                                                    KelvoAnalyst_HksRetryClock::now());
            if (series.valid) {
                // Done before the first bar is looked at, as a stray early bar would pull `day`
                // and with it the walk too far back.
                dropBarsOutside(merp, asked, &series.bars);
                if (!series.bars.isEmpty()) {
                    // On a retry `day` is still invalid and comes from the bars. If it lies after
                    // the day at dayIndex, the loop below stops at once and the walk keeps its
                    // place.
                    const QDateTime first = barStartTime(merp, series.bars.first()->time, BarPeriod::Day, true);
                    if (!day.isValid() || first < day)
                        day = first;
                    QMap<int, Bars> minutes;
                    derivePeriods(merp, series.bars, minutes, kMinuteTable, 6);
                    // Joined by time and not simply put in front, because a day asked for again
                    // can belong between days already held.
                    for (auto it = minutes.begin(); it != minutes.end(); ++it)
                        joinInTimeOrder(historyOf(merp, it.key()), it.value());
                }
            }
            const auto dayBars = merp->histories.constFind(BarPeriod::Day);
            if (day.isValid() && dayBars != merp->histories.constEnd()) {
                // Moves to the newest day before `day`: from index 8, with `day` equal to the
                // start of bar 5, it stops at 4. Below 0 means that no earlier day is left.
                while (item->dayIndex >= 0 && item->dayIndex < dayBars->size()
                       && !(dayBars->at(item->dayIndex)->time < day))
                    --item->dayIndex;
                // The day history may be shorter than when the index was set, so the index is
                // brought back to its last bar, or to -1 when it is empty.
                if (item->dayIndex >= dayBars->size())
                    item->dayIndex = dayBars->size() - 1;
            }
            // No earlier day is left and none is missing: the walk is
            // done.
            if (item->dayIndex < 0 && item->minuteMissing.isEmpty())
                item->set(tHKSMerpItem::MinuteLoaded);
        }
    }
    if (KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG))
        reportDisorder(merp);
    pool.announceGraphChange();
}

// Runs the steps in table order and appends to `out`. Bars with the same period start fold into
// one, which works because the source is in time order: starts t1, t1, t2 give two bars. Just the
// last target bar is compared, so an unsorted source would give the same start twice.
void KelvoAnalyst_HksMerge::derivePeriods(const tMerp* merp, const Bars& bars, QMap<int, Bars>& out,
                                          const Step* table, int steps)
{
    const bool debug = KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG);
    const QDateTime quoted = quotedDay(merp);
    for (int s = 0; s < steps; ++s) {
        const Step& step = table[s];
        Bars& target = out[step.target];
        // A copy: the source may be the target's own map entry.
        const Bars source = step.source < 0 ? bars : out.value(step.source);
        // Week and month bars are made of day bars.
        const bool ofDays = leavesTheQuotedDay(step.target);
        for (const QSharedPointer<tBar>& b : source) {
            const QDateTime t = barStartTime(merp, b->time, step.target, step.tradingDay);
            // The quoted day adds no volume to week and month bars, because the quote supplies it.
            // Without a quote `quoted` is invalid, equals no bar's time, and all days count.
            const double volume = ofDays && b->time == quoted ? 0.0 : b->volume;
            if (target.isEmpty() || target.last()->time != t) {
                auto bar = QSharedPointer<tBar>::create(step.target == BarPeriod::TimeSharing);
                // The values are copied into a new bar, so later folding into the target does not
                // alter the source bar.
                bar->copyValues(*b);
                bar->volume = volume;
                bar->time = t;
                target.append(bar);
            } else {
                fold(step.target, *target.last(), *b, volume);
            }
            if (debug) {
                const tBar& last = *target.last();
                if (last.close < last.low || last.close > last.high || last.open < last.low || last.open > last.high)
                    qCDebug(lcMarketData) << "数据问题 111" << step.target << last.time << last.close << last.open << last.high
                             << last.low;
            }
        }
    }
}

// Puts off further requests after a failed day reply. The counter is raised before the wait is
// computed, so the first failure asks for the backoff of 1; a valid day reply sets it to 0 again.
void KelvoAnalyst_HksMerge::pauseRequests(tHKSMerpItem* item, const char* line)
{
    qCDebug(lcMarketData) << line;
    const qint64 wait = KelvoAnalyst_HksRetries::backoff(++item->dayFailures);
    item->retryAt = KelvoAnalyst_HksRetryClock::now() + wait;
    // Requests follow from a repaint, so without this wake-up a quiet chart might not ask again
    // when the wait ends.
    wakeWithin(wait);
}

bool KelvoAnalyst_HksMerge::requestsPaused(const tHKSMerpItem& item)
{
    const qint64 left = item.retryAt - KelvoAnalyst_HksRetryClock::now();
    // A retryAt of 0 means that no pause is set; a time already passed ends the pause without
    // being reset here.
    if (item.retryAt == 0 || left <= 0)
        return false;
    // Asking also arms the timer: with retryAt at 1600 and the clock at 1000, the charts wake
    // within 600 ms.
    wakeWithin(left);
    return true;
}

// The commodity's present is the time of its last quote, so "today" stays at that trading day
// until a newer quote comes. With no timed quote the pool's price clock is used.
QDateTime KelvoAnalyst_HksMerge::merpCurrentTime(const KelvoAnalyst_DataPool& pool, const tMerp* merp,
                                                 bool startOfDay)
{
    const QDateTime now = hasQuote(*merp) ? QDateTime::fromMSecsSinceEpoch(tMerpQuote::timeStamp(merp->quote->words))
                                          : pool.priceClock()->currentTime();
    return startOfDay ? barStartTime(merp, now, BarPeriod::Day, true) : now;
}
