/*
 * Checks how barStartTime places a moment into each of the ten bar periods, and how barSpanSecs
 * measures the distance between two bars. The main case is table driven: a row gives a named
 * session set, two switches, a time and ten expected starts, and the test body turns the name into
 * a tMerp's sessions and walks the periods. The trading day switch is passed as an argument, but
 * labelling by interval end travels through the shared configuration's flags, so these are zeroed
 * before every case. Further cases cover input outside the range, UTC input and a zone with
 * daylight saving, which is set and put back within one function.
 */
#include "BarPeriods.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "tMerp.h"

#include <QtTest>

#include <ctime>
#include <memory>
#include <vector>

namespace {

const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss.zzz";

// Reads a time as local wall-clock time. The short form, 19 characters such as "2024-05-08
// 10:37:25", gets ".000" added because the format demands milliseconds; longer texts like
// "2024-05-08 12:00:00.900" go in as they are. A text that does not fit gives an invalid
// QDateTime.
QDateTime at(const QString& text)
{
    return QDateTime::fromString(text.length() == 19 ? text + ".000" : text, kTimeFormat);
}

// Named session sets: per weekday [first opening minute, close1, ...] with
// the later entries as offsets from the first opening.
QMap<int, QList<int>> sessions(const QString& name)
{
    // Weekdays run from 1 for Monday to 7 for Sunday. A name not listed below, the rows' "" among
    // them, leaves the map without any entry, which stands for a commodity without sessions.
    QMap<int, QList<int>> week;
    if (name == "friday night") {
        // Friday 21:00 for ten hours; nothing on Saturday.
        week[5] = {1260, 600};
    } else if (name == "friday night, empty saturday") {
        week[5] = {1260, 600};
        // The key is there but its list is empty, which is not the same as no key at all: code
        // that takes the first element of whatever entry it finds would read past the end here.
        week[6] = {};
    } else if (name == "friday to midnight") {
        // Friday 21:00 to 24:00: the trading day ends one minute past 23:59.
        week[5] = {1260, 180};
    } else if (name == "saturday night") {
        // Saturday 21:00 plus 600 minutes reaches Sunday 07:00, so this session crosses the
        // boundary between two weeks.
        week[6] = {1260, 600};
    } else if (name == "wednesday past midnight") {
        // 21:00 to 02:30.
        week[3] = {1260, 330};
    } else if (name == "from nine") {
        // Offsets count from 540 (09:00): the first session closes at 540 + 150 = 690 (11:30), the
        // second runs from 540 + 270 = 810 (13:30) to 540 + 390 = 930 (15:30).
        for (int day = 1; day <= 7; ++day)
            week[day] = {540, 150, 270, 390};
    } else if (name == "negative opening") {
        // An opening before midnight, with the close at -60 + 600 = 540 (09:00).
        week[3] = {-60, 600};
    }
    return week;
}

} // namespace

// Runs in the zone the test environment sets (Asia/Shanghai, and UTC in a
// second run) unless a case switches the zone itself: the rules hold in
// the machine's local time, whatever it is.
class tst_BarPeriods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void periodNames();
    void allTenPeriods_data();
    void allTenPeriods();
    void outsideInput();
    void utcInputIsTakenInLocalTime();
    void localDaysUnderDaylightSaving_data();
    void localDaysUnderDaylightSaving();
    void barSpanSecs_data();
    void barSpanSecs();

private:
    // Lives from initTestCase to cleanupTestCase. The cases reach the code under test through its
    // flags, so a flag left set would leak into the next case without init.
    std::unique_ptr<KelvoAnalyst_ConfigHelper> m_config;
};

void tst_BarPeriods::initTestCase()
{
    // The daylight saving case puts TZ back with qputenv, which can restore a value but not the
    // state of being unset. The zone must therefore be given from outside.
    QVERIFY(!qgetenv("TZ").isEmpty());
    m_config.reset(new KelvoAnalyst_ConfigHelper(QStringLiteral("no-such-Configs.xml")));
}

void tst_BarPeriods::cleanupTestCase()
{
    m_config.reset();
}

// Qt Test calls this before each test function and before each data row, so the label flag one row
// sets does not reach the next.
void tst_BarPeriods::init()
{
    m_config->flags = 0;
}

void tst_BarPeriods::periodNames()
{
    const QStringList names = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN", "S1"};
    // This comes before the loop because a failing QCOMPARE leaves the function: the loop can then
    // index names up to the period count without running off the list.
    QCOMPARE(kBarPeriodCount, names.size());
    for (int period = 0; period < kBarPeriodCount; ++period)
        QCOMPARE(barPeriodName(period), names[period]);
    // The first index on either side of the valid range 0 to 9 gives an empty name.
    QCOMPARE(barPeriodName(-1), QString());
    QCOMPARE(barPeriodName(10), QString());
}

// Each row lists its starts in the order of the period numbers: M1, M5, M15, M30, H1, H4, D1, W1,
// MN, S1. The S1 entry equals the M1 entry in all rows, so period 9 is cut to whole minutes too.
void tst_BarPeriods::allTenPeriods_data()
{
    QTest::addColumn<QString>("sessionSet");
    QTest::addColumn<bool>("tradingDay");
    QTest::addColumn<bool>("labelByEnd");
    QTest::addColumn<QString>("time");
    // Starts for periods 0 to 9.
    QTest::addColumn<QStringList>("starts");

    // 2024-05-08 is a Wednesday; its week starts on Sunday 2024-05-05.
    QTest::newRow("interval starts") << "" << true << false << "2024-05-08 10:37:25"
                                     << QStringList{"2024-05-08 10:37:00", "2024-05-08 10:35:00", "2024-05-08 10:30:00",
                                                    "2024-05-08 10:30:00", "2024-05-08 10:00:00", "2024-05-08 08:00:00",
                                                    "2024-05-08 00:00:00", "2024-05-05 00:00:00", "2024-05-01 00:00:00",
                                                    "2024-05-08 10:37:00"};
    // Labelling by end rounds the intraday periods up: 10:37:25 becomes 10:38 for M1, 10:45 for
    // M15 and 12:00 for H4. Day, week and month keep their starts.
    QTest::newRow("interval ends") << "" << true << true << "2024-05-08 10:37:25"
                                   << QStringList{"2024-05-08 10:38:00", "2024-05-08 10:40:00", "2024-05-08 10:45:00",
                                                  "2024-05-08 11:00:00", "2024-05-08 11:00:00", "2024-05-08 12:00:00",
                                                  "2024-05-08 00:00:00", "2024-05-05 00:00:00", "2024-05-01 00:00:00",
                                                  "2024-05-08 10:38:00"};
    // A time on a boundary is its own end. The 900 milliseconds must be dropped before rounding
    // up, or M1 would give 12:01 and H4 16:00.
    QTest::newRow("interval ends, on a boundary")
        << "" << false << true << "2024-05-08 12:00:00.900"
        << QStringList{"2024-05-08 12:00:00", "2024-05-08 12:00:00", "2024-05-08 12:00:00", "2024-05-08 12:00:00",
                       "2024-05-08 12:00:00", "2024-05-08 12:00:00", "2024-05-08 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-08 12:00:00"};
    // Rounding up may carry into the next date: 23:59:01 ends at midnight of the 9th for all
    // intraday periods, while the day bar stays on the 8th.
    QTest::newRow("interval ends, late evening")
        << "" << false << true << "2024-05-08 23:59:01"
        << QStringList{"2024-05-09 00:00:00", "2024-05-09 00:00:00", "2024-05-09 00:00:00", "2024-05-09 00:00:00",
                       "2024-05-09 00:00:00", "2024-05-09 00:00:00", "2024-05-08 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-09 00:00:00"};
    QTest::newRow("sunday starts its week")
        << "" << true << false << "2024-05-05 00:00:00"
        << QStringList{"2024-05-05 00:00:00", "2024-05-05 00:00:00", "2024-05-05 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-05 00:00:00", "2024-05-05 00:00:00", "2024-05-05 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-05 00:00:00"};

    // 2024-06-01 is a Saturday: 02:30 still trades on Friday's night session
    // (it ends 421 minutes after midnight), which belongs to May.
    const QStringList saturdayNight
        = {"2024-06-01 02:30:00", "2024-06-01 02:30:00", "2024-06-01 02:30:00", "2024-06-01 02:30:00",
           "2024-06-01 02:00:00", "2024-06-01 00:00:00", "2024-05-31 00:00:00", "2024-05-26 00:00:00",
           "2024-05-01 00:00:00", "2024-06-01 02:30:00"};
    // Friday's close is minute 1260 + 600 = 1860, that is 420 on Saturday, and one more makes the
    // limit 421. 02:30 is minute 150, below it, so the day bar is Friday 05-31 and the month bar
    // May. The intraday bars stay on Saturday's clock.
    QTest::newRow("friday night, saturday 02:30")
        << "friday night" << true << false << "2024-06-01 02:30:59" << saturdayNight;
    // The same starts as without a Saturday entry: an empty list must neither supply an opening
    // nor stop the look back to Friday.
    QTest::newRow("an empty saturday list counts as none")
        << "friday night, empty saturday" << true << false << "2024-06-01 02:30:59" << saturdayNight;
    // With the switch off the sessions have no say: the same moment falls on Saturday 06-01 and
    // into June.
    QTest::newRow("friday night, without the trading day")
        << "friday night" << false << false << "2024-06-01 02:30:59"
        << QStringList{"2024-06-01 02:30:00", "2024-06-01 02:30:00", "2024-06-01 02:30:00", "2024-06-01 02:30:00",
                       "2024-06-01 02:00:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-05-26 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-01 02:30:00"};
    // Minute 450 lies past the limit of 421, so day and month are those of Saturday itself, even
    // though Saturday has no session.
    QTest::newRow("friday night, saturday 07:30")
        << "friday night" << true << false << "2024-06-01 07:30:00"
        << QStringList{"2024-06-01 07:30:00", "2024-06-01 07:30:00", "2024-06-01 07:30:00", "2024-06-01 07:30:00",
                       "2024-06-01 07:00:00", "2024-06-01 04:00:00", "2024-06-01 00:00:00", "2024-05-26 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-01 07:30:00"};
    // The trading day ends 421 minutes after midnight, 07:00 included.
    QTest::newRow("friday night, saturday 07:00")
        << "friday night" << true << false << "2024-06-01 07:00:59"
        << QStringList{"2024-06-01 07:00:00", "2024-06-01 07:00:00", "2024-06-01 07:00:00", "2024-06-01 07:00:00",
                       "2024-06-01 07:00:00", "2024-06-01 04:00:00", "2024-05-31 00:00:00", "2024-05-26 00:00:00",
                       "2024-05-01 00:00:00", "2024-06-01 07:00:00"};
    // 1260 + 180 = 1440 is minute 0 of Saturday, and the limit is minute 1. 00:00:30 is still
    // minute 0 and belongs to Friday, since seconds do not count.
    QTest::newRow("friday to midnight, saturday 00:00")
        << "friday to midnight" << true << false << "2024-06-01 00:00:30"
        << QStringList{"2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-05-31 00:00:00", "2024-05-26 00:00:00",
                       "2024-05-01 00:00:00", "2024-06-01 00:00:00"};
    // Minute 1 is no longer below the limit, so the day bar moves to 06-01 and the month bar to
    // June.
    QTest::newRow("friday to midnight, saturday 00:01")
        << "friday to midnight" << true << false << "2024-06-01 00:01:00"
        << QStringList{"2024-06-01 00:01:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-06-01 00:00:00", "2024-05-26 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-01 00:01:00"};
    // Both switches together: the intraday bars are labelled by their end on Saturday's clock,
    // while the day bar still goes back to Friday.
    QTest::newRow("friday night, labelled by interval end")
        << "friday night" << true << true << "2024-06-01 02:30:59"
        << QStringList{"2024-06-01 02:31:00", "2024-06-01 02:35:00", "2024-06-01 02:45:00", "2024-06-01 03:00:00",
                       "2024-06-01 03:00:00", "2024-06-01 04:00:00", "2024-05-31 00:00:00", "2024-05-26 00:00:00",
                       "2024-05-01 00:00:00", "2024-06-01 02:31:00"};
    // Sunday 2024-06-02 01:00 is still Saturday's session: last week.
    QTest::newRow("saturday night into sunday")
        << "saturday night" << true << false << "2024-06-02 01:00:00"
        << QStringList{"2024-06-02 01:00:00", "2024-06-02 01:00:00", "2024-06-02 01:00:00", "2024-06-02 01:00:00",
                       "2024-06-02 01:00:00", "2024-06-02 00:00:00", "2024-06-01 00:00:00", "2024-05-26 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-02 01:00:00"};
    // Wednesday 21:00 to Thursday 02:30: the trading day ends 151 minutes
    // after midnight.
    QTest::newRow("past midnight, 02:30")
        << "wednesday past midnight" << true << false << "2024-05-09 02:30:00"
        << QStringList{"2024-05-09 02:30:00", "2024-05-09 02:30:00", "2024-05-09 02:30:00", "2024-05-09 02:30:00",
                       "2024-05-09 02:00:00", "2024-05-09 00:00:00", "2024-05-08 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-09 02:30:00"};
    // 1260 + 330 - 1440 = 150, so the limit is 151. 02:31 is exactly minute 151 and the first one
    // of Thursday.
    QTest::newRow("past midnight, 02:31")
        << "wednesday past midnight" << true << false << "2024-05-09 02:31:00"
        << QStringList{"2024-05-09 02:31:00", "2024-05-09 02:30:00", "2024-05-09 02:30:00", "2024-05-09 02:30:00",
                       "2024-05-09 02:00:00", "2024-05-09 00:00:00", "2024-05-09 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-09 02:31:00"};
    // The stretch before midnight needs no shift: it already carries the date of its trading day.
    QTest::newRow("past midnight, the evening itself")
        << "wednesday past midnight" << true << false << "2024-05-08 22:15:00"
        << QStringList{"2024-05-08 22:15:00", "2024-05-08 22:15:00", "2024-05-08 22:15:00", "2024-05-08 22:00:00",
                       "2024-05-08 22:00:00", "2024-05-08 20:00:00", "2024-05-08 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-08 22:15:00"};

    // Every day opens at 09:00: earlier minutes belong to the day before.
    // Monday 2024-07-01 08:59 is still June's; Sunday 06-30 08:59 is still
    // the week of 06-23.
    QTest::newRow("opening 09:00, a minute early")
        << "from nine" << true << false << "2024-07-01 08:59:59"
        << QStringList{"2024-07-01 08:59:00", "2024-07-01 08:55:00", "2024-07-01 08:45:00", "2024-07-01 08:30:00",
                       "2024-07-01 08:00:00", "2024-07-01 08:00:00", "2024-06-30 00:00:00", "2024-06-30 00:00:00",
                       "2024-06-01 00:00:00", "2024-07-01 08:59:00"};
    // The opening minute itself, 540, belongs to the new day. Only smaller minutes go back, which
    // moves day and month here from June to July.
    QTest::newRow("opening 09:00, on the minute")
        << "from nine" << true << false << "2024-07-01 09:00:00"
        << QStringList{"2024-07-01 09:00:00", "2024-07-01 09:00:00", "2024-07-01 09:00:00", "2024-07-01 09:00:00",
                       "2024-07-01 09:00:00", "2024-07-01 08:00:00", "2024-07-01 00:00:00", "2024-06-30 00:00:00",
                       "2024-07-01 00:00:00", "2024-07-01 09:00:00"};
    // Shifting one day back from Sunday 06-30 gives Saturday 06-29, and the week has to be taken
    // from the shifted day: 06-23 instead of 06-30.
    QTest::newRow("opening 09:00, sunday morning")
        << "from nine" << true << false << "2024-06-30 08:59:00"
        << QStringList{"2024-06-30 08:59:00", "2024-06-30 08:55:00", "2024-06-30 08:45:00", "2024-06-30 08:30:00",
                       "2024-06-30 08:00:00", "2024-06-30 08:00:00", "2024-06-29 00:00:00", "2024-06-23 00:00:00",
                       "2024-06-01 00:00:00", "2024-06-30 08:59:00"};
    // The counterpart of the early minute above: without the trading day, 08:59:59 stays on 07-01
    // and in July.
    QTest::newRow("opening 09:00, without the trading day")
        << "from nine" << false << false << "2024-07-01 08:59:59"
        << QStringList{"2024-07-01 08:59:00", "2024-07-01 08:55:00", "2024-07-01 08:45:00", "2024-07-01 08:30:00",
                       "2024-07-01 08:00:00", "2024-07-01 08:00:00", "2024-07-01 00:00:00", "2024-06-30 00:00:00",
                       "2024-07-01 00:00:00", "2024-07-01 08:59:00"};
    // 00:30 comes after an opening at -60, and the shift to the previous day must not be triggered
    // by the sign: the day bar stays on the 8th.
    QTest::newRow("a negative opening shifts nothing")
        << "negative opening" << true << false << "2024-05-08 00:30:00"
        << QStringList{"2024-05-08 00:30:00", "2024-05-08 00:30:00", "2024-05-08 00:30:00", "2024-05-08 00:30:00",
                       "2024-05-08 00:00:00", "2024-05-08 00:00:00", "2024-05-08 00:00:00", "2024-05-05 00:00:00",
                       "2024-05-01 00:00:00", "2024-05-08 00:30:00"};
    // A week may begin in the year before: Wednesday 2025-01-01 lies in the week of Sunday
    // 2024-12-29, while its month starts on the day itself.
    QTest::newRow("new year's week") << "" << true << false << "2025-01-01 12:00:00"
                                     << QStringList{"2025-01-01 12:00:00", "2025-01-01 12:00:00", "2025-01-01 12:00:00",
                                                    "2025-01-01 12:00:00", "2025-01-01 12:00:00", "2025-01-01 12:00:00",
                                                    "2025-01-01 00:00:00", "2024-12-29 00:00:00", "2025-01-01 00:00:00",
                                                    "2025-01-01 12:00:00"};
    // Beyond the range of signed 32-bit seconds, which ends in January 2038, and on a leap day.
    QTest::newRow("after 2038") << "" << true << false << "2040-02-29 13:14:15"
                                << QStringList{"2040-02-29 13:14:00", "2040-02-29 13:10:00", "2040-02-29 13:00:00",
                                               "2040-02-29 13:00:00", "2040-02-29 13:00:00", "2040-02-29 12:00:00",
                                               "2040-02-29 00:00:00", "2040-02-26 00:00:00", "2040-02-01 00:00:00",
                                               "2040-02-29 13:14:00"};
}

void tst_BarPeriods::allTenPeriods()
{
    QFETCH(QString, sessionSet);
    QFETCH(bool, tradingDay);
    QFETCH(bool, labelByEnd);
    QFETCH(QString, time);
    QFETCH(QStringList, starts);

    // Set on both values, not just on true, so the row alone decides. barStartTime has no
    // parameter for it.
    m_config->setFlag(F_USE_YITIAN_THRESHOLD, labelByEnd);
    tMerp merp(nullptr);
    merp.sessions = sessions(sessionSet);
    const QDateTime t = at(time);
    QVERIFY(t.isValid());
    for (int period = 0; period < kBarPeriodCount; ++period) {
        const QDateTime start = barStartTime(&merp, t, period, tradingDay);
        QCOMPARE(start.timeSpec(), Qt::LocalTime);
        // The text is compared first, as it shows the wall-clock time on a mismatch; the
        // comparison after it checks that both are the same instant.
        QCOMPARE(start.toString(kTimeFormat), at(starts[period]).toString(kTimeFormat));
        QCOMPARE(start, at(starts[period]));
    }
}

void tst_BarPeriods::outsideInput()
{
    tMerp merp(nullptr);
    const QDateTime t = at("2024-05-08 10:37:25");
    QVERIFY(!barStartTime(&merp, t, 10, true).isValid());
    QVERIFY(!barStartTime(&merp, t, -1, false).isValid());
    QVERIFY(!barStartTime(&merp, QDateTime(), 0, true).isValid());
    // Without a commodity the time comes back unchanged, seconds included. That holds for period
    // 10 as well, so the missing commodity outranks the invalid period.
    QCOMPARE(barStartTime(nullptr, t, 6, true), t);
    QCOMPARE(barStartTime(nullptr, t, 10, true), t);
    // The times lie 120 seconds apart, yet an unknown period gives a span of 0. The leading colons
    // are needed because the test slot of the same name hides the free function inside this class.
    QCOMPARE(::barSpanSecs(&merp, t, t.addSecs(-120), 10, true), 0);
}

void tst_BarPeriods::utcInputIsTakenInLocalTime()
{
    // 2024-05-07 17:30 UTC is 01:30 on the 8th in the centre's zone, and
    // still the 7th in UTC: bars start on the local clock.
    tMerp merp(nullptr);
    const QDateTime utc(QDate(2024, 5, 7), QTime(17, 30), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    // The expected values are derived from the converted time, so the case holds in both test
    // zones: the day is the 8th in Shanghai and the 7th under UTC.
    QCOMPARE(barStartTime(&merp, utc, 6, false), QDateTime(local.date(), QTime(0, 0)));
    QCOMPARE(barStartTime(&merp, utc, 4, false), QDateTime(local.date(), QTime(local.time().hour(), 0)));
}

void tst_BarPeriods::localDaysUnderDaylightSaving_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("start");

    // Dates no other case uses: bar starts are kept per wall-clock time.
    QTest::newRow("summer day") << "2023-08-16 10:37:25" << 6 << "2023-08-16 00:00:00";
    QTest::newRow("summer hour") << "2023-08-16 10:37:25" << 4 << "2023-08-16 10:00:00";
    QTest::newRow("summer four hours") << "2023-08-16 10:37:25" << 5 << "2023-08-16 08:00:00";
    QTest::newRow("summer week") << "2023-08-16 10:37:25" << 7 << "2023-08-13 00:00:00";
    QTest::newRow("summer month") << "2023-08-16 10:37:25" << 8 << "2023-08-01 00:00:00";
    QTest::newRow("winter day") << "2023-12-13 10:37:25" << 6 << "2023-12-13 00:00:00";
    // Berlin's clocks go back on Sunday 2023-10-29. Two days of 86400 seconds before Tuesday's
    // midnight would land on Sunday 01:00, so the week start has to be found by date and not by
    // subtracting seconds.
    QTest::newRow("week over the change") << "2023-10-31 10:00:00" << 7 << "2023-10-29 00:00:00";
}

void tst_BarPeriods::localDaysUnderDaylightSaving()
{
    QFETCH(QString, time);
    QFETCH(int, period);
    QFETCH(QString, start);

    // Days, weeks and months begin at local midnight, summer or winter.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library keeps the zone it has read, so a new TZ value takes effect only after this
    // call; the same goes for putting it back.
    tzset();
    tMerp merp(nullptr);
    const QDateTime result = barStartTime(&merp, at(time), period, true);
    // Whatever depends on the zone is worked out while Berlin is set. The checks wait until the
    // zone is back, because a failing one returns at once and would leave the later cases in
    // Berlin.
    const QString expected = at(start).toString(kTimeFormat);
    const qint64 offset = result.offsetFromUtc();
    qputenv("TZ", previous);
    tzset();

    QCOMPARE(result.toString(kTimeFormat), expected);
    // One or two hours ahead of UTC proves that the switch took effect: Shanghai would give 28800
    // and UTC 0.
    QVERIFY(offset == 3600 || offset == 7200);
}

// The span is the start of a's bar minus the start of b's bar, in seconds, not the distance
// between the two times.
void tst_BarPeriods::barSpanSecs_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("span");

    QTest::newRow("same minute") << "2024-05-08 10:37:59"
                                 << "2024-05-08 10:37:00" << 0 << 0;
    // 62 seconds apart, but the bars start at 10:39 and 10:37, hence 120.
    QTest::newRow("two minutes") << "2024-05-08 10:39:01"
                                 << "2024-05-08 10:37:59" << 0 << 120;
    // The bars start at 10:30 and 10:45; a negative span means that the first time lies in the
    // earlier bar.
    QTest::newRow("backwards") << "2024-05-08 10:37:59"
                               << "2024-05-08 10:52:00" << 2 << -900;
    // Both times belong to Friday's trading day, so no new day bar begins at midnight.
    QTest::newRow("friday night is one day") << "2024-06-01 02:30:00"
                                             << "2024-05-31 21:00:00" << 6 << 0;
    // 07:30 is past the limit of the night session, so the bars are those of 06-01 and 05-31, one
    // day apart.
    QTest::newRow("next day") << "2024-06-01 07:30:00"
                              << "2024-05-31 21:00:00" << 6 << 86400;
}

void tst_BarPeriods::barSpanSecs()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, period);
    QFETCH(int, span);

    tMerp merp(nullptr);
    merp.sessions = sessions("friday night");
    QCOMPARE(::barSpanSecs(&merp, at(a), at(b), period, true), span);
}

QTEST_GUILESS_MAIN(tst_BarPeriods)
#include "tst_BarPeriods.moc"
