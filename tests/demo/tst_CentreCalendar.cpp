#include "DataManagerFixture.h"
#include "DemoSettings.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HistoryLoader.h"
#include "KelvoAnalyst_ServerTimeSyncLogin.h"
#include "KelvoDemo_Centre.h"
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
    void cleanup();

private:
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
    m_fixture.reset(new DataManagerFixture);
    m_centre.reset(new KelvoDemo_Centre(m_settings));
    m_clockMsecs.storeRelaxed(clockSecsOf(events.first().section(' ', 1)) * 1000);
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
