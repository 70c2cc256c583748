#include "DemoProgram.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_MainWindow.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_HksRetries.h"
#include "KelvoAnalyst_HksRetryClock.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MessageBoxRecorder.h"
#include "KelvoTest_WaitFor.h"
#include "Ui_KelvoAnalystUi_MainWindow.h"
#include "tMerp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

// The program built for the HK-stock path (demo/hkstock/Configs.xml) in
// this process against the demonstration centre in its HK-stock mode on
// free loopback ports: demo / demo123 logs in through the login file, a
// chart subscribes its commodity by id and fills from the block stream,
// the day chart from the downloaded chart database, the 60-minute chart
// from the earlier days' minute databases (a damaged and an empty one in
// the cache fetched again; yesterday and a middle day, spoiled while the
// chart fills, come on their own once their wait is over, while a day the
// web server spoils every time stays missing alone); the quote page
// clicked, the empty subscription ends the quotes, and the chart brought
// back subscribes again. The retries wait on a clock the test moves.
class tst_WholeProgramHk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chartsFillFromBlocksAndDatabases();

private:
    void checkCharts(KelvoAnalystUi_MainWindow* window);
    void checkMinutes(KelvoAnalystUi_MainWindow* window, const tMerp* au);
    void checkVolumes();
    void checkSubscriptionFollowsThePage(KelvoAnalystUi_MainWindow* window, const tMerp* au);

    QTemporaryDir m_runtime;
    DemoProgram m_demo;
    // The newest time-sharing point of the day's reply.
    qint64 m_pointsUntil = 0;
    qint64 m_retryNow = 1000000;
};

void tst_WholeProgramHk::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    KelvoAnalyst_HksRetryClock::instance()->setSource([this] { return m_retryNow; });
    m_demo.start(QStringLiteral(KELVO_HKSTOCK_CONFIGS_XML));
    QVERIFY(m_demo.config && m_demo.config->testFlag(F_USE_HKSTOCK_INTERFACE));
}

void tst_WholeProgramHk::cleanupTestCase()
{
    KelvoAnalyst_HksRetryClock::instance()->setSource({});
}

namespace {

QByteArray scriptValue(const QString& expression)
{
    return KelvoTest_Lua::valueText(KelvoAnalystLua_ScriptHost::instance()->interpreter(), expression);
}

QString minutePath(const DemoProgram& demo, const QDate& day)
{
    return demo.home->dirBase() + QStringLiteral("graphdata/min1_AU_%1.db").arg(day.toString("yyyyMMdd"));
}

// Minutes of a local day: 1380 to 1500 where the clock changes.
int minutesOf(const QDate& day)
{
    return int((QDateTime(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch()
                - QDateTime(day, QTime(0, 0)).toSecsSinceEpoch())
               / 60);
}

KelvoAnalystLua_GraphWidget* shownChart(KelvoAnalystUi_MainWindow* window)
{
    KelvoAnalystLua_GraphWidget* chart = nullptr;
    for (KelvoAnalystLua_GraphWidget* widget : window->form()->main->findChildren<KelvoAnalystLua_GraphWidget*>()) {
        if (widget->isVisible())
            chart = widget;
    }
    return chart;
}

} // namespace

void tst_WholeProgramHk::checkCharts(KelvoAnalystUi_MainWindow* window)
{
    const tMerp* au = KelvoAnalyst_DataPool::instance()->findMerp(1, QStringLiteral("AU"));
    QVERIFY(au && au->hksItem);
    const int id = au->merpIndex;
    QCOMPARE(id, m_demo.centre->market().hkId(1, QStringLiteral("AU")));

    // Row 2 of the first market is 黄金 (AU): its time-sharing chart.
    QWidget* quotes = window->form()->trend;
    const QPoint row = quotes->mapTo(window, QPoint(40, 26 + 22 + 22 + 11));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, row);
    KelvoAnalystLua_GraphWindow* charts = window->form()->main;
    QVERIFY(QTest::qWaitFor([&] { return window->form()->stack->currentWidget() == charts; }, kKelvoTestPatienceMs));
    KelvoAnalystLua_GraphWidget* chart = shownChart(window);
    QVERIFY(chart);
    QCOMPARE(chart->merpIndex(), id);

    // The quote connection subscribed to AU's id alone.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<int> open = m_demo.centre->market().quotes().openConnections();
            return !open.isEmpty() && m_demo.centre->market().hkSubscription(open.last()) == QSet<int>{id};
        },
        kKelvoTestPatienceMs));
    QVERIFY2(KelvoTest_Lua::exposePage(KelvoAnalystLua_ScriptHost::instance()->interpreter(), *charts, "chartPage"),
             "the chart page has no script object");
    QVERIFY(QTest::qWaitFor([&] { return au->histories.value(9).size() > 1; }, kKelvoTestPatienceMs));
    QVERIFY(au->hksItem->test(tHKSMerpItem::FsLoaded));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("#(chartPage.charts[1].shownBars or {})").toInt() > 0; },
                            kKelvoTestPatienceMs));
    // The day's ticks are listed from the tick reply.
    QVERIFY(QTest::qWaitFor([&] { return au->hksItem->test(tHKSMerpItem::FbfjLoaded); }, kKelvoTestPatienceMs));
    QVERIFY(!au->ticks.items.isEmpty());
    m_pointsUntil = au->histories.value(9).last()->time.toSecsSinceEpoch();
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHk-timesharing.png"));

    // The day chart: the finished days come from the chart database.
    window->execFunc(3, QVariantList{1, QStringLiteral("AU"), 6});
    QVERIFY(QTest::qWaitFor([&] { return au->hksItem->test(tHKSMerpItem::DayLoaded); }, kKelvoTestPatienceMs));
    QVERIFY(QFile::exists(m_demo.home->dirBase() + QStringLiteral("graphdata/day1_AU.db")));
    QVERIFY2(au->histories.value(6).size() > 100, QByteArray::number(au->histories.value(6).size()));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].period") == "6"; }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("#(chartPage.charts[1].shownBars or {})").toInt() > 100; },
                            kKelvoTestPatienceMs));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHk-day.png"));
    checkMinutes(window, au);
}

void tst_WholeProgramHk::checkMinutes(KelvoAnalystUi_MainWindow* window, const tMerp* au)
{
    // The cache already holds yesterday's minute database damaged (bytes
    // that are no database) and the day before's empty: each is fetched
    // again. The web server answers yesterday's and a middle day's with
    // random bytes until the chart is full, and the day between them every
    // time.
    const QDate today = QDate::currentDate();
    const QList<QDate> damaged{today.addDays(-1), today.addDays(-2)};
    const QDate spoiled = today.addDays(-3);
    const QList<QDate> healing{today.addDays(-1), today.addDays(-5)};
    const auto target = [](const QDate& day) {
        return QStringLiteral("/db/MG/%1/1_AU.db").arg(day.toString("yyyy-MM-dd"));
    };
    QByteArray noise(8192, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char(QRandomGenerator::global()->bounded(256));
    for (const QDate& day : QList<QDate>{spoiled} + healing)
        m_demo.centre->web().setResponse(target(day), KelvoTest_HttpResponder::ok(noise));
    {
        QFile bytes(minutePath(m_demo, damaged.at(0)));
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        bytes.write(QByteArray(4096, '\x5a'));
        QFile empty(minutePath(m_demo, damaged.at(1)));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }

    // The 60-minute chart walks back through the earlier days' minute
    // databases until it has enough bars, then asks for nothing more.
    window->execFunc(3, QVariantList{1, QStringLiteral("AU"), 4});
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("chartPage.charts[1].period") == "4"; }, kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor(
        [&] { return au->hksItem->state() == tHKSMerpItem::Idle && au->histories.value(4).size() >= 240; },
        kKelvoTestPatienceMs));
    QCOMPARE(au->hksItem->retryAt, qint64(0));
    QList<QDate> missing;
    for (const tHKSMerpItem::MissingDay& day : au->hksItem->minuteMissing)
        missing << day.day.date();
    QCOMPARE(missing, (QList<QDate>{healing.at(0), spoiled, healing.at(1)}));
    QHash<QDate, int> minutes;
    for (const QSharedPointer<tBar>& bar : au->histories.value(0))
        ++minutes[bar->time.date()];
    for (const QDate& day : qAsConst(missing))
        QVERIFY(!minutes.contains(day));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHk-60min-holes.png"));

    // Yesterday and the middle day are good again; a minute on, the
    // program asks for the missing days of its own (the full chart asks
    // for nothing) and slots the two in.
    for (const QDate& day : healing)
        m_demo.centre->web().removeResponse(target(day));
    m_retryNow += KelvoAnalyst_HksRetries::backoff(1);
    KelvoAnalyst_HksRetryClock::instance()->sourceMoved();
    // The spoiled day was asked again with them (the centre keeps no record
    // of requests): it failed twice now.
    const auto missingNow = [au] {
        QStringList days;
        for (const tHKSMerpItem::MissingDay& day : au->hksItem->minuteMissing)
            days << QStringLiteral("%1 (%2)").arg(day.day.date().toString(Qt::ISODate)).arg(day.failures);
        return days.join(QLatin1Char(' '));
    };
    const QString spoiledTwice = QStringLiteral("%1 (2)").arg(spoiled.toString(Qt::ISODate));
    QVERIFY2(QTest::qWaitFor([&] { return au->hksItem->state() == tHKSMerpItem::Idle && missingNow() == spoiledTwice; },
                             kKelvoTestPatienceMs),
             qPrintable(missingNow()));

    // The minute databases fetched: every earlier bar lies on the local day
    // its database is named by, and each finished day is whole.
    const QStringList fetched = QDir(m_demo.home->dirBase() + QStringLiteral("graphdata"))
                                    .entryList({QStringLiteral("min1_AU_*.db")}, QDir::Files);
    QSet<QDate> days;
    for (const QString& name : fetched)
        days.insert(QDate::fromString(name.mid(8, 8), QStringLiteral("yyyyMMdd")));
    minutes.clear();
    for (const QSharedPointer<tBar>& bar : au->histories.value(0)) {
        const QDate day = bar->time.date();
        QVERIFY2(day == today || days.contains(day), qPrintable(bar->time.toString(Qt::ISODate)));
        ++minutes[day];
    }
    // The spoiled day: no bars, its bad copy gone, asked again later.
    QVERIFY(!days.contains(spoiled));
    QVERIFY(!minutes.contains(spoiled));
    for (const QDate& day : healing)
        QVERIFY2(days.contains(day), qPrintable(day.toString(Qt::ISODate)));
    // It walked on past the bad days until the hours were enough.
    QVERIFY2(std::any_of(days.begin(), days.end(), [&](const QDate& day) { return day < healing.at(1); }),
             qPrintable(fetched.join(QLatin1Char(' '))));
    QVERIFY2(au->histories.value(4).size() >= 240, QByteArray::number(au->histories.value(4).size()));
    for (const QDate& day : qAsConst(days))
        QVERIFY2(minutes.value(day) == minutesOf(day),
                 qPrintable(QStringLiteral("%1: %2 minutes").arg(day.toString(Qt::ISODate)).arg(minutes.value(day))));
    for (const QDate& day : damaged)
        QVERIFY(QFileInfo(minutePath(m_demo, day)).size() > 4096);
    // The hours of the days slotted in are in time order among the others.
    const auto& hours = au->histories.value(4);
    for (int i = 1; i < hours.size(); ++i)
        QVERIFY2(hours.at(i - 1)->time < hours.at(i)->time, qPrintable(hours.at(i)->time.toString(Qt::ISODate)));

    int todayHours = 0;
    for (const QSharedPointer<tBar>& bar : hours)
        todayHours += bar->time.date() == today ? 1 : 0;
    QVERIFY(QTest::qWaitFor([&] { return scriptValue("#(chartPage.charts[1].shownBars or {})").toInt() > todayHours; },
                            kKelvoTestPatienceMs));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHk-60min.png"));
    checkVolumes();
    checkSubscriptionFollowsThePage(window, au);
}

void tst_WholeProgramHk::checkSubscriptionFollowsThePage(KelvoAnalystUi_MainWindow* window, const tMerp* au)
{
    const int id = au->merpIndex;
    const auto lastSubscription = [this] {
        const QList<int> open = m_demo.centre->market().quotes().openConnections();
        return open.isEmpty() ? QSet<int>{-1} : m_demo.centre->market().hkSubscription(open.last());
    };
    const auto click = [window](QPushButton* button) {
        QVERIFY(button->isVisible());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
    };
    // 行情: the last chart leaves the screen, the empty set ends AU's quotes.
    click(window->form()->btn_trend);
    QVERIFY(QTest::qWaitFor([&] { return window->form()->stack->currentWidget() == window->form()->trend; },
                            kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return lastSubscription().isEmpty(); }, kKelvoTestPatienceMs));
    QCOMPARE(au->hksItem->state(), int(tHKSMerpItem::Unsubscribed));
    window->grab().save(QStringLiteral(KELVO_PICTURE_FOLDER "/tst_WholeProgramHk-quotes.png"));
    // K线 brings AU's chart back, and its subscription.
    click(window->form()->btn_kline);
    QVERIFY(QTest::qWaitFor([&] { return window->form()->stack->currentWidget() == window->form()->main; },
                            kKelvoTestPatienceMs));
    QVERIFY(QTest::qWaitFor([&] { return lastSubscription() == QSet<int>{id}; }, kKelvoTestPatienceMs));
}

void tst_WholeProgramHk::checkVolumes()
{
    // What the scripts read: a finished 60-minute bar's volume is the sum of
    // its minutes' volumes, and no minute of the day's points shows 0.
    const qint64 today = QDateTime(QDate::currentDate(), QTime(0, 0)).toSecsSinceEpoch();
    const QString chunk = QStringLiteral(R"(
        local merp = chartPage.charts[1].info.merp
        local function bars(period)
            local list = {}
            local it = merp:__iterator(period)
            while it and it:__valid() do
                local d = it:__data()
                table.insert(list, 1, {d[6], d[5]})
                if not it:__previous() then break end
            end
            return list
        end
        local minutes, hours = bars(0), bars(4)
        local first = minutes[1] and minutes[1][1] or 0
        hkChecked, hkMismatch, hkZeroMinutes = 0, "", 0
        for i = 1, #hours - 1 do
            local from, to = hours[i][1], hours[i + 1][1]
            if from > first and to <= %1 then
                local sum = 0
                for _, m in ipairs(minutes) do
                    if m[1] >= from and m[1] < to then sum = sum + m[2] end
                end
                hkChecked = hkChecked + 1
                if sum ~= hours[i][2] then
                    hkMismatch = hkMismatch .. from .. ": " .. hours[i][2] .. " not " .. sum .. "; "
                end
            end
        end
        for _, m in ipairs(minutes) do
            if m[1] >= %1 and m[1] < %2 and m[2] == 0 then hkZeroMinutes = hkZeroMinutes + 1 end
        end
    )")
                              .arg(today)
                              .arg(m_pointsUntil);
    QCOMPARE(KelvoTest_Lua::run(KelvoAnalystLua_ScriptHost::instance()->interpreter(), chunk), QByteArray());
    QVERIFY2(scriptValue("hkChecked").toInt() >= 200, scriptValue("hkChecked").constData());
    QCOMPARE(scriptValue("hkMismatch"), QByteArray());
    QCOMPARE(scriptValue("hkZeroMinutes"), QByteArray("0"));
}

void tst_WholeProgramHk::chartsFillFromBlocksAndDatabases()
{
    KelvoTest_MessageBoxRecorder boxes(true);
    DemoProgram::runAsDemoUser([this](KelvoAnalystUi_MainWindow* window) { checkCharts(window); },
                               kKelvoTestPatienceMs);
    if (QTest::currentTestFailed())
        return;
    // The login file is the centre's, and its version dates were kept.
    QVERIFY(QFile::exists(m_demo.home->dirBase() + QStringLiteral("loginfile.txt")));
    QVERIFY(QFile::exists(m_demo.home->dirBase() + QStringLiteral("graphdata/dataversions.data")));
}

QTEST_MAIN(tst_WholeProgramHk)
#include "tst_WholeProgramHk.moc"
