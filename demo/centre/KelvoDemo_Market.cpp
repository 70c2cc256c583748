/*
 * Makes up live quotes and price history for a fixed set of commodities. Each has a seeded path,
 * repeatable for any moment, and step adds a random deviation to it, then folds the resulting
 * quote into bars of every period. The first step builds the bars of the running day, week and
 * month from the path; after that, history serves the quoted stretch from the kept bars and
 * everything earlier from the path. A held price replaces path and deviation until it is released.
 * The mutex guards the live state and held prices shared by quoting and queries.
 */
#include "KelvoDemo_Market.h"

#include "BarPeriods.h"
#include "KelvoDemo_BarClock.h"

#include <QMutexLocker>
#include <QtMath>
#include <algorithm>

namespace {

// The live price's distance from its path: its spread and how fast it
// forgets, in seconds.
constexpr double kResidualSpread = 0.0012;
// After 20 seconds about 37% of a deviation is left, after a minute about 5%.
constexpr double kResidualMemorySecs = 20.0;
constexpr double kTick = 0.01;

// Never returns less than one tick, so a quoted price is always above 0; bestPrice relies on this
// to tell a commodity that has not been quoted yet.
double roundToTick(double price)
{
    return qMax(kTick, double(qRound64(price / kTick)) * kTick);
}

quint64 seedOf(int market, const QString& code)
{
    // FNV-1a: the same paths in every run.
    quint64 hash = 1469598103934665603ULL ^ quint64(market);
    for (const char c : code.toUtf8()) {
        hash ^= quint8(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Volumes are summed in 64 bits but sent in 32, so a larger sum is capped at 2147483647 instead of
// wrapping to a negative number.
qint32 volumeOf(qint64 lots)
{
    return qint32(qMin<qint64>(lots, std::numeric_limits<qint32>::max()));
}

// Intraday bars and time-sharing points carry the volume of their day.
bool isIntraday(int period)
{
    return period < BarPeriod::Day || period == BarPeriod::TimeSharing;
}

} // namespace

// Codes must be unique across all markets: pathPrice, holdPrice and bestPrice look them up without
// a market number, and the first match would win.
QList<KelvoDemo_Market::Market> KelvoDemo_Market::markets()
{
    return {
        {1,
         QStringLiteral("贵金属"),
         {{"AG", QStringLiteral("白银"), 5820.0},
          {"AU", QStringLiteral("黄金"), 478.5},
          {"PT", QStringLiteral("铂金"), 231.4},
          {"PD", QStringLiteral("钯金"), 265.8}}},
        {2,
         QStringLiteral("有色金属"),
         {{"CU", QStringLiteral("铜"), 68300.0},
          {"AL", QStringLiteral("铝"), 19150.0},
          {"ZN", QStringLiteral("锌"), 21400.0}}},
        {3,
         QStringLiteral("农产品"),
         {{"SR", QStringLiteral("白糖"), 6120.0},
          {"CF", QStringLiteral("棉花"), 15380.0},
          {"M", QStringLiteral("豆粕"), 3310.0}}},
    };
}

// Paths are seeded from market and code and so repeat in every run, while m_random, which drives
// the deviations from them, starts differently each time.
KelvoDemo_Market::KelvoDemo_Market()
    : m_random(std::random_device()())
{
    for (const Market& market : markets()) {
        for (const Commodity& commodity : market.commodities) {
            Live live;
            live.market = market.number;
            live.code = commodity.code;
            live.path = KelvoDemo_PricePath(seedOf(market.number, commodity.code), commodity.basePrice, kTick);
            m_live.append(live);
        }
    }
}

bool KelvoDemo_Market::contains(int market, const QString& code) const
{
    return indexOf(market, code) >= 0;
}

// The bare path price, without deviation or held price, so it can differ from the current quote.
// It needs no lock because it reads only code and path, which step leaves as the constructor set
// them. An unknown code gives 0.
double KelvoDemo_Market::pathPrice(const QString& code, qint64 secs) const
{
    for (const Live& live : m_live) {
        if (live.code == code)
            return roundToTick(live.path.at(secs));
    }
    return 0.0;
}

// A price of 0 or less releases the hold. bestPrice follows at once, the quotes and bars from the
// next step on.
void KelvoDemo_Market::holdPrice(const QString& code, double price)
{
    QMutexLocker lock(&m_mutex);
    if (price > 0)
        m_held.insert(code, price);
    else
        m_held.remove(code);
}

int KelvoDemo_Market::indexOf(int market, const QString& code) const
{
    for (int i = 0; i < m_live.size(); ++i) {
        if (m_live.at(i).market == market && m_live.at(i).code == code)
            return i;
    }
    return -1;
}

// Moves every commodity to msecs and returns one quote for each.
QList<KelvoDemo_Market::Quote> KelvoDemo_Market::step(qint64 msecs)
{
    QMutexLocker lock(&m_mutex);
    std::normal_distribution<double> normal;
    QList<Quote> quotes;
    for (Live& live : m_live) {
        // Time never runs backwards for a commodity: if msecs is behind the last step, the last
        // time is used again. keep depends on this, since it compares a piece only with the newest
        // bar.
        const qint64 at = qMax(msecs, live.lastMsecs);
        const qint64 secs = at / 1000;
        if (!live.lastMsecs) {
            startAt(live, secs);
        } else {
            const double dt = qBound(0.0, (at - live.lastMsecs) / 1000.0, 60.0);
            const double kept = qExp(-dt / kResidualMemorySecs);
            // The old deviation fades and fresh noise makes up exactly what it lost, so the
            // long-run spread is the same however often step is called. For dt of 20 seconds, kept
            // is 0.368 and the noise is scaled by 0.0012 * 0.930; for dt of 0, kept is 1 and
            // nothing changes. It goes on moving while a price is held.
            live.residual = live.residual * kept + kResidualSpread * qSqrt(1.0 - kept * kept) * normal(m_random);
        }
        // Set only after startAt, which needs it still 0: minutesOf takes a non-zero value to mean
        // that kept minutes exist.
        live.lastMsecs = at;
        const qint64 day = KelvoDemo_BarClock::dayStart(secs);
        if (day != live.day) {
            live.day = day;
            // live.last still holds the final price of the old day here, so this must stay ahead
            // of the assignment of the new price below.
            live.previousClose = live.last;
            live.volume = 0;
            live.amount = 0.0;
        }
        const double held = m_held.value(live.code);
        live.last = roundToTick(held > 0 ? held : live.path.at(secs) * qExp(live.residual));
        // The lots since the last quote trade at this one's price.
        const qint64 volume = live.path.volumeBetween(day, secs);
        // The path gives the day's running total, so the difference is what traded since the last
        // quote. Going from 1150 to 1200 lots at a price of 5820 adds 50 lots and 291000 to the
        // amount.
        const qint64 traded = volume - live.volume;
        live.volume = volume;
        live.amount += double(traded) * live.last;
        const float price = float(live.last);
        keep(live, secs, {secs, price, price, price, price, traded, live.volume, live.amount});
        quotes.append({live.market, live.code, wordsOf(live, secs)});
    }
    return quotes;
}

// Fills the kept bars as though quotes had been arriving since the start of the running month or
// week, so that charts join up without a gap.
void KelvoDemo_Market::startAt(Live& live, qint64 secs) const
{
    live.residual = 0.0;
    const qint64 day = KelvoDemo_BarClock::dayStart(secs);
    live.day = day;
    live.previousClose = roundToTick(live.path.at(day));
    // The running week and month hold their days before today whole.
    for (int period : {int(BarPeriod::Week), int(BarPeriod::Month)}) {
        const qint64 start = KelvoDemo_BarClock::barStart(period, secs);
        // Stops before today, whose minutes are added to the same bars by keep below. When today
        // is the first day of the period, the loop does nothing and keep opens the bar.
        for (qint64 d = start; d < day; d = KelvoDemo_BarClock::nextStart(BarPeriod::Day, d)) {
            const Kept piece = pathBar(live, d, KelvoDemo_BarClock::nextStart(BarPeriod::Day, d));
            std::deque<Kept>& kept = live.kept[period];
            if (kept.empty()) {
                kept.push_back(piece);
                kept.back().start = start;
            } else {
                add(kept.back(), piece);
            }
        }
    }
    // Today's minutes, the running one up to now.
    for (const Kept& minute : minutesOf(live, day, secs))
        keep(live, minute.start, minute);
    // Marks where the kept bars begin; history builds anything earlier from the path. The mark
    // stays put when keep later drops old bars, and front() needs the loop above to have put a bar
    // into each period.
    for (int period = 0; period < BarPeriod::TimeSharing; ++period)
        live.keptFrom[period] = live.kept[period].front().start;
    // Volume and amount continue from the rebuilt day, so the step in progress adds only lots
    // beyond those already counted.
    live.volume = live.kept[BarPeriod::Day].back().dayVolume;
    live.amount = live.kept[BarPeriod::Day].back().dayAmount;
    live.last = live.kept[BarPeriod::Day].back().close;
}

// Start and open stay those of the first piece. The bar's own volume is summed, but dayVolume and
// dayAmount are running totals already and are replaced by the later ones.
void KelvoDemo_Market::add(Kept& bar, const Kept& later)
{
    bar.high = qMax(bar.high, later.high);
    bar.low = qMin(bar.low, later.low);
    bar.close = later.close;
    bar.volume += later.volume;
    bar.dayVolume = later.dayVolume;
    bar.dayAmount = later.dayAmount;
}

// Pieces must arrive in time order, because only the newest bar is checked: one with the same
// start takes the piece in, otherwise a new bar is opened. The oldest bar goes once a period
// exceeds kHistoryDepth.
void KelvoDemo_Market::keep(Live& live, qint64 at, const Kept& piece)
{
    for (int period = 0; period < BarPeriod::TimeSharing; ++period) {
        const qint64 start = KelvoDemo_BarClock::barStart(period, at);
        std::deque<Kept>& kept = live.kept[period];
        if (!kept.empty() && kept.back().start == start) {
            add(kept.back(), piece);
        } else {
            Kept bar = piece;
            // The piece carries its own time, a quote's second or a minute's start, which must
            // give way to the start of the period's bar.
            bar.start = start;
            kept.push_back(bar);
            if (kept.size() > size_t(kHistoryDepth))
                kept.pop_front();
        }
    }
}

// Reads the newest day bar for open, high and low, so keep must have run for this quote first.
KelvoDemo_Market::Frames::QuoteWords KelvoDemo_Market::wordsOf(const Live& live, qint64 secs) const
{
    const Kept& day = live.kept[BarPeriod::Day].back();
    Frames::QuoteWords words = Frames::quoteWords(float(live.last), volumeOf(live.volume), secs, float(live.amount));
    Frames::setFloat(words, 1, float(live.last + kTick));
    Frames::setFloat(words, 2, day.open);
    Frames::setFloat(words, 3, day.high);
    Frames::setFloat(words, 4, day.low);
    Frames::setFloat(words, 5, float(live.previousClose));
    // Three levels of bids (words 8-13) and offers (14-19): lots, price.
    for (int level = 0; level < 3; ++level) {
        const double depth = 1.0 + live.path.uniform(quint64(secs), quint64(level));
        words[8 + 2 * level] = quint32(qRound(KelvoDemo_PricePath::kLotsPerSec * depth));
        Frames::setFloat(words, 9 + 2 * level, float(live.last - kTick * (level + 1)));
        // Bid and offer lots of a level share a fixed total of three times kLotsPerSec, so a heavy
        // bid faces a light offer.
        words[14 + 2 * level] = quint32(qRound(KelvoDemo_PricePath::kLotsPerSec * (3.0 - depth)));
        Frames::setFloat(words, 15 + 2 * level, float(live.last + kTick * (level + 1)));
    }
    return words;
}

KelvoDemo_Market::Kept KelvoDemo_Market::keptOf(const KelvoDemo_PricePath::Bar& made)
{
    Kept bar;
    bar.start = made.start;
    bar.open = float(made.open);
    bar.high = float(made.high);
    bar.low = float(made.low);
    bar.close = float(made.close);
    bar.volume = made.volume;
    return bar;
}

// Builds a bar that no quotes made. dayVolume runs from the start of the day the bar begins in up
// to its end, as sentBar needs for intraday bars; dayAmount is not filled in.
KelvoDemo_Market::Kept KelvoDemo_Market::pathBar(const Live& live, qint64 start, qint64 end) const
{
    Kept bar = keptOf(live.path.bar(start, end));
    bar.dayVolume = live.path.volumeBetween(KelvoDemo_BarClock::dayStart(start), end);
    return bar;
}

QVector<KelvoDemo_Market::Kept> KelvoDemo_Market::minutesOf(const Live& live, qint64 day, qint64 now) const
{
    QVector<Kept> minutes;
    const qint64 next = KelvoDemo_BarClock::nextStart(BarPeriod::Day, day);
    // Days from the first quoted one on come from the kept minutes, and now is not applied to
    // them; dayMinutes therefore filters by time itself.
    const bool quoted = live.lastMsecs && day >= live.keptFrom[BarPeriod::Minute];
    if (quoted) {
        for (const Kept& minute : live.kept[BarPeriod::Minute]) {
            if (minute.start >= day && minute.start < next)
                minutes.append(minute);
        }
        return minutes;
    }
    // The path's minutes, the day's volume and amount added up as they go:
    // each minute's lots at its close.
    qint64 volume = 0;
    double amount = 0.0;
    for (const KelvoDemo_PricePath::Bar& made : live.path.minutes(day, now)) {
        Kept minute = keptOf(made);
        volume += minute.volume;
        amount += double(minute.close) * double(minute.volume);
        minute.dayVolume = volume;
        minute.dayAmount = amount;
        minutes.append(minute);
    }
    return minutes;
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::points(const Live& live, qint64 now, bool asSent) const
{
    QList<Frames::Bar> points;
    for (const Kept& minute : minutesOf(live, KelvoDemo_BarClock::dayStart(now), now)) {
        Frames::Bar point = sentBar(live, BarPeriod::Minute, minute, now, asSent);
        // A time-sharing point carries the day's average price in its open,
        // the day's amount over its volume as the quotes carry them.
        point.open = minute.dayVolume > 0 ? float(roundToTick(minute.dayAmount / double(minute.dayVolume))) : point.close;
        // Prepending turns the order to newest first, so that history's mid(0, count) keeps the
        // latest points.
        points.prepend(point);
    }
    return points;
}

KelvoDemo_Market::Frames::Bar KelvoDemo_Market::sentBar(const Live& live, int period, const Kept& bar, qint64 now,
                                                         bool asSent) const
{
    qint64 volume = bar.volume;
    if (asSent) {
        // Intraday bars and time-sharing points carry the day's volume up to
        // their end, the running week or month bar that of its days before
        // today (the quotes bring today's); day bars and finished weeks and
        // months their own.
        if (isIntraday(period)) {
            volume = bar.dayVolume;
        } else if (period != BarPeriod::Day && now < KelvoDemo_BarClock::nextStart(period, bar.start)) {
            const qint64 today = KelvoDemo_BarClock::dayStart(now);
            const std::deque<Kept>& days = live.kept[BarPeriod::Day];
            // With 300 and 200 lots on the days before and 80 today, the running week holds 580
            // and 500 is sent. If the newest day bar is not today's, no quote of today is in the
            // sum and nothing is taken off.
            if (live.lastMsecs && !days.empty() && days.back().start == today)
                volume -= days.back().volume;
            else if (!live.lastMsecs)
                volume = live.path.volumeBetween(bar.start, qMax(bar.start, today));
        }
    }
    Frames::Bar sent;
    sent.open = bar.open;
    sent.close = bar.close;
    sent.high = bar.high;
    sent.low = bar.low;
    sent.volume = volumeOf(volume);
    sent.serverSecs = bar.start;
    return sent;
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::bars(int market, const QString& code, int period, qint64 now,
                                                            qint64 before, int count) const
{
    return history(market, code, period, now, before, count, false);
}

QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::chartBars(int market, const QString& code, int period,
                                                                 qint64 now, qint64 before, int count) const
{
    return history(market, code, period, now, before, count, true);
}

// Returns at most count bars, newest first, for both public variants; asSent only decides which
// volume they carry.
QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::history(int market, const QString& code, int period, qint64 now,
                                                               qint64 before, int count, bool asSent) const
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(market, code);
    if (index < 0 || period < 0 || period > BarPeriod::TimeSharing || count <= 0)
        return {};
    const Live& live = m_live.at(index);
    if (period == BarPeriod::TimeSharing)
        return before ? QList<Frames::Bar>() : points(live, now, asSent).mid(0, count);

    const bool started = live.lastMsecs != 0;
    const std::deque<Kept>& kept = live.kept[period];
    qint64 start = KelvoDemo_BarClock::barStart(period, now);
    // The caller's now may lag behind the last quote; starting from the newest kept bar makes sure
    // it is not left out.
    if (started && kept.back().start > start)
        start = kept.back().start;
    int depth = 0;
    if (before) {
        const qint64 first = KelvoDemo_BarClock::barStart(period, before);
        // Skips the bar that contains before as well, so a client can pass the start of its oldest
        // bar and get the ones preceding it without a duplicate. Skipped bars count towards
        // kHistoryDepth, which limits how far back paging can go.
        while (start >= first && depth < kHistoryDepth) {
            start = KelvoDemo_BarClock::previousStart(period, start);
            ++depth;
        }
    }
    QList<Frames::Bar> bars;
    // start only moves back in time, so this iterator passes over the kept bars once instead of
    // searching afresh for each bar.
    auto quoted = kept.crbegin();
    while (bars.size() < count && depth < kHistoryDepth) {
        if (started && start >= live.keptFrom[period]) {
            // The quoted time: the bar its quotes made, none where none came.
            while (quoted != kept.crend() && quoted->start > start)
                ++quoted;
            if (quoted != kept.crend() && quoted->start == start)
                bars.append(sentBar(live, period, *quoted, now, asSent));
        } else {
            const qint64 next = KelvoDemo_BarClock::nextStart(period, start);
            // Once quotes exist, bars built here lie before the quoted time and run their full
            // length. Without quotes the newest one may still be running and ends at now, though
            // never before its own start.
            bars.append(sentBar(live, period, pathBar(live, start, started ? next : qMin(next, qMax(start, now))), now,
                                asSent));
        }
        start = KelvoDemo_BarClock::previousStart(period, start);
        ++depth;
    }
    return bars;
}

// The minutes of one day, oldest first, each with its own volume rather than the day's running
// total.
QList<KelvoDemo_Market::Frames::Bar> KelvoDemo_Market::dayMinutes(int market, const QString& code, qint64 dayStart,
                                                                  qint64 now) const
{
    QMutexLocker lock(&m_mutex);
    const int index = indexOf(market, code);
    if (index < 0)
        return {};
    const Live& live = m_live.at(index);
    QList<Frames::Bar> minutes;
    for (const Kept& minute : minutesOf(live, dayStart, now)) {
        if (minute.start <= now)
            minutes.append(sentBar(live, BarPeriod::Minute, minute, now, false));
    }
    return minutes;
}

double KelvoDemo_Market::bestPrice(const QString& code, bool bid) const
{
    QMutexLocker lock(&m_mutex);
    for (const Live& live : m_live) {
        if (live.code != code || live.last <= 0)
            continue;
        // A held price counts from the moment it is held, not from the next step.
        const double last = m_held.value(code, live.last);
        // The quote carries it as a float.
        const float level = float(bid ? last - kTick : last + kTick);
        // Going through float and back to cents gives the price a client reads from the quote:
        // 68300.01 becomes 68300.0078125 as a float and 68300.01 again after rounding.
        return qRound64(double(level) * 100.0) / 100.0;
    }
    return 0;
}
