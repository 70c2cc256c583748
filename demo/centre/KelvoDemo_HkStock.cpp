/*
 * Turns quotes and bar histories of the demonstration markets into trade records, snapshots, chart
 * blocks and database files. trades() stores each quote's words under its commodity id and
 * snapshot() reads them back; the mutex guards that table. answer() and database() do not use it:
 * they fetch bars afresh for the time passed in. Times stay on the centre's clock while bars are
 * chosen and compared, and become seconds since 1970 only when a record or row is written.
 */
#include "KelvoDemo_HkStock.h"

#include "BarPeriods.h"
#include "KelvoDemo_BarClock.h"
#include "KelvoTest_BarDatabase.h"
#include "KelvoTest_MarketCentre.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QVector>
#include <algorithm>

namespace {

using Frames = KelvoTest_MarketFrames;

// Also the age limit in days for minute databases, so both kinds of history reach back about
// equally far.
constexpr int kDayBars = 300;
constexpr int kDayMinutes = 1440;
const QString kRequestTime = QStringLiteral("yyyy-MM-dd hh:mm:ss");

constexpr qint64 kClockAheadSecs = 8 * 3600;

// Seconds of the centre's clock, eight hours ahead of UTC, as seconds since
// 1970.
quint32 epochOf(qint64 serverSecs)
{
    // Server second 28800 becomes 0. A smaller value would wrap round in the unsigned result, so a
    // missing time has to be caught before the call.
    return quint32(serverSecs - kClockAheadSecs);
}

// Volumes accumulated over the day, oldest bar first: what intraday series
// carry, each bar's volume then being its total less the one before.
QVector<double> dayTotals(const QList<Frames::Bar>& oldestFirst)
{
    // Volumes 5, 3 and 4 give totals 5, 8 and 12, so bars in the wrong order would give wrong
    // totals.
    QVector<double> totals;
    double total = 0.0;
    for (const Frames::Bar& bar : oldestFirst) {
        total += double(bar.volume);
        totals.append(total);
    }
    return totals;
}

// A request time (the client's local time) as seconds of the centre's clock.
qint64 serverSecsOf(const QString& text)
{
    QDateTime t = QDateTime::fromString(text, kRequestTime);
    // An absent or unreadable time gives -1, which answer() takes as no limit: as a start it lets
    // every later bar through, and as an end it is not checked.
    if (!t.isValid())
        return -1;
    // Relabels the time without converting it, so 09:30 in the request means 09:30 on the centre's
    // clock, whatever this machine's time zone.
    t.setTimeSpec(Qt::UTC);
    return t.toSecsSinceEpoch();
}

float floatOf(const Frames::QuoteWords& words, int word)
{
    return Frames::floatOf(words.value(word));
}

QByteArray filler(const QByteArray& block)
{
    return QByteArray(1, char(16)) + block;
}

} // namespace

KelvoDemo_HkStock::KelvoDemo_HkStock(const KelvoDemo_Market& prices, const KelvoTest_MarketCentre& centre)
    : m_prices(prices)
    , m_centre(centre)
{
}

// The market centre assigns the ids, so the search asks it for each commodity's id and compares.
// The outputs are left untouched when none matches.
bool KelvoDemo_HkStock::commodityOf(int id, int* market, QString* code) const
{
    for (const KelvoDemo_Market::Market& m : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : m.commodities) {
            if (m_centre.hkId(m.number, commodity.code) == id) {
                *market = m.number;
                *code = commodity.code;
                return true;
            }
        }
    }
    return false;
}

QList<QPair<int, QByteArray>> KelvoDemo_HkStock::trades(const QList<KelvoDemo_Market::Quote>& quotes)
{
    QList<QPair<int, QByteArray>> records;
    // Held for the whole round, so snapshot() waits until all of the round's quotes are stored.
    QMutexLocker lock(&m_mutex);
    for (const KelvoDemo_Market::Quote& quote : quotes) {
        const int id = m_centre.hkId(quote.market, quote.code);
        // The 64-bit time is split over two words, low half first: 5 in word 20 and 1 in word 21
        // make 4294967301.
        const qint64 secs = qint64(quote.words.value(20)) | (qint64(quote.words.value(21)) << 32);
        m_last.insert(id, quote.words);
        // The day's volume and amount so far, as the day's points add them up.
        records.append({id, Frames::hksTrade(epochOf(secs), quint16(id), floatOf(quote.words, 0),
                                             floatOf(quote.words, 1), float(qint32(quote.words.value(6))),
                                             floatOf(quote.words, 7))});
    }
    return records;
}

QByteArray KelvoDemo_HkStock::snapshot(int id) const
{
    QMutexLocker lock(&m_mutex);
    // An id without a quote so far gives empty words, which read as zeros below.
    const Frames::QuoteWords words = m_last.value(id);
    const qint64 secs = qint64(words.value(20)) | (qint64(words.value(21)) << 32);
    QVector<float> first;
    // Word 6 holds a whole number and the other seven hold float bits, so each needs its own
    // conversion.
    for (int word = 0; word < 8; ++word)
        first << (word == 6 ? float(qint32(words.value(word))) : floatOf(words, word));
    QVector<float> levels;
    // Among the depth words, even numbers hold whole numbers and odd ones hold float bits.
    for (int word : Frames::hksDepthWords)
        levels << (word % 2 == 0 ? float(qint32(words.value(word))) : floatOf(words, word));
    // Without a quote the time is 0 and the machine's time stands in. That already counts from
    // 1970, so it must not go through epochOf().
    return Frames::hksSnapshot(secs ? epochOf(secs) : quint32(QDateTime::currentSecsSinceEpoch()), quint16(id), first,
                               levels);
}

QByteArray KelvoDemo_HkStock::answer(const QJsonObject& request, qint64 nowSecs) const
{
    const int id = request.value(QStringLiteral("mapID")).toInt();
    int market = 0;
    QString code;
    if (!commodityOf(id, &market, &code))
        return filler(Frames::hksTickBlock(quint16(id), 0, QByteArray()));
    const qint64 from = serverSecsOf(request.value(QStringLiteral("startTime")).toString());
    const QString command = request.value(QStringLiteral("cmdCode")).toString();
    const QList<Frames::Bar> points = m_prices.bars(market, code, BarPeriod::TimeSharing, nowSecs, 0, kDayMinutes);
    if (command == QLatin1String("7002")) {
        // The day's ticks: a tick a minute from the points after the start.
        QByteArray records;
        int count = 0;
        // The points come newest first; walking backwards puts the ticks in order of time.
        for (int i = points.size() - 1; i >= 0; --i) {
            if (points.at(i).serverSecs < from)
                continue;
            records += Frames::hksTick(epochOf(points.at(i).serverSecs), points.at(i).close, float(points.at(i).volume));
            ++count;
        }
        return filler(Frames::hksTickBlock(quint16(id), quint32(count), records));
    }
    // Any other command gets no bytes at all, not even the filler.
    if (command != QLatin1String("7005"))
        return QByteArray();
    QByteArray records;
    int count = 0;
    // A missing graphType also reads as 0 and gets the day's points; other numbers get day bars.
    if (request.value(QStringLiteral("graphType")).toInt() == 0) {
        // The day's points, oldest first, for the day's totals.
        QList<Frames::Bar> day = points;
        std::reverse(day.begin(), day.end());
        // Added up before the start time is applied, so the first point sent still counts the
        // volume before it. With volumes 5, 3 and 4 and a start at the third point, that point
        // carries 12, and an average price of 10 makes its amount 120.
        const QVector<double> totals = dayTotals(day);
        // A point keeps the day's average price in its open: each minute's
        // own open comes from the minute bars.
        QHash<qint64, float> opens;
        // Matched by time; a point with no minute bar at the same second uses its close as its
        // open.
        for (const Frames::Bar& minute :
             m_prices.dayMinutes(market, code, KelvoDemo_BarClock::dayStart(nowSecs), nowSecs))
            opens.insert(minute.serverSecs, minute.open);
        for (int i = 0; i < day.size(); ++i) {
            const Frames::Bar& p = day.at(i);
            if (p.serverSecs < from)
                continue;
            // The amount over the volume is the average price.
            records += Frames::hksBar({epochOf(p.serverSecs), opens.value(p.serverSecs, p.close), p.close, p.high,
                                       p.low, float(totals.at(i)), p.open * float(totals.at(i))});
            ++count;
        }
        return filler(Frames::hksBarBlock(0, quint16(id), quint32(count), records));
    }
    const qint64 to = serverSecsOf(request.value(QStringLiteral("endTime")).toString());
    const QList<Frames::Bar> days = m_prices.bars(market, code, BarPeriod::Day, nowSecs, 0, kDayBars);
    for (int i = days.size() - 1; i >= 0; --i) {
        const Frames::Bar& d = days.at(i);
        // Bars exactly at the start or the end are included.
        if (d.serverSecs < from || (to >= 0 && d.serverSecs > to))
            continue;
        // A day bar carries its own volume rather than a running total, and its amount is worked
        // out as close times volume.
        records += Frames::hksBar({epochOf(d.serverSecs), d.open, d.close, d.high, d.low, float(d.volume),
                                   d.close * float(d.volume)});
        ++count;
    }
    return filler(Frames::hksBarBlock(1, quint16(id), quint32(count), records));
}

bool KelvoDemo_HkStock::database(const QString& target, qint64 nowSecs, KelvoTest_HttpResponder::Response* response) const
{
    static const QRegularExpression day(QStringLiteral("^/db/DG/(\\d+)_([^/]+)\\.db$"));
    static const QRegularExpression minute(QStringLiteral("^/db/MG/(\\d{4}-\\d{2}-\\d{2})/(\\d+)_([^/]+)\\.db$"));
    // Decoded before matching, so that a code with escaped characters can be compared with the
    // market's own.
    const QString path = QUrl::fromPercentEncoding(target.toLatin1());
    QRegularExpressionMatch match = day.match(path);
    const bool isDay = match.hasMatch();
    if (!isDay)
        match = minute.match(path);
    if (!match.hasMatch() || !m_folder.isValid())
        return false;
    // The minute pattern captures the date first, so its market and code sit one group further on
    // than in the day pattern.
    const int market = match.captured(isDay ? 1 : 2).toInt();
    const QString code = match.captured(isDay ? 2 : 3);
    if (!m_prices.contains(market, code))
        return false;

    QVector<KelvoTest_BarDatabase::Bar> rows;
    // Midnight on the centre's clock: for 200000 the remainder is 27200, which gives 172800.
    const qint64 today = nowSecs - (nowSecs % 86400);
    if (isDay) {
        // Finished days only: today's bar comes from the time-sharing points.
        const QList<Frames::Bar> bars = m_prices.bars(market, code, BarPeriod::Day, nowSecs, today, kDayBars);
        for (int i = bars.size() - 1; i >= 0; --i) {
            const Frames::Bar& b = bars.at(i);
            rows.append({QDateTime::fromSecsSinceEpoch(epochOf(b.serverSecs)), b.open, b.close, b.high, b.low,
                         double(b.volume), double(b.close) * b.volume});
        }
    } else {
        const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd"));
        const qint64 dayStart = QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // The pattern lets through a date with month 13, so validity is checked here. Today and
        // later days are refused because their minutes are not complete.
        if (!date.isValid() || dayStart >= today)
            return false;
        // A finished day whole, as far back as the day bars reach.
        const QList<Frames::Bar> bars = dayStart < today - qint64(kDayBars) * 86400
            ? QList<Frames::Bar>()
            : m_prices.dayMinutes(market, code, dayStart, nowSecs);
        // A day beyond the age limit has no bars, so the totals and rows stay empty, yet the
        // request still goes on to write a database.
        const QVector<double> totals = dayTotals(bars);
        for (int i = 0; i < bars.size(); ++i) {
            const Frames::Bar& b = bars.at(i);
            rows.append({QDateTime::fromSecsSinceEpoch(epochOf(b.serverSecs)), b.open, b.close, b.high, b.low,
                         totals.at(i), double(b.close) * totals.at(i)});
        }
    }
    // Requests can run in several threads at once, and the counter gives each its own file name.
    // Only uniqueness matters, so relaxed ordering is enough.
    static QAtomicInt made;
    const QString file = m_folder.filePath(QStringLiteral("db%1.db").arg(made.fetchAndAddRelaxed(1)));
    if (!KelvoTest_BarDatabase::write(file, market, code, rows))
        return false;
    QFile read(file);
    if (!read.open(QIODevice::ReadOnly))
        return false;
    *response = KelvoTest_HttpResponder::ok(read.readAll());
    // Closed before removal because Windows normally refuses to delete an open file; the bytes
    // have already been read for the response.
    read.close();
    QFile::remove(file);
    return true;
}
