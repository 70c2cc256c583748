// The trade widget's account views under quotes, on two accounts: 200
// positions over 10 codes (100 of them also value-insured) with 50 pending
// orders, and 10,000 positions over 100 codes (5,000 value-insured) with
// 10,000 pending orders. One quote (CmdPriceData) refreshes the holdings
// rows of its commodity, the funds page and the risk line; an account
// reply repeating the lists refreshes every table; a new account fills the
// emptied tables (until every row shows); then the shown holdings table of
// the widget at 1600 x 900 is painted. Run offscreen.
//
// Measured (RelWithDebInfo, on a machine shared with other builds), before
// the views followed quotes by commodity and lists linearly, and after:
// - a quote: 488 -> 146 us (200 positions), 142.6 -> 1.9 to 3.1 ms
//   (10,000; the machine busier for the latter);
// - an account reply: 0.25 -> 0.16 ms, 212 -> 14 ms;
// - a new account: 759 -> 196 ms (200); 10,000 filled in 1.5 s of slices;
// - the longest hold of the GUI thread (KelvoTest_GuiProbe, in
//   tst_TradeManyRecords) while 10,050 positions and orders come and quotes
//   flow: 168.7 s -> 88 ms; a 4 MB Para of `1e1` numbers: 756 -> 24 ms;
//   4 MB of them in the envelope: 254 -> at most 99 ms.
#include "ITradeInf.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_TradeConfig.h"
#include "KelvoTest_TradeServer.h"
#include "KelvoTradeSystem.h"
#include "QKelvoTrade.h"
#include "TradeData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Size
{
    int positions;
    int orders;
    int codes;
    bool operator==(const Size& other) const
    {
        return positions == other.positions && orders == other.orders && codes == other.codes;
    }
};

Size sizeOf(const benchmark::State& state)
{
    return {int(state.range(0)), int(state.range(1)), int(state.range(2))};
}

// The session of a logged-in account, built once for every benchmark of
// its size.
class Account
{
public:
    explicit Account(const Size& size)
        : m_size(size)
        , m_config(m_server.port(), m_web)
        , m_root(new KelvoTradeSystem)
    {
        CMartDTO mart;
        mart.mtid = 1;
        martMap.insert(1, mart);
        for (int i = 0; i < size.codes; ++i) {
            CMerpDTO merp;
            merp.mpid = i + 1;
            merp.mpcode = code(i);
            merp.mpname = QStringLiteral("商品%1").arg(i);
            merp.mpmart = 1;
            merp.mpamount = 10;
            merp.mpxchange = 1;
            merp.ucglmcale = 100;
            merp.ucglmargin = 10;
            merpMap.insert(merp.mpcode, merp);
            MerpDInfo detail;
            detail.SMid = merp.mpid;
            detail.SMName = merp.mpname;
            detail.SDDays = 30;
            merpDInfoMap.insert(detail.SMid, detail);
        }
        fillLists();
        bankRoll.price = 1e7;
        session()->serverTimeText = QStringLiteral("2024-03-06 09:00:00");
        m_widget = m_root->widgetFor(nullptr, 0);
        m_widget->resize(1600, 900);
        m_widget->show();
        m_tabs = m_widget->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        m_tabs->setCurrentIndex(1);
        for (int i = 0; i < size.codes; ++i)
            quote(i, 100.0);
        // As the account's reply would.
        session()->emitListSignals();
        waitForRows();
    }
    ~Account()
    {
        m_root.reset();
        merpMap.clear();
        martMap.clear();
        merpDInfoMap.clear();
        priceMap.clear();
        positionList.clear();
        orderList.clear();
    }

    const Size& size() const { return m_size; }
    QKelvoTrade* session() const { return m_root->session(); }
    QWidget* widget() const { return m_widget; }

    QString code(int i) const { return QStringLiteral("C%1").arg(i % m_size.codes, 3, 10, QLatin1Char('0')); }

    void fillLists()
    {
        positionList.clear();
        orderList.clear();
        for (int k = 0; k < m_size.positions; ++k) {
            CPositionsDTO p;
            p.id = 1000 + k;
            p.Isbuy = k % 3 != 0;
            p.mmcode = code(k);
            p.time = QStringLiteral("2024-03-01 10:00:00");
            p.price = 100 + k % 17;
            p.firstprice = p.price;
            p.number = 1 + k % 5;
            p.bjnumber = k % 2 == 0 ? 2 : 0;
            p.commodity = k % m_size.codes + 1;
            p.musername = QStringLiteral("u%1").arg(k);
            positionList.append(p);
        }
        for (int k = 0; k < m_size.orders; ++k) {
            COrderDTO o;
            o.id = 500000 + k;
            o.mmcode = code(k);
            o.isbuy = k % 2;
            o.number = 1 + k % 3;
            o.oddnumber = o.number;
            o.commodity = k % m_size.codes + 1;
            o.price = 99;
            o.adverse = 0;
            orderList.append(o);
        }
    }

    void quote(int i, double price)
    {
        QVariantList list{1, code(i)};
        for (int k = 2; k < PD_EntryCount; ++k)
            list.append(k % 2 == 0 || k == PD_LastPrice ? QVariant(price + k * 0.01) : QVariant(10 + k));
        m_root->sendCommand(CmdPriceData, list);
    }
    int rows() const
    {
        int count = 0;
        for (const QTableWidget* table : m_widget->findChildren<QTableWidget*>()) {
            if (table->objectName() != QLatin1String("BWTable"))
                count += table->rowCount();
        }
        return count;
    }
    int expectedRows() const { return m_size.positions + (m_size.positions + 1) / 2 + m_size.orders; }
    // Serves events until every table shows all its rows; false after a
    // minute without.
    bool waitForRows() const
    {
        QElapsedTimer waited;
        waited.start();
        QApplication::processEvents();
        while (rows() != expectedRows() && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        return rows() == expectedRows();
    }

private:
    const Size m_size;
    KelvoTest_HttpResponder m_web;
    KelvoTest_TradeServer m_server;
    KelvoTest_TradeConfig m_config;
    std::unique_ptr<KelvoTradeSystem> m_root;
    QWidget* m_widget = nullptr;
    QTabWidget* m_tabs = nullptr;
};

// Made by the first benchmark of a size and destroyed by the first of
// another, or by main while the application object still stands: its
// widgets cannot outlive it.
std::unique_ptr<Account> sAccount;

Account& account(const benchmark::State& state)
{
    const Size size = sizeOf(state);
    if (!sAccount || !(sAccount->size() == size)) {
        sAccount.reset();
        sAccount.reset(new Account(size));
    }
    return *sAccount;
}

void quoteRefreshesEveryView(benchmark::State& state)
{
    Account& a = account(state);
    if (a.rows() != a.expectedRows())
        state.SkipWithError("the tables do not hold every position and order");
    int round = 0;
    for (auto _ : state) {
        ++round;
        a.quote(round % a.size().codes, 100.0 + (round % 50) * 0.1);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 rows").arg(a.rows()).toStdString());
}
BENCHMARK(quoteRefreshesEveryView)
    ->Args({200, 50, 10})
    ->Args({10000, 10000, 100})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// An account reply with the lists the tables show: every row is looked up
// and kept.
void accountReplyRefreshesTables(benchmark::State& state)
{
    Account& a = account(state);
    if (a.rows() != a.expectedRows())
        state.SkipWithError("the tables do not hold every position and order");
    for (auto _ : state) {
        a.session()->emitListSignals();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 rows").arg(a.rows()).toStdString());
}
BENCHMARK(accountReplyRefreshesTables)
    ->Args({200, 50, 10})
    ->Args({10000, 10000, 100})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A new login empties the tables; its account then fills them again.
void newAccountFillsTables(benchmark::State& state)
{
    Account& a = account(state);
    for (auto _ : state) {
        const QList<CPositionsDTO> positions = positionList;
        const QList<COrderDTO> orders = orderList;
        positionList.clear();
        orderList.clear();
        emit a.session()->signal_accountReset();
        positionList = positions;
        orderList = orders;
        a.session()->emitListSignals();
        if (!a.waitForRows())
            state.SkipWithError("the tables did not fill");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 rows").arg(a.rows()).toStdString());
}
BENCHMARK(newAccountFillsTables)
    ->Args({200, 50, 10})
    ->Args({10000, 10000, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void paintShownTable(benchmark::State& state)
{
    Account& a = account(state);
    QWidget* table = a.widget()->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        table->render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 x %2").arg(table->width()).arg(table->height()).toStdString());
}
BENCHMARK(paintShownTable)
    ->Args({200, 50, 10})
    ->Args({10000, 10000, 100})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    sAccount.reset();
    return 0;
}
