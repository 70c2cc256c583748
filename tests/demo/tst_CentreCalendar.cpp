#include "DataManagerFixture.h"
#include "DemoSettings.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoDemo_BarClock.h"
#include "KelvoDemo_Centre.h"
#include "KelvoDemo_Market.h"
#include "KelvoTest_LoginServer.h"
#include "KelvoTest_WaitFor.h"
#include "MarketTimeZone.h"
#include "tMerp.h"

#include <QAtomicInteger>
#include <QtTest>
#include <memory>

namespace {

const int kMarket = 1;
const QString kCode = QStringLiteral("AG");
const QString kClockFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Seconds of the centre's clock for a time written on it.
qint64 clockSecsOf(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, kClockFormat);
    time.setTimeSpec(Qt::UTC);
    return time.toSecsSinceEpoch();
}

// A bar of a history as the program holds it, with its own volume where
// that is known.
struct HeldBar
{
    double open;
    double high;
    double low;
    double close;
    qint64 volume;
    bool volumeKnown;
};

// A history of `period` by start (seconds of the centre's clock). Intraday
// bars carry their day's volume up to their end: the oldest knows its own
// only when it starts its day.
QMap<qint64, HeldBar> heldBars(const QVector<QSharedPointer<tBar>>& history, int period)
{
    QMap<qint64, HeldBar> bars;
    qint64 previousStart = 0;
    qint64 previousVolume = 0;
    for (const QSharedPointer<tBar>& bar : history) {
        const qint64 start = bar->time.toSecsSinceEpoch() + 8 * 3600;
        HeldBar held{bar->open, bar->high, bar->low, bar->close, qint64(bar->volume), true};
        if (period < BarPeriod::Day) {
            const qint64 day = KelvoDemo_BarClock::dayStart(start);
            const bool sameDay = !bars.isEmpty() && KelvoDemo_BarClock::dayStart(previousStart) == day;
            held.volume -= sameDay ? previousVolume : 0;
            held.volumeKnown = !bars.isEmpty() || start == day;
        }
        previousStart = start;
        previousVolume = qint64(bar->volume);
        bars.insert(start, held);
    }
    return bars;
}

QString barText(qint64 clockSecs, double open, double high, double low, double close, qint64 volume)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(QDateTime::fromSecsSinceEpoch(clockSecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd_hh:mm")))
        .arg(open, 0, 'f', 2)
        .arg(high, 0, 'f', 2)
        .arg(low, 0, 'f', 2)
        .arg(close, 0, 'f', 2)
        .arg(volume);
}

} // namespace

// The program's data manager and scripts against the demonstration centre
// in process, both on one faked clock across a midnight, a week's end and a
// month's end, in whatever zone the machine is: the running week and month
// the scripts read are the centre's own sums whenever their history comes,
// and every bar of every period is the centre's, dated on its clock.
class tst_CentreCalendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runningBarsAreTheCentres_data();
    void runningBarsAreTheCentres();
    void madeUpBarsNestAtTheChartPort();
    void cleanup();

private:
    // Starts the centre with its clock at `text` and the program's data
    // manager logged in to it, its chart link connected.
    void startCentre(const QString& text);
    // All the centre serves of a commodity's `period` as the program loads
    // it: older bars asked for until none come.
    void loadWholeHistory(tMerp* merp, int period);
    // Sets the faked clock to `text` (of the centre's clock) and tells the
    // program the time, as a centre's login link does.
    void setClock(const QString& text);
    // A round of quotes at `text`, applied by the program.
    void quoteAt(const QString& text);
    // The histories of `periods` asked for at `text` and loaded.
    void historiesAt(const QString& text, const QList<int>& periods);
    // "yyyy-MM-dd_hh:mm open high low close volume" per bar of `period`,
    // oldest first: as the scripts read them (the start dated by os.date),
    // and the centre's own.
    QStringList shownBars(int period) const;
    QStringList centreBars(int period, int count) const;

    KelvoDemo_Settings m_settings;
    QAtomicInteger<qint64> m_clockMsecs;
    std::unique_ptr<DataManagerFixture> m_fixture;
    std::unique_ptr<KelvoDemo_Centre> m_centre;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_link;
    tMerp* m_merp = nullptr;
};

void tst_CentreCalendar::initTestCase()
{
    // As the program does before it builds the market model.
    MarketTimeZone::apply();
    // Quotes go out when the test sends a round.
    m_settings = demoSettingsOnFreePorts(24 * 3600 * 1000);
}

void tst_CentreCalendar::startCentre(const QString& text)
{
    m_fixture.reset(new DataManagerFixture);
    m_centre.reset(new KelvoDemo_Centre(m_settings));
    m_clockMsecs.storeRelaxed(clockSecsOf(text) * 1000);
    m_centre->setClock([this] { return m_clockMsecs.loadRelaxed(); });
    QVERIFY2(m_centre->start(), qPrintable(m_centre->errorString()));

    m_link.reset(new KelvoAnalyst_LoginInterface);
    m_fixture->dm()->setLoginLink(m_link.get());
    KelvoTest_SignalWaiter ends(m_link.get(), &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    m_link->setLoginRequest(QStringLiteral("demo"), QStringLiteral("demo123"));
    m_link->start(QStringLiteral("127.0.0.1"), short(m_centre->loginPort()));
    QVERIFY(ends.wait(1, kKelvoTestPatienceMs));
    const auto result = ends.at(0).value(0).value<QSharedPointer<KelvoAnalyst_JsonParserLogin>>();
    QVERIFY(result && result->status == 0);
    m_fixture->dm()->startLinks(*result);
    QVERIFY(QTest::qWaitFor([&] { return m_fixture->dm()->chartLink()->isConnected(); }, kKelvoTestPatienceMs));
    QVERIFY(m_centre->market().waitForSubscription(0));
}

void tst_CentreCalendar::setClock(const QString& text)
{
    const qint64 secs = clockSecsOf(text);
    m_clockMsecs.storeRelaxed(secs * 1000);
    KelvoTest_LoginServer& login = m_centre->market().login();
    for (int connection : login.server().openConnections())
        login.push(connection, KelvoTest_LoginServer::serverTime(secs));
    const KelvoAnalyst_ServerTimeSync* clock = m_fixture->pool()->loginClock();
    QVERIFY2(QTest::qWaitFor(
                 [&] { return qAbs(clock->currentTime().toSecsSinceEpoch() - (secs - 8 * 3600)) <= 1; },
                 kKelvoTestPatienceMs),
             qPrintable(text));
}

void tst_CentreCalendar::quoteAt(const QString& text)
{
    setClock(text);
    m_centre->tick();
    const qint64 secs = clockSecsOf(text);
    QVERIFY2(QTest::qWaitFor([&] { return tMerpQuote::timeStamp(m_merp->quote->words) == secs; },
                             kKelvoTestPatienceMs),
             qPrintable(text));
}

void tst_CentreCalendar::historiesAt(const QString& text, const QList<int>& periods)
{
    setClock(text);
    for (int period : periods) {
        m_merp->dataStates[period] = tMerp::HistoryNone;
        QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(m_merp, period, m_fixture->dm()->chartLink()));
    }
    for (int period : periods)
        QVERIFY2(QTest::qWaitFor([&] { return m_merp->dataStates.value(period) == tMerp::HistoryLoaded; },
                                 kKelvoTestPatienceMs),
                 qPrintable(QStringLiteral("%1 at %2").arg(period).arg(text)));
}

QStringList tst_CentreCalendar::shownBars(int period) const
{
    // A time-sharing point reads its average price first.
    const QByteArray read = KelvoTest_Lua::valueText(
        m_fixture->L(),
        QStringLiteral("(function() local merp for _, m in ipairs(datapool[%1].merps) do "
                       "if m:__code() == '%2' then merp = m end end "
                       "local it = merp:__iterator(%3) it:__setpos(1) local s = {} repeat local d = it:__data() "
                       "s[#s + 1] = os.date('%Y-%m-%d_%H:%M', d[6]) .. string.format(' %.2f %.2f %.2f %.2f %d', "
                       "d[1], d[3], d[4], d[2], d[5]) until not it:__next() return table.concat(s, ',') end)()")
            .arg(kMarket)
            .arg(kCode)
            .arg(period));
    return QString::fromLatin1(read).split(',');
}

QStringList tst_CentreCalendar::centreBars(int period, int count) const
{
    QStringList bars;
    const qint64 now = m_clockMsecs.loadRelaxed() / 1000;
    for (const KelvoTest_MarketFrames::Bar& bar : m_centre->prices().bars(kMarket, kCode, period, now, 0, count))
        bars.prepend(barText(bar.serverSecs, bar.open, bar.high, bar.low, bar.close, bar.volume));
    return bars;
}

void tst_CentreCalendar::runningBarsAreTheCentres_data()
{
    // In order: "quote <time>", a round of quotes, or "history <time>", the
    // week and month histories asked for then; times on the centre's clock.
    QTest::addColumn<QStringList>("events");
    const auto row = [](const char* name, const QString& day, const QString& next, int history) {
        QStringList events{"quote " + day + " 23:58:52", "quote " + day + " 23:59:52", "quote " + next + " 00:00:52",
                           "quote " + next + " 00:01:52"};
        const QStringList when{day + " 23:59:55", next + " 00:00:05", next + " 00:01:05"};
        events.insert(history == 2 ? 3 : 2, "history " + when.at(history));
        QTest::newRow(name) << events;
    };
    // 16 December 2026 is a Wednesday, the 19th a Saturday; weeks start on
    // Sunday.
    row("history before midnight", "2026-12-16", "2026-12-17", 0);
    row("history after midnight before the day's first quote", "2026-12-16", "2026-12-17", 1);
    row("history after the day's first quote", "2026-12-16", "2026-12-17", 2);
    row("history before the week's last midnight", "2026-12-19", "2026-12-20", 0);
    row("history in a new week before its first quote", "2026-12-19", "2026-12-20", 1);
    row("history before the month's last midnight", "2026-11-30", "2026-12-01", 0);
    row("history in a new month before its first quote", "2026-11-30", "2026-12-01", 1);
    row("history in a new year before its first quote", "2026-12-31", "2027-01-01", 1);
}

void tst_CentreCalendar::runningBarsAreTheCentres()
{
    QFETCH(QStringList, events);
    startCentre(events.first().section(' ', 1));
    if (QTest::currentTestFailed())
        return;
    m_merp = m_fixture->pool()->findMerp(kMarket, kCode);
    QVERIFY(m_merp);

    bool loaded = false;
    for (const QString& event : events) {
        const QString time = event.section(' ', 1);
        if (event.startsWith(QLatin1String("quote"))) {
            quoteAt(time);
        } else {
            historiesAt(time, {BarPeriod::Week, BarPeriod::Month});
            loaded = true;
        }
        if (QTest::currentTestFailed())
            break;
        // The running week and month, and the one before, once their
        // histories are in.
        for (int period : {int(BarPeriod::Week), int(BarPeriod::Month)}) {
            const QStringList shown = shownBars(period);
            const QStringList newest = shown.mid(shown.size() - 2);
            const QStringList centre = centreBars(period, 2);
            if (loaded)
                QVERIFY2(newest == centre,
                         qPrintable(QStringLiteral("%1 after %2: %3 not %4")
                                        .arg(period)
                                        .arg(event, newest.join(" | "), centre.join(" | "))));
        }
    }
    // Then every bar of every period, as the centre holds them now.
    if (!QTest::currentTestFailed()) {
        QList<int> periods;
        for (int period = 0; period < kBarPeriodCount; ++period)
            periods << period;
        historiesAt(events.last().section(' ', 1), periods);
        for (int period = 0; period < kBarPeriodCount; ++period) {
            QStringList shown = shownBars(period);
            QStringList centre = centreBars(period, shown.size());
            // An intraday bar's own volume counts from the one before.
            if (period < BarPeriod::Day || period == BarPeriod::TimeSharing) {
                shown.removeFirst();
                centre.removeFirst();
            }
            QCOMPARE(shown, centre);
        }
    }
}

void tst_CentreCalendar::loadWholeHistory(tMerp* merp, int period)
{
    merp->dataStates[period] = tMerp::HistoryNone;
    merp->histories.remove(period);
    // 300 bars a reply, as deep as the centre's histories reach.
    for (int request = 0; request <= KelvoDemo_Market::kHistoryDepth / 300 + 1; ++request) {
        QVERIFY(KelvoAnalyst_HistoryLoader::requestHistory(merp, period, m_fixture->dm()->chartLink()));
        QVERIFY(QTest::qWaitFor([&] { return merp->dataStates.value(period) != tMerp::HistoryPending; },
                                kKelvoTestPatienceMs));
        if (merp->dataStates.value(period) == tMerp::HistoryExhausted)
            return;
    }
    QFAIL(qPrintable(QStringLiteral("%1 %2: no end to the history").arg(merp->code).arg(period)));
}

// Every commodity's every period, as the program loads it from the centre's
// chart port before any quote, nests: each longer bar whose shorter bars the
// histories hold opens at the first of them, closes at the last, reaches
// their high and low and trades their volumes. The centre's histories reach
// 1500 bars back, which holds no whole week or month of 1分 or 5分 bars and no
// whole month of 15分 bars; the centre's own minutes are compared with every
// period in tst_DemoMarket.
void tst_CentreCalendar::madeUpBarsNestAtTheChartPort()
{
    startCentre(QStringLiteral("2026-12-01 00:30:00"));
    if (QTest::currentTestFailed())
        return;
    const QSet<QPair<int, int>> tooShallow{{0, 7}, {0, 8}, {1, 7}, {1, 8}, {2, 8}};
    QMap<QPair<int, int>, int> compared;
    QStringList wrong;
    for (const KelvoDemo_Market::Market& market : KelvoDemo_Market::markets()) {
        for (const KelvoDemo_Market::Commodity& commodity : market.commodities) {
            tMerp* merp = m_fixture->pool()->findMerp(market.number, commodity.code);
            QVERIFY2(merp, qPrintable(commodity.code));
            QMap<qint64, HeldBar> held[BarPeriod::TimeSharing];
            for (int period = 0; period < BarPeriod::TimeSharing && !QTest::currentTestFailed(); ++period) {
                loadWholeHistory(merp, period);
                held[period] = heldBars(merp->histories.value(period), period);
            }
            if (QTest::currentTestFailed())
                return;
            for (int longer = 1; longer < BarPeriod::TimeSharing; ++longer) {
                // Weeks run across months' ends.
                for (int shorter = 0; shorter < longer && shorter != BarPeriod::Week; ++shorter) {
                    const QMap<qint64, HeldBar>& parts = held[shorter];
                    const QList<qint64> starts = held[longer].keys();
                    // The newest bar of each period runs on; each other ends
                    // where the next starts.
                    for (int i = 0; i + 1 < starts.size(); ++i) {
                        const qint64 start = starts.at(i);
                        const qint64 end = starts.at(i + 1);
                        if (parts.isEmpty() || start < parts.firstKey() || end > parts.lastKey())
                            continue;
                        const HeldBar bar = held[longer].value(start);
                        auto part = parts.lowerBound(start);
                        HeldBar made = part.value();
                        made.volume = 0;
                        for (; part != parts.end() && part.key() < end; ++part) {
                            made.high = qMax(made.high, part.value().high);
                            made.low = qMin(made.low, part.value().low);
                            made.close = part.value().close;
                            made.volume += part.value().volume;
                            made.volumeKnown = made.volumeKnown && part.value().volumeKnown;
                        }
                        const bool volumes = made.volumeKnown && bar.volumeKnown;
                        if (parts.lowerBound(start).key() != start || made.open != bar.open || made.high != bar.high
                            || made.low != bar.low || made.close != bar.close || (volumes && made.volume != bar.volume))
                            wrong << QStringLiteral("%1 %2 in %3 at %4: %5, its bars %6")
                                         .arg(commodity.code)
                                         .arg(shorter)
                                         .arg(longer)
                                         .arg(QDateTime::fromSecsSinceEpoch(start, Qt::UTC).toString(kClockFormat),
                                              barText(start, bar.open, bar.high, bar.low, bar.close, bar.volume),
                                              barText(start, made.open, made.high, made.low, made.close, made.volume));
                        ++compared[qMakePair(shorter, longer)];
                    }
                }
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 bars: ").arg(wrong.size()) + wrong.mid(0, 8).join("; ")));
    for (int longer = 1; longer < BarPeriod::TimeSharing; ++longer) {
        for (int shorter = 0; shorter < longer && shorter != BarPeriod::Week; ++shorter) {
            const QPair<int, int> pair(shorter, longer);
            QVERIFY2(tooShallow.contains(pair) || compared.value(pair) > 0,
                     qPrintable(QStringLiteral("%1 in %2").arg(shorter).arg(longer)));
        }
    }
}

void tst_CentreCalendar::cleanup()
{
    if (m_fixture)
        m_fixture->dm()->setLoginLink(nullptr);
    m_link.reset();
    m_centre.reset();
    m_fixture.reset();
    m_merp = nullptr;
}

int main(int argc, char* argv[])
{
    tst_CentreCalendar test;
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_CentreCalendar.moc"
