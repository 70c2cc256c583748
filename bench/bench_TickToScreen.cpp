// Tick to screen on the demonstration quote page (bin/scripts/): a loopback
// quote server sends 10,000 quotes a second over 50 commodities; the
// program's quote link reads them, the market model applies them and the
// page paints its rows. Each quote's time runs from its hand-over to the
// server to the end of the first paint that shows it or a later quote of
// its commodity. Reported: median and 99th percentile, the same up to the
// quote's application to the market model, paints a second and the
// shortest time between the starts of two paints. Then the program at rest
// (links up, page shown, no quote): wake-ups a second of all its threads
// and of the GUI thread, and CPU, beside an empty QApplication measured
// first in the same run; last the same for the HK-stock build, logged in
// again on an HK-stock centre with the quote page shown and no chart.
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_GraphInterface.h"
#include "KelvoAnalyst_HKSHelper.h"
#include "KelvoAnalyst_PriceInterface.h"
#include "KelvoAnalyst_LoginInterface.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketCentre.h"
#include "KelvoTest_SignalWaiter.h"
#include "KelvoTest_UiDouble.h"
#include "tMerp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr int kMarket = 8;
constexpr int kCommodities = 50;
constexpr int kPerBatch = 100;
constexpr int kBatchMs = 10;
constexpr int kFloodMs = 5000;
// A commodity's n-th quote carries the price kBase + n * kStep, so the
// painted price tells which quote is on the screen.
constexpr double kBase = 100.0;
constexpr double kStep = 0.01;

struct Sent
{
    int seq;
    qint64 ns;
};

struct Flood
{
    QElapsedTimer clock;
    QVector<QList<Sent>> pending = QVector<QList<Sent>>(kCommodities);
    QVector<QList<Sent>> unapplied = QVector<QList<Sent>>(kCommodities);
    QVector<int> seq = QVector<int>(kCommodities, 0);
    QVector<qint64> latencies;
    QVector<qint64> applied;
    // When each paint started and ended.
    QVector<qint64> starts;
    QVector<qint64> paints;
};

Flood* flood = nullptr;
KelvoTest_MarketCentre* centre = nullptr;
QWidget* quotePage = nullptr;

QString codeOf(int i)
{
    return QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'));
}

int seqOf(double price)
{
    return qRound((price - kBase) / kStep);
}

// Takes the quotes up to `seq` off a queue, noting how long each took.
void settle(QList<Sent>& queue, int seq, qint64 now, QVector<qint64>& into)
{
    while (!queue.isEmpty() && queue.first().seq <= seq)
        into << now - queue.takeFirst().ns;
}

// The market model announced a quote of commodity number `merpIndex`.
void applied(int merpIndex)
{
    const tMerp* merp = flood ? KelvoAnalyst_DataPool::instance()->merpById(merpIndex) : nullptr;
    if (!merp)
        return;
    const int i = merp->code.mid(1).toInt();
    settle(flood->unapplied[i], seqOf(merp->lastPrice()), flood->clock.nsecsElapsed(), flood->applied);
}

// Called by the page as each paint starts.
int paintStarts(lua_State*)
{
    if (flood)
        flood->starts << flood->clock.nsecsElapsed();
    return 0;
}

// Called by the page at the end of each paint with the prices it showed.
int painted(lua_State* L)
{
    if (!flood)
        return 0;
    const qint64 now = flood->clock.nsecsElapsed();
    flood->paints << now;
    for (int i = 0; i < kCommodities; ++i) {
        lua_rawgeti(L, 1, i + 1);
        const int shown = seqOf(lua_tonumber(L, -1));
        lua_pop(L, 1);
        settle(flood->pending[i], shown, now, flood->latencies);
    }
    return 0;
}

void sendBatch()
{
    QByteArray frames;
    const qint64 secs = QDateTime::currentSecsSinceEpoch() + 8 * 3600;
    const qint64 now = flood->clock.nsecsElapsed();
    for (int k = 0; k < kPerBatch; ++k) {
        static int next = 0;
        const int i = next++ % kCommodities;
        const int seq = ++flood->seq[i];
        const auto words = KelvoTest_MarketFrames::quoteWords(float(kBase + seq * kStep), seq, secs);
        frames += centre->quoteFrame(kMarket, codeOf(i), words);
        flood->pending[i].append({seq, now});
        flood->unapplied[i].append({seq, now});
    }
    centre->broadcastQuotes(frames);
}

double percentile(QVector<qint64> values, double p)
{
    if (values.isEmpty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const int index = qBound(0, int(p * (values.size() - 1) + 0.5), values.size() - 1);
    return double(values.at(index)) / 1e6;
}

// A thread's voluntary context switches: each is the thread going to
// sleep, so as many wake-ups follow. Summed over the process's threads.
qint64 sleeps()
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            static const QByteArray key("voluntary_ctxt_switches:");
            if (line.startsWith(key))
                total += line.mid(key.size()).trimmed().toLongLong();
        }
    }
    return total;
}

double cpuSeconds()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

struct Rest
{
    double wakeups = 0;
    double guiWakeups = 0;
    double cpuPercent = 0;
};

// The process running its event loop for ms with nothing sent to it.
Rest atRest(int ms)
{
    int blocks = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&blocks] { ++blocks; });
    const qint64 sleeps0 = sleeps();
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(counting);
    Rest rest;
    rest.wakeups = double(sleeps() - sleeps0) / seconds;
    rest.guiWakeups = double(blocks) / seconds;
    rest.cpuPercent = (cpuSeconds() - cpu0) / seconds * 100.0;
    return rest;
}

constexpr int kRestMs = 5000;
// The empty QApplication, measured before anything else is made.
Rest emptyApplication;

void tickToScreen(benchmark::State& state)
{
    for (auto _ : state) {
        Flood run;
        flood = &run;
        run.clock.start();
        QTimer sender;
        sender.setTimerType(Qt::PreciseTimer);
        int batches = 0;
        QObject::connect(&sender, &QTimer::timeout, [&] {
            // Catches up after a late tick, so the rate holds.
            while (batches < (run.clock.elapsed() / kBatchMs) && batches < kFloodMs / kBatchMs) {
                sendBatch();
                ++batches;
            }
        });
        sender.start(kBatchMs);
        QTest::qWait(kFloodMs);
        sender.stop();
        QTest::qWait(300);
        const double seconds = double(run.paints.isEmpty() ? 1 : run.paints.last() - run.paints.first()) / 1e9;
        qint64 shortestGap = std::numeric_limits<qint64>::max();
        for (int i = 1; i < run.starts.size(); ++i)
            shortestGap = qMin(shortestGap, run.starts.at(i) - run.starts.at(i - 1));
        int unseen = 0;
        for (const QList<Sent>& queue : qAsConst(run.pending))
            unseen += queue.size();
        state.counters["quotes"] = double(batches * kPerBatch);
        state.counters["median_ms"] = percentile(run.latencies, 0.5);
        state.counters["p99_ms"] = percentile(run.latencies, 0.99);
        state.counters["max_ms"] = percentile(run.latencies, 1.0);
        state.counters["applied_median_ms"] = percentile(run.applied, 0.5);
        state.counters["applied_p99_ms"] = percentile(run.applied, 0.99);
        state.counters["paints_per_s"] = double(run.paints.size()) / seconds;
        state.counters["min_paint_gap_ms"] = double(shortestGap) / 1e6;
        int shortGaps = 0;
        for (int i = 1; i < run.starts.size(); ++i)
            shortGaps += run.starts.at(i) - run.starts.at(i - 1) < 33000000;
        state.counters["gaps_under_33ms"] = shortGaps;
        state.counters["never_shown"] = double(unseen);
        flood = nullptr;
    }
}
BENCHMARK(tickToScreen)->Iterations(1)->Unit(benchmark::kSecond);

// One paint of the page with all 50 rows quoted, alone.
void paintQuoteTable(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quotePage->grab());
}
BENCHMARK(paintQuoteTable)->Unit(benchmark::kMillisecond);

// The program at rest, beside the empty application.
void measureRest(benchmark::State& state)
{
    for (auto _ : state) {
        QTest::qWait(500);
        const Rest rest = atRest(kRestMs);
        state.counters["wakeups_per_s"] = rest.wakeups;
        state.counters["gui_wakeups_per_s"] = rest.guiWakeups;
        state.counters["cpu_percent"] = rest.cpuPercent;
        state.counters["empty_wakeups_per_s"] = emptyApplication.wakeups;
        state.counters["empty_gui_wakeups_per_s"] = emptyApplication.guiWakeups;
        state.counters["empty_cpu_percent"] = emptyApplication.cpuPercent;
    }
}

// The program at rest after the flood.
void restWithoutQuotes(benchmark::State& state)
{
    measureRest(state);
}
BENCHMARK(restWithoutQuotes)->Iterations(1)->Unit(benchmark::kSecond);

// The HK-stock build at rest: its links up, nothing subscribed, nothing
// downloading, beside the empty application.
void restHkStock(benchmark::State& state)
{
    KelvoAnalyst_DataManager* manager = KelvoAnalyst_DataManager::instance();
    manager->stopLinks();
    KelvoAnalyst_ConfigHelper::instance()->flags |= F_USE_HKSTOCK_INTERFACE;
    KelvoAnalyst_HKSHelper hks;
    KelvoTest_HttpResponder web;
    KelvoTest_MarketCentre market;
    market.addMarket(1, QStringLiteral("hk"), {QStringLiteral("AG"), QStringLiteral("AU")});
    market.setHkStock(&web);
    market.answerLogins();
    KelvoAnalyst_LoginInterface login;
    manager->setLoginLink(&login);
    KelvoTest_SignalWaiter ends(&login, &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    login.setLoginRequest(QStringLiteral("user"), QStringLiteral("secret"));
    login.start(QStringLiteral("127.0.0.1"), short(market.login().port()));
    if (!ends.wait(1, 10000)) {
        state.SkipWithError("no HK-stock login");
        return;
    }
    manager->startLinks(*ends.at(0).value(0).value<QSharedPointer<KelvoAnalyst_JsonParserLogin>>());
    if (!QTest::qWaitFor([&] { return manager->quoteLink()->isConnected() && manager->chartLink()->isConnected(); },
                         10000)) {
        state.SkipWithError("no HK-stock links");
        return;
    }
    measureRest(state);
    manager->stopLinks();
    manager->setLoginLink(nullptr);
}
BENCHMARK(restHkStock)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    emptyApplication = atRest(kRestMs);
    KelvoTest_DataHome home;
    KelvoAnalyst_ConfigHelper config(QStringLiteral("no-such-Configs.xml"));
    // The program's own default: the scripts installed beside it.
    KelvoAnalystLua_ScriptHost host;
    KelvoTest_UiDouble ui;
    KelvoAnalyst_DataManager::instance()->setUi(&ui);

    QObject::connect(KelvoAnalyst_DataPool::instance(), &KelvoAnalyst_DataPool::signal_PriceDataChanged, applied);
    KelvoTest_MarketCentre market;
    centre = &market;
    QStringList codes;
    for (int i = 0; i < kCommodities; ++i)
        codes << codeOf(i);
    market.addMarket(kMarket, QStringLiteral("bench"), codes);
    market.answerLogins();
    KelvoAnalyst_LoginInterface login;
    KelvoAnalyst_DataManager::instance()->setLoginLink(&login);
    KelvoTest_SignalWaiter ends(&login, &KelvoAnalyst_LoginInterface::signal_LoginEnd);
    login.setLoginRequest(QStringLiteral("user"), QStringLiteral("secret"));
    login.start(QStringLiteral("127.0.0.1"), short(market.login().port()));
    if (!ends.wait(1, 10000)) {
        fprintf(stderr, "no login\n");
        return 1;
    }
    KelvoAnalyst_DataManager::instance()->startLinks(
        *ends.at(0).value(0).value<QSharedPointer<KelvoAnalyst_JsonParserLogin>>());
    if (!market.waitForSubscription(0)) {
        fprintf(stderr, "no subscription\n");
        return 1;
    }

    KelvoAnalystUi_TrendWindow page;
    if (!page.luaObject()) {
        fprintf(stderr, "no quote page in %s\n", qPrintable(host.scriptFolder()));
        return 1;
    }
    page.setMarketsInfo();
    page.setCurrentPage(0);
    lua_State* L = host.interpreter();
    lua_register(L, "benchPaintStarts", paintStarts);
    lua_register(L, "benchPainted", painted);
    lua_rawgeti(L, LUA_REGISTRYINDEX, page.luaObject()->luaRef());
    lua_setglobal(L, "trend");
    const QByteArray error = KelvoTest_Lua::run(L, QStringLiteral("local paint = getmetatable(trend).onPaint\n"
                                                                  "trend.onPaint = function(self, painter)\n"
                                                                  "  benchPaintStarts()\n"
                                                                  "  paint(self, painter)\n"
                                                                  "  local last = {}\n"
                                                                  "  for i = 1, %1 do\n"
                                                                  "    last[i] = self.shown[i] and self.shown[i].last or 0\n"
                                                                  "  end\n"
                                                                  "  benchPainted(last)\n"
                                                                  "end")
                                                       .arg(kCommodities));
    if (!error.isEmpty()) {
        fprintf(stderr, "%s\n", error.constData());
        return 1;
    }
    // Every row on the screen.
    page.resize(1400, 1300);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return 1;
    quotePage = &page;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    KelvoAnalyst_DataManager::instance()->setLoginLink(nullptr);
    KelvoAnalyst_DataManager::instance()->setUi(nullptr);
    return 0;
}
