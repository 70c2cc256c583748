#include "KelvoAnalyst_QuoteApplier.h"

#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoLogging.h"
#include "MarketConversions.h"
#include "tMerp.h"

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Markets of this type fill an empty second price from the last one.
constexpr unsigned int kSecondPriceMarketType = 2;

// Truncated toward zero; a price move no int can hold (a damaged or
// non-numeric price) is held at the int's bounds, NaN gives 0.
qint32 truncatedMove(double move)
{
    if (std::isnan(move))
        return 0;
    constexpr double kMost = double(std::numeric_limits<qint32>::max());
    constexpr double kLeast = double(std::numeric_limits<qint32>::min());
    return qint32(std::max(kLeast, std::min(kMost, std::trunc(move))));
}

// A bar that saw one price only; it says nothing once the next bar starts.
bool isFlat(const tBar& bar)
{
    return std::fabs(bar.high - bar.low) <= 1e-12 * std::min(std::fabs(bar.high), std::fabs(bar.low));
}

// The wall clock of a valid bar start. Bars of one period start alike
// across quotes and commodities: the last one read per period is kept, and
// equal date-times read the same wall clock.
qint64 barWall(int period, const QDateTime& time)
{
    struct Known
    {
        bool known = false;
        QDateTime time;
        qint64 wall = 0;
    };
    thread_local Known known[kBarPeriodCount];
    Known& last = known[period];
    if (!(last.known && last.time == time)) {
        last.known = true;
        last.time = time;
        last.wall = wallClockMSecs(time);
    }
    return last.wall;
}

void reportDisorder(const QVector<QSharedPointer<tBar>>& history)
{
    for (int i = 1; i < history.size(); ++i) {
        if (!(history[i - 1]->time < history[i]->time))
            qCDebug(lcMarketData) << "数据有问题" << history[i - 1]->time << history[i]->time;
    }
}

} // namespace

bool KelvoAnalyst_QuoteApplier::applyQuoteRecord(tMerp* merp, const quint32* words)
{
    // One local time for the series and the bars: making it is the dearest
    // step of a quote.
    const QuoteTime time = quoteTime(words);
    if (!time.valid) {
        qCDebug(lcMarketData) << "quote dropped, time out of range:" << merp->code << quint64(tMerpQuote::timeStamp(words));
        return false;
    }
    merp->ticks.addQuote(words, time);
    merp->priceSteps.addQuote(words, time);

    tMerpQuote& record = *merp->quote;
    const qint32 recordVolume = qint32(record.words[tMerpQuote::VolumeWord]);
    record.change = truncatedMove(double(tMerpQuote::floatOf(words[tMerpQuote::LastPriceWord]))
                                  - double(record.floatWord(tMerpQuote::LastPriceWord)));
    std::copy(words, words + tMerpQuote::kWordCount, record.words);
    record.receiveTime = currentLocalDateTime();

    KelvoAnalyst_DataPool* pool = merp->pool;
    const tMarket* market = pool ? pool->marketOf(merp) : nullptr;
    if (market && market->type == kSecondPriceMarketType && !(record.floatWord(tMerpQuote::SecondPriceWord) > 0.0f))
        record.words[tMerpQuote::SecondPriceWord]
            = tMerpQuote::wordOf(float(double(record.floatWord(tMerpQuote::LastPriceWord)) + merp->diff));

    if (!time.local.isValid()) {
        // A time with no place on the clock starts no bar and belongs to no
        // trading day: the time-sharing history is dropped.
        const auto timeSharing = merp->histories.find(BarPeriod::TimeSharing);
        if (timeSharing != merp->histories.end() && !timeSharing->isEmpty()) {
            timeSharing->clear();
            merp->dataStates[BarPeriod::TimeSharing] = tMerp::HistoryNone;
        }
        return true;
    }
    qint64 starts[kBarPeriodCount];
    barStartWalls(*merp, time.wall, true, starts);
    // The first quote of a new trading day drops the time-sharing history,
    // so the chart asks for the new day's. A last point in the quote's own
    // minute is on the quote's day.
    const auto timeSharing = merp->histories.find(BarPeriod::TimeSharing);
    if (timeSharing != merp->histories.end() && !timeSharing->isEmpty()) {
        const QDateTime& last = timeSharing->last()->time;
        const qint64 lastWall = last.isValid() ? wallClockMSecs(last) : 0;
        if (!last.isValid()
            || (lastWall != starts[BarPeriod::TimeSharing]
                && barStartWall(*merp, lastWall, BarPeriod::Day, true) != starts[BarPeriod::Day])) {
            timeSharing->clear();
            merp->dataStates[BarPeriod::TimeSharing] = tMerp::HistoryNone;
        }
    }

    // The record's day ends with a quote of another: its volume is no
    // longer the quote's to bring.
    const qint64 endedDay = merp->quotedDayWall != starts[BarPeriod::Day] ? merp->quotedDayWall : tMerp::kNoQuotedDay;
    merp->quotedDayWall = starts[BarPeriod::Day];
    if (market)
        updateBars(merp, *market, words, starts, {endedDay, recordVolume});
    return true;
}

void KelvoAnalyst_QuoteApplier::updateBarsWithQuote(tMerp* merp, const quint32* words)
{
    const tMarket* market = merp && merp->pool ? merp->pool->marketOf(merp) : nullptr;
    const QuoteTime time = quoteTime(words);
    if (market && time.valid && time.local.isValid()) {
        qint64 starts[kBarPeriodCount];
        barStartWalls(*merp, time.wall, true, starts);
        updateBars(merp, *market, words, starts, {tMerp::kNoQuotedDay, 0});
    }
}

double KelvoAnalyst_QuoteApplier::quotedDayVolume(const tMerp& merp, int period, const tBar& bar)
{
    const tMerpQuote* quote = merp.quote.data();
    if ((period != BarPeriod::Week && period != BarPeriod::Month) || !quote || tMerpQuote::timeStamp(quote->words) == 0)
        return 0.0;
    const QuoteTime time = quoteTime(quote->words);
    if (!time.valid || !time.local.isValid() || barStartTime(&merp, time.local, period, true) != bar.time
        || barStartWall(merp, time.wall, BarPeriod::Day, true) < merp.runningDaysFromWall[period - BarPeriod::Week])
        return 0.0;
    return double(qint32(quote->words[tMerpQuote::VolumeWord]));
}

void KelvoAnalyst_QuoteApplier::updateBars(tMerp* merp, const tMarket& market, const quint32* words,
                                           const qint64* starts, const EndedDay& ended)
{
    const bool debug = KelvoAnalyst_ConfigHelper::flagSet(F_DEBUG);
    const float price = tMerpQuote::floatOf(words[tMerpQuote::LastPriceWord]);
    const qint32 volume = qint32(words[tMerpQuote::VolumeWord]);
    // The periods' histories in key order, each found once; a missing one
    // is made empty.
    auto entry = merp->histories.begin();
    for (int period = 0; period < kBarPeriodCount; ++period, ++entry) {
        while (entry != merp->histories.end() && entry.key() < period)
            ++entry;
        if (entry == merp->histories.end() || entry.key() != period)
            entry = merp->histories.insert(entry, period, QVector<QSharedPointer<tBar>>());
        QVector<QSharedPointer<tBar>>& history = entry.value();
        if (debug)
            reportDisorder(history);
        // Bar starts compare on the wall clock; a date-time is made only for
        // a bar that starts.
        const qint64 start = starts[period];
        const QDateTime* lastTime = history.isEmpty() ? nullptr : &history.last()->time;
        if (lastTime && !lastTime->isValid())
            lastTime = nullptr;
        const qint64 lastStart = lastTime ? barWall(period, *lastTime) : 0;
        // A running week or month bar holds the volume of its days before
        // the quote's, or of those a history brought; the quote brings its
        // own day's. A day joins once.
        const bool daysBefore = period == BarPeriod::Week || period == BarPeriod::Month;
        qint64* daysFrom = daysBefore ? &merp->runningDaysFromWall[period - BarPeriod::Week] : nullptr;
        if (daysBefore && ended.day != tMerp::kNoQuotedDay && ended.day >= *daysFrom && lastTime
            && lastStart == barStartWall(*merp, ended.day, period, false))
            history.last()->volume += double(ended.volume);
        if (lastTime && lastStart == start) {
            tBar& bar = *history.last();
            bar.close = double(price);
            if (daysBefore)
                *daysFrom = std::max(*daysFrom, starts[BarPeriod::Day]);
            else
                bar.volume = double(volume);
            bar.high = double(std::max(float(bar.high), price));
            bar.low = double(std::min(float(bar.low), price));
        } else if (!lastTime || lastStart < start) {
            QDateTime time = barStartAt(period, start);
            // No bar starts where the clock skips.
            if (!time.isValid() || (lastTime && !(*lastTime < time)))
                continue;
            if (period != BarPeriod::TimeSharing && !history.isEmpty() && isFlat(*history.last()))
                history.removeLast();
            auto bar = QSharedPointer<tBar>::create(false);
            bar->time = std::move(time);
            bar->open = bar->high = bar->low = bar->close = double(price);
            // A time-sharing point keeps the average price in its open.
            if (period == BarPeriod::TimeSharing) {
                const double average = volume != 0 ? double(tMerpQuote::floatOf(words[tMerpQuote::AmountWord])) / double(volume) : 0.0;
                bar->setAmount(scalePrice(average, market, *merp));
            }
            bar->volume = daysBefore ? 0.0 : double(volume);
            if (daysBefore)
                *daysFrom = starts[BarPeriod::Day];
            history.append(bar);
        }
        if (debug)
            reportDisorder(history);
    }
}
