#include "DataManagerFixture.h"
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_HKSPriceAndGraphInterfaceHelper.h"
#include "KelvoAnalyst_HksCache.h"
#include "KelvoAnalyst_HksFileLocks.h"
#include "KelvoAnalyst_HksMerge.h"
#include "KelvoAnalyst_HksRetries.h"
#include "KelvoAnalyst_HksRetryClock.h"
#include "KelvoTest_BarDatabase.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_MarketFrames.h"
#include "tMerp.h"

#include <QFile>
#include <QJsonObject>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace {

using Result = QSharedPointer<KelvoAnalyst_JsonParserLogin>;

int count7004(const QByteArray& bytes)
{
    return bytes.count("\"cmdCode\":\"7004\"");
}

// A minute database of `rows` bars on `day` from 10:00, as the server sends it.
QByteArray minuteDatabase(const QString& code, const QDate& day, int rows)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("min.db"));
    QVector<KelvoTest_BarDatabase::Bar> bars;
    for (int i = 0; i < rows; ++i)
        bars.append({QDateTime(day, QTime(10, i)), 1, 2, 3, 0.5, 10.0 * (i + 1), 20});
    if (!KelvoTest_BarDatabase::write(path, 1, code, bars))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int barsOn(const tMerp* merp, const QDate& day)
{
    int bars = 0;
    for (const QSharedPointer<tBar>& bar : merp->histories.value(0))
        bars += bar->time.date() == day ? 1 : 0;
    return bars;
}

QString minuteTarget(const QDate& day, const QString& code = QStringLiteral("AG"))
{
    return QStringLiteral("/db/MG/%1/1_%2.db").arg(day.toString("yyyy-MM-dd"), code);
}

// The earlier days, yesterday first.
QList<QDate> earlierDays(int count)
{
    QList<QDate> days;
    for (int i = 1; i <= count; ++i)
        days << QDate::currentDate().addDays(-i);
    return days;
}

QList<QDate> missingDays(const tHKSMerpItem& item)
{
    QList<QDate> days;
    for (const tHKSMerpItem::MissingDay& missing : item.minuteMissing)
        days << missing.day.date();
    return days;
}

// A commodity idle with its time-sharing points and day bars in.
void idleWithDaysIn(tMerp* merp)
{
    tHKSMerpItem& item = *merp->hksItem;
    item.setState(2);
    item.set(tHKSMerpItem::FsLoaded);
    item.set(tHKSMerpItem::DayLoaded);
}

// The same with day bars for `days` (yesterday first), its walk through
// their minutes about to start.
void readyToWalk(tMerp* merp, const QList<QDate>& days)
{
    idleWithDaysIn(merp);
    merp->histories[6].clear();
    for (int k = days.size() - 1; k >= 0; --k) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime(days.at(k), QTime(0, 0));
        merp->histories[6].append(bar);
    }
    merp->hksItem->dayIndex = days.size() - 1;
}

// The same, its next minute request for `day`.
void readyForMinutesOf(tMerp* merp, const QDate& day)
{
    idleWithDaysIn(merp);
    auto bar = QSharedPointer<tBar>::create(false);
    bar->time = QDateTime(day, QTime(0, 0));
    merp->histories[6] = {bar};
    merp->hksItem->dayIndex = 0;
}

} // namespace

class tst_HksSubscription : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scriptStates_data();
    void scriptStates();
    void visibleChartsOnly();
    void loginSubscribesTheChartsShown();
    void passWaitsLongerOnTheQuotePage();
    void burstMakesOnePassAndSameSetSendsNothing();
    void hiddenChartReleasesItsCommodity();
    void subscriptionFollowsTheChartsOnScreen_data();
    void subscriptionFollowsTheChartsOnScreen();
    void minuteRequestTakesTheDaysBelowDayIndex();
    void minuteWalkAsksEachDayOnce_data();
    void minuteWalkAsksEachDayOnce();
    void noEarlierDayAsksNoMinutes();
    void cachedMinuteDatabaseFetchedAgainOnce_data();
    void cachedMinuteDatabaseFetchedAgainOnce();
    void failedMinutesHoldBackOnlyTheirCommodity();
    void slowMinutesHoldNoOtherChart_data();
    void slowMinutesHoldNoOtherChart();
    void badMinuteDayHidesOnlyItself_data();
    void badMinuteDayHidesOnlyItself();
    void missingDayIsAskedAgainOnItsOwn_data();
    void missingDayIsAskedAgainOnItsOwn();
    void retriesBackOffAndStayBounded_data();
    void retriesBackOffAndStayBounded();
    void answerOutWhenClosedIsNotTakenAfterReopening_data();
    void answerOutWhenClosedIsNotTakenAfterReopening();
    void retryWaitsForTheCommodityQuotedAgain();
    void oneTimerServesEveryCommodity();

private:
    Result start();
    // The retry clock moved on by `msecs`.
    void advance(qint64 msecs);
    // Idle, with no missing day due: what a retry was to ask has come or
    // failed.
    bool settles(const tHKSMerpItem& item) const;
    void serveMinutes(const QList<QDate>& days, const QList<int>& bad, const QString& code = QStringLiteral("AG"));
    tMerp* merp(const QString& code) const { return m_f->pool()->findMerp(1, code); }
    KelvoAnalyst_HKSPriceAndGraphInterfaceHelper* helper() const { return m_f->dm()->quoteLink()->hksHelper(); }

    std::unique_ptr<DataManagerFixture> m_f;
    std::unique_ptr<KelvoAnalyst_HKSHelper> m_hks;
    std::unique_ptr<KelvoTest_HttpResponder> m_web;
    std::unique_ptr<KelvoTest_MarketCentre> m_centre;
    std::unique_ptr<KelvoAnalyst_LoginInterface> m_loginLink;
    qint64 m_now = 0;
};

void tst_HksSubscription::init()
{
    m_web.reset(new KelvoTest_HttpResponder);
    m_centre.reset(new KelvoTest_MarketCentre);
    m_centre->addMarket(1, QStringLiteral("港股"), {QStringLiteral("AG"), QStringLiteral("AU")});
    m_centre->setHkStock(m_web.get());
    m_centre->answerLogins(42);
    m_f.reset(new DataManagerFixture);
    m_f->config().flags = F_USE_HKSTOCK_INTERFACE;
    m_hks.reset(new KelvoAnalyst_HKSHelper);
    // The retries wait on a clock the test moves.
    m_now = 1000000;
    KelvoAnalyst_HksRetryClock::instance()->setSource([this] { return m_now; });
}

void tst_HksSubscription::cleanup()
{
    m_f->dm()->stopLinks();
    m_f->dm()->setLoginLink(nullptr);
    m_loginLink.reset();
    m_hks.reset();
    m_f.reset();
    m_centre.reset();
    m_web.reset();
    KelvoAnalyst_HksRetryClock::instance()->setSource({});
}

void tst_HksSubscription::advance(qint64 msecs)
{
    m_now += msecs;
    KelvoAnalyst_HksRetryClock::instance()->sourceMoved();
}

bool tst_HksSubscription::settles(const tHKSMerpItem& item) const
{
    return QTest::qWaitFor(
        [&] { return item.state() == 2 && KelvoAnalyst_HksRetries::dueDays(item, m_now).isEmpty(); }, 30000);
}

// Each day's minute database as the server sends it, two bars; the bad
// ones as bytes that are no database.
void tst_HksSubscription::serveMinutes(const QList<QDate>& days, const QList<int>& bad, const QString& code)
{
    for (int k = 0; k < days.size(); ++k)
        m_web->setResponse(minuteTarget(days.at(k), code),
                           KelvoTest_HttpResponder::ok(bad.contains(k) ? QByteArray("\x13\x37 random bytes, 200 OK")
                                                                       : minuteDatabase(code, days.at(k), 2)));
}

Result tst_HksSubscription::start()
{
    const Result result = m_f->login(*m_centre, &m_loginLink);
    if (!result || result->status != 0)
        return {};
    m_f->dm()->startLinks(*result);
    if (!QTest::qWaitFor([&] { return m_f->dm()->quoteLink()->isConnected() && m_f->dm()->chartLink()->isConnected(); },
                         5000))
        return {};
    // The links' "connected" reaches the GUI thread queued: the release of
    // every commodity and the first pass come then.
    QTest::qWait(200);
    return result;
}

void tst_HksSubscription::scriptStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("noQuote");
    QTest::addColumn<int>("script");
    QTest::newRow("not subscribed") << 0 << false << 0;
    QTest::newRow("waiting for a quote") << 1 << false << 1;
    QTest::newRow("idle") << 2 << false << 2;
    QTest::newRow("requesting") << 3 << false << 1;
    QTest::newRow("idle without quote") << 2 << true << 3;
}

void tst_HksSubscription::scriptStates()
{
    QFETCH(int, state);
    QFETCH(bool, noQuote);
    QFETCH(int, script);
    tHKSMerpItem item;
    item.setState(state);
    item.set(tHKSMerpItem::NoQuote, noQuote);
    item.set(tHKSMerpItem::DayLoaded);
    QCOMPARE(item.state(), state);
    QCOMPARE(item.scriptState(), script);
}

void tst_HksSubscription::visibleChartsOnly()
{
    QWidget root;
    auto* first = new KelvoAnalystLua_GraphWidget(&root);
    auto* second = new KelvoAnalystLua_GraphWidget(&root);
    auto* hidden = new KelvoAnalystLua_GraphWidget(&root);
    auto* empty = new KelvoAnalystLua_GraphWidget(&root);
    first->setMerp(5);
    second->setMerp(5);
    hidden->setMerp(6);
    Q_UNUSED(empty);
    root.show();
    hidden->hide();
    QCOMPARE(KelvoAnalystLua_GraphWidget::visibleMerps(&root), QSet<int>{5});
    root.hide();
    QVERIFY(KelvoAnalystLua_GraphWidget::visibleMerps(&root).isEmpty());
}

void tst_HksSubscription::loginSubscribesTheChartsShown()
{
    // Before the connection: the pass on connecting sends the full set.
    const Result result = m_f->login(*m_centre, &m_loginLink);
    QVERIFY(result && result->status == 0);
    const int ag = m_centre->hkId(1, "AG");
    m_f->ui.charts = {ag};
    m_f->dm()->startLinks(*result);
    QVERIFY(m_centre->waitForHkSubscription(0));
    QCOMPARE(m_centre->hkSubscription(0), QSet<int>{ag});
    QCOMPARE(m_centre->quotes().received(0),
             QByteArray("{\"cmdCode\":\"7004\",\"mapID\":[") + QByteArray::number(ag) + "]}\r\n\r\n");
    // The snapshot reply makes the commodity idle; the other stays out.
    QTRY_COMPARE_WITH_TIMEOUT(merp("AG")->hksItem->state(), 2, 30000);
    QCOMPARE(merp("AU")->hksItem->state(), 0);
    QCOMPARE(merp("AG")->lastPrice(), 100.0);
}

void tst_HksSubscription::passWaitsLongerOnTheQuotePage()
{
    QVERIFY(start());
    m_f->ui.quotePageShown = true;
    helper()->requestSubscribe();
    QCOMPARE(helper()->subscribeTimer().interval(), 800);
    QVERIFY(helper()->subscribeTimer().isSingleShot());
    m_f->ui.quotePageShown = false;
    helper()->requestSubscribe();
    QCOMPARE(helper()->subscribeTimer().interval(), 100);
}

void tst_HksSubscription::burstMakesOnePassAndSameSetSendsNothing()
{
    QVERIFY(start());
    const int ag = m_centre->hkId(1, "AG");
    const int au = m_centre->hkId(1, "AU");
    QVERIFY(m_centre->quotes().waitForConnections(1));
    QTest::qWait(200);
    QCOMPARE(count7004(m_centre->quotes().received(0)), 0);
    for (const QSet<int>& charts : {QSet<int>{ag}, QSet<int>{au}, QSet<int>{ag, au}}) {
        m_f->ui.charts = charts;
        helper()->requestSubscribe();
    }
    QVERIFY(QTest::qWaitFor([&] { return count7004(m_centre->quotes().received(0)) >= 1; }, 30000));
    QTest::qWait(300);
    QCOMPARE(count7004(m_centre->quotes().received(0)), 1);
    QCOMPARE(m_centre->hkSubscription(0), (QSet<int>{ag, au}));
    helper()->slot_StartSubscrib();
    QTest::qWait(200);
    QCOMPARE(count7004(m_centre->quotes().received(0)), 1);
}

void tst_HksSubscription::hiddenChartReleasesItsCommodity()
{
    QVERIFY(start());
    const int ag = m_centre->hkId(1, "AG");
    const int au = m_centre->hkId(1, "AU");
    m_f->ui.charts = {ag, au};
    helper()->slot_StartSubscrib();
    QTRY_COMPARE_WITH_TIMEOUT(merp("AU")->hksItem->state(), 2, 30000);
    merp("AU")->hksItem->set(tHKSMerpItem::FsLoaded);
    m_f->ui.charts = {ag};
    helper()->slot_StartSubscrib();
    QCOMPARE(merp("AU")->hksItem->state(), 0);
    QCOMPARE(merp("AU")->hksItem->word, quint16(0));
    QVERIFY(merp("AU")->histories.isEmpty());
    QVERIFY(m_centre->quotes().waitForReceived(0, QByteArray("\"mapID\":[") + QByteArray::number(ag) + "]}"));
    // The last chart gone: the empty set ends the quotes, the commodity is
    // released.
    QTRY_COMPARE_WITH_TIMEOUT(m_centre->hkSubscription(0), QSet<int>{ag}, 30000);
    m_f->ui.charts = {};
    helper()->slot_StartSubscrib();
    QCOMPARE(merp("AG")->hksItem->state(), 0);
    QVERIFY(m_centre->quotes().waitForReceived(0, QByteArray("\"mapID\":[]}")));
    QTRY_VERIFY_WITH_TIMEOUT(m_centre->hkSubscription(0).isEmpty(), 30000);
    // Nothing new to say: no second empty set.
    const int sent = count7004(m_centre->quotes().received(0));
    helper()->slot_StartSubscrib();
    QTest::qWait(200);
    QCOMPARE(count7004(m_centre->quotes().received(0)), sent);
}

void tst_HksSubscription::subscriptionFollowsTheChartsOnScreen_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("back");
    QTest::newRow("page change to the quotes, and back") << "page" << true;
    QTest::newRow("chart hidden, and shown") << "hide" << true;
    QTest::newRow("window minimised, and restored") << "minimise" << true;
    QTest::newRow("chart gone") << "delete" << false;
}

void tst_HksSubscription::subscriptionFollowsTheChartsOnScreen()
{
    // A window with a quote page and a chart page in its page stack, as the
    // main window holds them; nothing calls the pass but the widgets.
    QFETCH(QString, way);
    QFETCH(bool, back);
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    auto* quotes = new QWidget;
    auto* charts = new QWidget;
    stack->addWidget(quotes);
    stack->addWidget(charts);
    auto* chart = new KelvoAnalystLua_GraphWidget(charts);
    m_f->ui.chartsOnScreen = true;
    m_f->ui.quotePage = quotes;
    window.resize(400, 300);
    window.show();
    QVERIFY(start());
    const int ag = m_centre->hkId(1, "AG");
    const QByteArray agSet = QByteArray("\"mapID\":[") + QByteArray::number(ag) + "]}";
    chart->setMerp(ag);
    stack->setCurrentWidget(charts);
    QVERIFY(m_centre->quotes().waitForReceived(0, agSet));
    QTRY_COMPARE_WITH_TIMEOUT(m_centre->hkSubscription(0), QSet<int>{ag}, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(merp("AG")->hksItem->state(), 2, 30000);

    if (way == "page")
        stack->setCurrentWidget(quotes);
    else if (way == "hide")
        chart->hide();
    else if (way == "minimise")
        window.showMinimized();
    else
        delete chart;
    // The last chart off the screen: the empty set ends its quotes.
    QVERIFY(m_centre->quotes().waitForReceived(0, QByteArray("\"mapID\":[]}")));
    QTRY_VERIFY_WITH_TIMEOUT(m_centre->hkSubscription(0).isEmpty(), 30000);
    QCOMPARE(merp("AG")->hksItem->state(), 0);
    if (!back)
        return;

    const int sent = count7004(m_centre->quotes().received(0));
    if (way == "page")
        stack->setCurrentWidget(charts);
    else if (way == "hide")
        chart->show();
    else
        window.showNormal();
    QVERIFY(QTest::qWaitFor([&] { return count7004(m_centre->quotes().received(0)) > sent; }, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(m_centre->hkSubscription(0), QSet<int>{ag}, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(merp("AG")->hksItem->state(), 2, 30000);
}

void tst_HksSubscription::minuteRequestTakesTheDaysBelowDayIndex()
{
    QVERIFY(start());
    QTRY_VERIFY_WITH_TIMEOUT(m_f->dm()->chartLink()->isConnected(), 30000);
    tMerp* ag = merp("AG");
    tHKSMerpItem& item = *ag->hksItem;
    item.setState(2);
    item.set(tHKSMerpItem::FsLoaded);
    item.set(tHKSMerpItem::DayLoaded);
    const QDate today = QDate::currentDate();
    for (int i = 5; i >= 0; --i) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime(today.addDays(-10 - i), QTime(0, 0));
        ag->histories[6].append(bar);
    }
    item.dayIndex = 3;
    QStringList expected;
    for (int i = 3; i >= 0; --i)
        expected << QStringLiteral("/db/MG/%1/1_AG.db").arg(ag->histories[6].at(i)->time.toString("yyyy-MM-dd"));
    const int before = m_web->requests().size();
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 4));
    QCOMPARE(item.state(), 3);
    QVERIFY(QTest::qWaitFor([&] { return m_web->requests().size() >= before + 4; }, 30000));
    QTest::qWait(200);
    QCOMPARE(m_web->requests().mid(before), expected);
    // One request at a time.
    QVERIFY(!KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 4));
}

void tst_HksSubscription::minuteWalkAsksEachDayOnce_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("emptyDay");
    QTest::addColumn<int>("requests");
    // Three earlier days, the oldest first; one of them has no rows.
    QTest::newRow("5 minutes, a day a request: empty day between full ones") << 1 << 1 << 3;
    QTest::newRow("5 minutes, a day a request: earliest day empty") << 1 << 0 << 3;
    QTest::newRow("60 minutes, ten days a request: earliest day empty") << 4 << 0 << 1;
}

void tst_HksSubscription::minuteWalkAsksEachDayOnce()
{
    QFETCH(int, period);
    QFETCH(int, emptyDay);
    QFETCH(int, requests);
    QVERIFY(start());
    tMerp* ag = merp("AG");
    tHKSMerpItem& item = *ag->hksItem;
    item.setState(2);
    item.set(tHKSMerpItem::FsLoaded);
    item.set(tHKSMerpItem::DayLoaded);
    // The minute databases are in the cache already: nothing is downloaded.
    QList<QDate> days;
    for (int i = 3; i >= 1; --i)
        days << QDate::currentDate().addDays(-i);
    for (int k = 0; k < days.size(); ++k) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime(days.at(k), QTime(0, 0));
        ag->histories[6].append(bar);
        QVector<KelvoTest_BarDatabase::Bar> rows;
        if (k != emptyDay) {
            rows.append({QDateTime(days.at(k), QTime(10, 0)), 1, 2, 3, 0.5, 10, 20});
            rows.append({QDateTime(days.at(k), QTime(10, 1)), 2, 2, 3, 1, 10, 20});
        }
        QVERIFY(KelvoTest_BarDatabase::write(KelvoAnalyst_HksCache::minuteDatabasePath(1, "AG", days.at(k)), 1, "AG",
                                             rows));
    }
    item.dayIndex = days.size() - 1;

    // As the chart does on every repaint: ask while idle until nothing more
    // is queued. A walk that asks for a day again never ends.
    int asked = 0;
    while (asked <= requests && KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, period)) {
        ++asked;
        QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    }
    QCOMPARE(asked, requests);
    QVERIFY(item.test(tHKSMerpItem::MinuteLoaded));
    QVERIFY(!KelvoAnalyst_DataPool::refreshTimer()->isActive());
    for (int k = 0; k < days.size(); ++k) {
        int bars = 0;
        for (const QSharedPointer<tBar>& bar : ag->histories.value(0))
            bars += bar->time.date() == days.at(k) ? 1 : 0;
        QCOMPARE(bars, k == emptyDay ? 0 : 2);
    }
}

void tst_HksSubscription::noEarlierDayAsksNoMinutes()
{
    // A day database without rows: today's bar (built from the day's points)
    // is the only day, so there is no earlier day whose minutes to ask for,
    // whatever an earlier walk left in dayIndex.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("day.db"));
    QVERIFY(KelvoTest_BarDatabase::write(path, 1, "AG", {}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_web->setResponse("/db/DG/1_AG.db", KelvoTest_HttpResponder::ok(file.readAll()));
    QVERIFY(start());
    tMerp* ag = merp("AG");
    tHKSMerpItem& item = *ag->hksItem;
    item.setState(2);
    item.set(tHKSMerpItem::FsLoaded);
    auto today = QSharedPointer<tBar>::create(false);
    today->time = QDateTime(QDate::currentDate(), QTime(0, 0));
    ag->histories[6].append(today);
    item.dayIndex = 0;

    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
    QTRY_VERIFY_WITH_TIMEOUT(item.test(tHKSMerpItem::DayLoaded), 30000);
    QCOMPARE(item.state(), 2);
    const int requests = m_web->requests().size();
    QVERIFY(!KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
    QCOMPARE(item.state(), 2);
    QCOMPARE(m_web->requests().size(), requests);
}

void tst_HksSubscription::cachedMinuteDatabaseFetchedAgainOnce_data()
{
    QTest::addColumn<QByteArray>("cached");
    // Hours into the next day the cached copy was fetched; negative: while
    // the day still ran.
    QTest::addColumn<int>("fetchedHours");
    QTest::addColumn<bool>("serverCopyGood");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<int>("bars");
    const QDate day = QDate::currentDate().addDays(-2);
    const QByteArray whole = minuteDatabase("AG", day, 3);
    const QByteArray partial = minuteDatabase("AG", day, 1);
    QTest::newRow("final copy: read from the cache") << whole << 12 << true << 0 << 3;
    QTest::newRow("random bytes: fetched again")
        << QByteArray("\x13\x37 not a database, 200 OK anyway") << 1 << true << 1 << 3;
    QTest::newRow("empty file: fetched again") << QByteArray() << 1 << true << 1 << 3;
    QTest::newRow("fetched while its day ran: fetched again") << partial << -8 << true << 1 << 3;
    QTest::newRow("fresh copy bad too: one download, then its wait") << QByteArray("garbage") << 1 << false << 1 << 0;
}

void tst_HksSubscription::cachedMinuteDatabaseFetchedAgainOnce()
{
    QFETCH(QByteArray, cached);
    QFETCH(int, fetchedHours);
    QFETCH(bool, serverCopyGood);
    QFETCH(int, downloads);
    QFETCH(int, bars);
    const QDate day = QDate::currentDate().addDays(-2);
    const QString target = QStringLiteral("/db/MG/%1/1_AG.db").arg(day.toString("yyyy-MM-dd"));
    m_web->setResponse(
        target,
        KelvoTest_HttpResponder::ok(serverCopyGood ? minuteDatabase("AG", day, 3) : QByteArray("<html>busy</html>")));
    QVERIFY(start());
    const QString path = KelvoAnalyst_HksCache::minuteDatabasePath(1, "AG", day);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(cached), qint64(cached.size()));
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime(day.addDays(1), QTime(0, 0)).addSecs(3600 * fetchedHours),
                                 QFileDevice::FileModificationTime));
    }
    tMerp* ag = merp("AG");
    tHKSMerpItem& item = *ag->hksItem;
    readyForMinutesOf(ag, day);

    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    QCOMPARE(m_web->requests().count(target), downloads);
    QCOMPARE(barsOn(ag, day), bars);
    QCOMPARE(item.test(tHKSMerpItem::MinuteLoaded), serverCopyGood);
    // A failure of the fresh copy leaves the day missing, asked again only
    // once its wait is over: no request again at once, so no download
    // either.
    QVERIFY(!KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
    QCOMPARE(missingDays(item), serverCopyGood ? QList<QDate>() : QList<QDate>{day});
    QCOMPARE(m_web->requests().count(target), downloads);
    if (serverCopyGood && downloads > 0) {
        // The fresh copy is final now: the next walk reads it from the cache.
        KelvoAnalyst_HKSHelper::release(*m_f->pool(), ag);
        readyForMinutesOf(ag, day);
        QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
        QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
        QCOMPARE(barsOn(ag, day), 3);
        QCOMPARE(m_web->requests().count(target), downloads);
    }
}

void tst_HksSubscription::failedMinutesHoldBackOnlyTheirCommodity()
{
    // AG's minute database fails (the server answers 404); AU's day request
    // goes out all the same, and AG asks again once its minute is over.
    QVERIFY(start());
    const QDate day = QDate::currentDate().addDays(-1);
    tMerp* ag = merp("AG");
    readyForMinutesOf(ag, day);
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
    QTRY_COMPARE_WITH_TIMEOUT(ag->hksItem->state(), 2, 30000);
    QCOMPARE(missingDays(*ag->hksItem), QList<QDate>{day});
    QVERIFY(!KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
    QVERIFY(m_hks->retryTimer().isActive());

    tMerp* au = merp("AU");
    au->hksItem->setState(2);
    au->hksItem->set(tHKSMerpItem::FsLoaded);
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), au, 6));
    QCOMPARE(au->hksItem->state(), 3);

    QTRY_COMPARE_WITH_TIMEOUT(au->hksItem->state(), 2, 30000);
    advance(KelvoAnalyst_HksRetries::backoff(1));
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));
}

void tst_HksSubscription::slowMinutesHoldNoOtherChart_data()
{
    // What AU's chart waits for: its day's minutes from the web server or
    // the cache, or its day's points from the chart-data server.
    QTest::addColumn<QString>("wanted");
    QTest::newRow("minutes of a day downloaded") << "download";
    QTest::newRow("minutes of a cached day") << "cache";
    QTest::newRow("the day's points") << "points";
}

// AG's minutes are slow to come: its record waits for its files (held
// here, as a download of them holds them). AU's chart, asked for after it,
// is filled all the same, and AG's once its files are free.
void tst_HksSubscription::slowMinutesHoldNoOtherChart()
{
    QFETCH(QString, wanted);
    const bool points = wanted == QLatin1String("points");
    const QDate day = QDate::currentDate().addDays(-1);
    serveMinutes({day}, {});
    serveMinutes({day}, {}, QStringLiteral("AU"));
    const int au = m_centre->hkId(1, "AU");
    const QDateTime ten(QDate::currentDate(), QTime(10, 0));
    m_centre->setHistoryHandler([au, ten](const QJsonObject& request) {
        if (request.value("cmdCode").toString() != "7005" || request.value("mapID").toInt() != au)
            return QByteArray();
        QByteArray records;
        for (int i = 0; i < 2; ++i)
            records += KelvoTest_MarketFrames::hksBar(
                {quint32(ten.addSecs(60 * i).toSecsSinceEpoch()), 1, 2, 3, 0.5, float(10 * (i + 1)), 20});
        return KelvoTest_MarketFrames::hksBarBlock(0, quint16(au), 2, records);
    });
    QVERIFY(start());
    tMerp* ag = merp("AG");
    readyForMinutesOf(ag, day);
    auto agFiles = std::make_unique<KelvoAnalyst_HksFileLocks::Holder>(1, ag->merpIndex);
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 1));

    tMerp* auMerp = merp("AU");
    if (points) {
        auMerp->hksItem->setState(2);
    } else {
        readyForMinutesOf(auMerp, day);
        if (wanted == QLatin1String("cache")) {
            QFile cached(KelvoAnalyst_HksCache::minuteDatabasePath(1, "AU", day));
            QVERIFY(cached.open(QIODevice::WriteOnly));
            cached.write(minuteDatabase("AU", day, 2));
        }
    }
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), auMerp, points ? 9 : 1));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return auMerp->hksItem->state() == 2
                && (points ? auMerp->histories.value(9).size() == 2 : barsOn(auMerp, day) == 2);
        },
        30000));
    // AG's record waits still.
    QCOMPARE(ag->hksItem->state(), 3);
    QVERIFY(!m_web->requests().contains(minuteTarget(day)));
    agFiles.reset();
    QVERIFY(QTest::qWaitFor([&] { return ag->hksItem->state() == 2 && barsOn(ag, day) == 2; }, 30000));
}

void tst_HksSubscription::badMinuteDayHidesOnlyItself_data()
{
    QTest::addColumn<int>("period");
    // Index of the bad day among the four earlier days, the latest first.
    QTest::addColumn<int>("bad");
    // Whether the cache holds the bad day damaged, or nothing.
    QTest::addColumn<bool>("cachedBad");
    QTest::newRow("60 minutes, one request: middle day bad, not cached") << 4 << 1 << false;
    QTest::newRow("60 minutes, one request: latest day bad, cached damaged") << 4 << 0 << true;
    QTest::newRow("60 minutes, one request: earliest day bad, cached damaged") << 4 << 3 << true;
    QTest::newRow("5 minutes, a day a request: middle day bad, cached damaged") << 1 << 2 << true;
    QTest::newRow("5 minutes, a day a request: latest day bad, not cached") << 1 << 0 << false;
}

void tst_HksSubscription::badMinuteDayHidesOnlyItself()
{
    // Every day but one is cached and valid; the server answers the bad
    // day's database with bytes that are no database, every time.
    QFETCH(int, period);
    QFETCH(int, bad);
    QFETCH(bool, cachedBad);
    QList<QDate> days;
    for (int i = 1; i <= 4; ++i)
        days << QDate::currentDate().addDays(-i);
    const QDate badDay = days.at(bad);
    const QString badTarget = QStringLiteral("/db/MG/%1/1_AG.db").arg(badDay.toString("yyyy-MM-dd"));
    m_web->setResponse(badTarget, KelvoTest_HttpResponder::ok(QByteArray("\x13\x37 random bytes, 200 OK")));
    QVERIFY(start());
    tMerp* ag = merp("AG");
    tHKSMerpItem& item = *ag->hksItem;
    idleWithDaysIn(ag);
    for (int k = days.size() - 1; k >= 0; --k) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime(days.at(k), QTime(0, 0));
        ag->histories[6].append(bar);
        const QString path = KelvoAnalyst_HksCache::minuteDatabasePath(1, "AG", days.at(k));
        if (k != bad) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(minuteDatabase("AG", days.at(k), 2));
        } else if (cachedBad) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2048, '\x5a'));
        }
    }
    item.dayIndex = days.size() - 1;
    const QString badPath = KelvoAnalyst_HksCache::minuteDatabasePath(1, "AG", badDay);

    // As the chart asks on every repaint.
    for (int round = 0; KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, period); ++round) {
        QVERIFY2(round < 12, "the walk does not end");
        QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    }
    for (const QDate& day : days)
        QCOMPARE(barsOn(ag, day), day == badDay ? 0 : 2);
    // Fetched once; its retry waits; its bad copy left the cache.
    QCOMPARE(m_web->requests().count(badTarget), 1);
    QVERIFY(!QFile::exists(badPath));
    QVERIFY(!item.test(tHKSMerpItem::MinuteLoaded));
    QVERIFY(!KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, period));
    QCOMPARE(missingDays(item), QList<QDate>{badDay});

    // Once the wait is over, the chart's next request asks for the bad day
    // alone; now good, it takes its place among the others.
    m_web->setResponse(badTarget, KelvoTest_HttpResponder::ok(minuteDatabase("AG", badDay, 2)));
    m_now += KelvoAnalyst_HksRetries::backoff(1);
    const int before = m_web->requests().size();
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, period));
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    QCOMPARE(m_web->requests().mid(before), QStringList{badTarget});
    for (const QDate& day : days)
        QCOMPARE(barsOn(ag, day), 2);
    const auto& minutes = ag->histories.value(0);
    for (int i = 1; i < minutes.size(); ++i)
        QVERIFY2(minutes.at(i - 1)->time < minutes.at(i)->time, qPrintable(minutes.at(i)->time.toString(Qt::ISODate)));
    QVERIFY(item.test(tHKSMerpItem::MinuteLoaded));
    QVERIFY(!KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, period));
}

void tst_HksSubscription::missingDayIsAskedAgainOnItsOwn_data()
{
    QTest::addColumn<int>("period");
    // Days served as no database the first time, of four earlier days,
    // yesterday (0) first.
    QTest::addColumn<QList<int>>("bad");
    // The walk's next day is out (held by the server) when the retry comes
    // due.
    QTest::addColumn<bool>("busy");
    // The chart is closed before the retry is due.
    QTest::addColumn<bool>("closed");
    QTest::newRow("60 minutes: a middle day") << 4 << QList<int>{2} << false << false;
    QTest::newRow("60 minutes: yesterday") << 4 << QList<int>{0} << false << false;
    QTest::newRow("60 minutes: yesterday and a middle day") << 4 << QList<int>{0, 2} << false << false;
    QTest::newRow("5 minutes: due while the walk's next day is out, asked after it")
        << 1 << QList<int>{0} << true << false;
    QTest::newRow("chart closed before it is due: nothing asked") << 4 << QList<int>{2} << false << true;
}

void tst_HksSubscription::missingDayIsAskedAgainOnItsOwn()
{
    // The chart asks for its minutes and gets all but the bad days; it asks
    // for nothing more. The bad days, good again on the server, come on
    // the helper's own schedule and take their places.
    QFETCH(int, period);
    QFETCH(QList<int>, bad);
    QFETCH(bool, busy);
    QFETCH(bool, closed);
    const QList<QDate> days = earlierDays(4);
    serveMinutes(days, bad);
    if (busy) {
        KelvoTest_HttpResponder::Response held = KelvoTest_HttpResponder::ok(minuteDatabase("AG", days.at(1), 2));
        held.held = true;
        m_web->setResponse(minuteTarget(days.at(1)), held);
    }
    QVERIFY(start());
    const int ag = m_centre->hkId(1, "AG");
    m_f->ui.charts = {ag};
    helper()->slot_StartSubscrib();
    tMerp* merp = this->merp("AG");
    tHKSMerpItem& item = *merp->hksItem;
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    readyToWalk(merp, days);

    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, period));
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    if (busy) {
        QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, period));
        QTRY_VERIFY_WITH_TIMEOUT(m_web->requests().contains(minuteTarget(days.at(1))), 30000);
    }
    QList<QDate> badDays;
    for (int k : qAsConst(bad)) {
        badDays << days.at(k);
        QCOMPARE(barsOn(merp, days.at(k)), 0);
    }
    QCOMPARE(missingDays(item), badDays);
    serveMinutes(days, {});
    const int before = m_web->requests().size();
    if (closed) {
        m_f->ui.charts = {};
        helper()->slot_StartSubscrib();
        QCOMPARE(item.state(), 0);
        // Nothing left to ask: no timer wakes the program.
        QVERIFY(!m_hks->retryTimer().isActive());
    }

    // Not yet due: nothing is asked.
    advance(KelvoAnalyst_HksRetries::backoff(1) - 1000);
    QTest::qWait(200);
    QCOMPARE(m_web->requests().size(), before);
    advance(1000);
    if (closed || busy) {
        QTest::qWait(300);
        QCOMPARE(m_web->requests().size(), before);
        if (closed)
            return;
        m_web->release();
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(badDays.begin(), badDays.end(),
                    [&](const QDate& day) { return m_web->requests().mid(before).contains(minuteTarget(day)); }),
        30000);
    QVERIFY(settles(item));
    QVERIFY(item.minuteMissing.isEmpty());
    // The days walked have their bars, in time order.
    const int walked = busy ? 2 : days.size();
    for (int k = 0; k < days.size(); ++k)
        QCOMPARE(barsOn(merp, days.at(k)), k < walked ? 2 : 0);
    const auto& minutes = merp->histories.value(0);
    for (int i = 1; i < minutes.size(); ++i)
        QVERIFY2(minutes.at(i - 1)->time < minutes.at(i)->time, qPrintable(minutes.at(i)->time.toString(Qt::ISODate)));
    QCOMPARE(item.test(tHKSMerpItem::MinuteLoaded), !busy);
    // Each bad day was asked twice: by the walk and by its retry.
    for (const QDate& day : qAsConst(badDays))
        QCOMPARE(m_web->requests().count(minuteTarget(day)), 2);
}

void tst_HksSubscription::retriesBackOffAndStayBounded_data()
{
    // Twelve earlier days on a 60-minute chart (ten days a step of the
    // walk), the chart asking on every repaint for ten minutes.
    QTest::addColumn<QList<int>>("bad");
    // Seconds after which the bad days are good but those of `stillBad`;
    // -1: never.
    QTest::addColumn<int>("healsAt");
    QTest::addColumn<QList<int>>("stillBad");
    // Downloads of each day over the ten minutes, yesterday first.
    QTest::addColumn<QList<int>>("downloads");
    QTest::addColumn<QList<int>>("missing");
    QList<int> every;
    for (int k = 0; k < 12; ++k)
        every << k;
    const QList<int> firstTen = every.mid(0, 10);
    // A missing day is asked at 0, 1, 3 and 7 minutes (waits of 1, 2, 4 and
    // then 8 minutes).
    QTest::newRow("one bad day") << QList<int>{3} << -1 << QList<int>{}
                                 << QList<int>{1, 1, 1, 4, 1, 1, 1, 1, 1, 1, 1, 1} << QList<int>{3};
    QTest::newRow("several bad days") << QList<int>{1, 5, 10} << -1 << QList<int>{}
                                      << QList<int>{1, 4, 1, 1, 1, 4, 1, 1, 1, 1, 4, 1} << QList<int>{1, 5, 10};
    // Every day bad: the first step's ten days fail, the walk rests and
    // one day at a time is asked again, each in its turn, at 1, 3 and 7
    // minutes.
    QTest::newRow("every day bad") << every << -1 << QList<int>{}
                                   << QList<int>{2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0, 0} << firstTen;
    QTest::newRow("a bad day that heals") << QList<int>{3} << 120 << QList<int>{}
                                          << QList<int>{1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1, 1} << QList<int>{};
    // The day asked at 7 minutes comes: the rest ends, the other missing
    // days come five at a time, then the walk goes on.
    QTest::newRow("every day bad, healing while it rests")
        << every << 300 << QList<int>{} << QList<int>{3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1} << QList<int>{};
    // Yesterday stays bad: its failures do not keep the others from their
    // turn.
    QTest::newRow("every day bad, all but yesterday heal while it rests")
        << every << 120 << QList<int>{0} << QList<int>{4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1} << QList<int>{0};
    QTest::newRow("six bad days, all but the five latest heal")
        << QList<int>{0, 1, 2, 3, 4, 6} << 120 << QList<int>{0, 1, 2, 3, 4}
        << QList<int>{4, 4, 4, 4, 4, 1, 2, 1, 1, 1, 1, 1} << QList<int>{0, 1, 2, 3, 4};
}

void tst_HksSubscription::retriesBackOffAndStayBounded()
{
    QFETCH(QList<int>, bad);
    QFETCH(int, healsAt);
    QFETCH(QList<int>, stillBad);
    QFETCH(QList<int>, downloads);
    QFETCH(QList<int>, missing);
    const QList<QDate> days = earlierDays(12);
    serveMinutes(days, bad);
    QVERIFY(start());
    tMerp* ag = merp("AG");
    tHKSMerpItem& item = *ag->hksItem;
    readyToWalk(ag, days);

    const qint64 from = m_now;
    for (int seconds = 0; seconds <= 600; seconds += 60) {
        if (healsAt >= 0 && seconds >= healsAt)
            serveMinutes(days, stillBad);
        m_now = from + seconds * 1000;
        KelvoAnalyst_HksRetryClock::instance()->sourceMoved();
        QVERIFY(settles(item));
        for (int asks = 0; KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), ag, 4); ++asks) {
            QVERIFY2(asks < 12, "the walk does not end");
            QVERIFY(settles(item));
        }
    }
    QList<int> fetched;
    QList<QDate> stillMissing;
    for (int k = 0; k < days.size(); ++k) {
        fetched << m_web->requests().count(minuteTarget(days.at(k)));
        if (missing.contains(k))
            stillMissing << days.at(k);
    }
    QCOMPARE(fetched, downloads);
    QCOMPARE(missingDays(item), stillMissing);
    for (int k = 0; k < days.size(); ++k)
        QCOMPARE(barsOn(ag, days.at(k)), downloads.at(k) > 0 && !missing.contains(k) ? 2 : 0);
    QCOMPARE(item.test(tHKSMerpItem::MinuteLoaded), missing.isEmpty());
}

void tst_HksSubscription::answerOutWhenClosedIsNotTakenAfterReopening_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("a step of the walk") << false;
    QTest::newRow("a retry of a missing day") << true;
}

void tst_HksSubscription::answerOutWhenClosedIsNotTakenAfterReopening()
{
    // A minute request is out, its download held by the server, when the
    // chart is closed and opened again; the commodity, afresh, asks for its
    // day bars. The old answer comes first: it answers nothing now.
    QFETCH(bool, retry);
    const QList<QDate> days = earlierDays(2);
    serveMinutes(days, retry ? QList<int>{0} : QList<int>{});
    m_web->setResponse(QStringLiteral("/db/DG/1_AG.db"), KelvoTest_HttpResponder::status(404));
    KelvoTest_HttpResponder::Response held = KelvoTest_HttpResponder::ok(minuteDatabase("AG", days.at(0), 2));
    held.held = true;
    QVERIFY(start());
    const int ag = m_centre->hkId(1, "AG");
    m_f->ui.charts = {ag};
    helper()->slot_StartSubscrib();
    tMerp* merp = this->merp("AG");
    tHKSMerpItem& item = *merp->hksItem;
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    readyToWalk(merp, days);
    if (retry) {
        QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, 4));
        QVERIFY(settles(item));
        QCOMPARE(missingDays(item), QList<QDate>{days.at(0)});
        m_web->setResponse(minuteTarget(days.at(0)), held);
        advance(KelvoAnalyst_HksRetries::backoff(1));
    } else {
        m_web->setResponse(minuteTarget(days.at(0)), held);
        QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, 4));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_web->requests().count(minuteTarget(days.at(0))), retry ? 2 : 1, 30000);
    QCOMPARE(item.state(), 3);

    m_f->ui.charts = {};
    helper()->slot_StartSubscrib();
    QCOMPARE(item.state(), 0);
    m_f->ui.charts = {ag};
    helper()->slot_StartSubscrib();
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    item.set(tHKSMerpItem::FsLoaded);
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, 4));
    QCOMPARE(item.state(), 3);
    m_web->release();

    // The day bars' answer (a failed download) is the one taken.
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    QCOMPARE(item.dayFailures, 1);
    QVERIFY(KelvoAnalyst_HksMerge::requestsPaused(item));
    QCOMPARE(barsOn(merp, days.at(0)), 0);
    QVERIFY(item.minuteMissing.isEmpty());
}

void tst_HksSubscription::retryWaitsForTheCommodityQuotedAgain()
{
    // A commodity with a missing day that a subscription reply left without
    // a quote asks for nothing; the reply that brings its quote back times
    // its retry again, which goes out when due.
    const QList<QDate> days = earlierDays(2);
    serveMinutes(days, {0});
    QVERIFY(start());
    const int ag = m_centre->hkId(1, "AG");
    m_f->ui.charts = {ag};
    helper()->slot_StartSubscrib();
    tMerp* merp = this->merp("AG");
    tHKSMerpItem& item = *merp->hksItem;
    QTRY_COMPARE_WITH_TIMEOUT(item.state(), 2, 30000);
    readyToWalk(merp, days);
    QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, 4));
    QVERIFY(settles(item));
    QCOMPARE(missingDays(item), QList<QDate>{days.at(0)});
    QVERIFY(m_hks->retryTimer().isActive());
    serveMinutes(days, {});

    item.set(tHKSMerpItem::NoQuote);
    m_hks->scheduleRetries();
    QVERIFY(!m_hks->retryTimer().isActive());
    const int before = m_web->requests().size();
    m_f->ui.charts = {ag, m_centre->hkId(1, "AU")};
    helper()->slot_StartSubscrib();
    QTRY_VERIFY_WITH_TIMEOUT(!item.test(tHKSMerpItem::NoQuote), 30000);
    QVERIFY(m_hks->retryTimer().isActive());

    advance(KelvoAnalyst_HksRetries::backoff(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_web->requests().mid(before).contains(minuteTarget(days.at(0))), 30000);
    QVERIFY(settles(item));
    QVERIFY(item.minuteMissing.isEmpty());
}

void tst_HksSubscription::oneTimerServesEveryCommodity()
{
    // Two commodities on screen: every day of AG's bad (its walk rests),
    // one of AU's. When their days are due, one pass asks for each one's
    // own, whatever the other waits for: AG one day, AU its day.
    const QList<QDate> days = earlierDays(6);
    serveMinutes(days, {0, 1, 2, 3, 4, 5}, QStringLiteral("AG"));
    serveMinutes(days, {2}, QStringLiteral("AU"));
    QVERIFY(start());
    m_f->ui.charts = {m_centre->hkId(1, "AG"), m_centre->hkId(1, "AU")};
    helper()->slot_StartSubscrib();
    const QList<tMerp*> merps{merp("AG"), merp("AU")};
    tHKSMerpItem& ag = *merps.at(0)->hksItem;
    tHKSMerpItem& au = *merps.at(1)->hksItem;
    QTRY_VERIFY_WITH_TIMEOUT(ag.state() == 2 && au.state() == 2, 30000);
    for (tMerp* merp : merps) {
        readyToWalk(merp, days);
        QVERIFY(KelvoAnalyst_HKSHelper::tryGetData(*m_f->pool(), merp, 4));
    }
    QVERIFY(settles(ag));
    QVERIFY(settles(au));
    QCOMPARE(missingDays(ag), days);
    QVERIFY(KelvoAnalyst_HksRetries::walkRests(ag));
    QCOMPARE(missingDays(au), QList<QDate>{days.at(2)});
    serveMinutes(days, {}, QStringLiteral("AU"));

    const int before = m_web->requests().size();
    advance(KelvoAnalyst_HksRetries::backoff(1));
    QTRY_VERIFY_WITH_TIMEOUT(m_web->requests().mid(before).contains(minuteTarget(days.at(2), QStringLiteral("AU"))),
                             30000);
    QVERIFY(settles(ag));
    QVERIFY(settles(au));
    QVERIFY(au.minuteMissing.isEmpty());
    QCOMPARE(barsOn(merps.at(1), days.at(2)), 2);
    QStringList asked = m_web->requests().mid(before);
    asked.removeAll(minuteTarget(days.at(2), QStringLiteral("AU")));
    QCOMPARE(asked, QStringList{minuteTarget(days.at(0))});
    QCOMPARE(missingDays(ag), days);
}

int main(int argc, char* argv[])
{
    tst_HksSubscription test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_HksSubscription.moc"
