// The trade widget's account views under quotes: 200 positions over 10
// codes (100 of them also value-insured) and 50 pending orders. One quote
// (CmdPriceData) refreshes the holdings tables, the pending orders, the
// funds page and the risk line; then the shown holdings table of the widget at 1600 x 900 is
// painted. Run offscreen.
#include "ITradeInf.h"
#include "KelvoTest_HttpResponder.h"
#include "KelvoTest_TradeConfig.h"
#include "KelvoTest_TradeServer.h"
#include "KelvoTradeSystem.h"
#include "QKelvoTrade.h"
#include "TradeData.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kCodes = 10;
constexpr int kPositions = 200;
constexpr int kOrders = 50;

QString code(int i)
{
    return QStringLiteral("C%1").arg(i % kCodes, 2, 10, QLatin1Char('0'));
}

// The session of a logged-in account, built once for every benchmark.
class Account
{
public:
    Account()
        : m_config(m_server.port(), m_web)
        , m_root(new KelvoTradeSystem)
    {
        CMartDTO mart;
        mart.mtid = 1;
        martMap.insert(1, mart);
        for (int i = 0; i < kCodes; ++i) {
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
        for (int k = 0; k < kPositions; ++k) {
            CPositionsDTO p;
            p.id = 1000 + k;
            p.Isbuy = k % 3 != 0;
            p.mmcode = code(k);
            p.time = QStringLiteral("2024-03-01 10:00:00");
            p.price = 100 + k % 17;
            p.firstprice = p.price;
            p.number = 1 + k % 5;
            p.bjnumber = k % 2 == 0 ? 2 : 0;
            p.commodity = k % kCodes + 1;
            p.musername = QStringLiteral("u%1").arg(k);
            positionList.append(p);
        }
        for (int k = 0; k < kOrders; ++k) {
            COrderDTO o;
            o.id = 5000 + k;
            o.mmcode = code(k);
            o.isbuy = k % 2;
            o.number = 1 + k % 3;
            o.oddnumber = o.number;
            o.commodity = k % kCodes + 1;
            o.price = 99;
            o.adverse = 0;
            orderList.append(o);
        }
        bankRoll.price = 1e7;
        session()->serverTimeText = QStringLiteral("2024-03-06 09:00:00");
        m_widget = m_root->widgetFor(nullptr, 0);
        m_widget->resize(1600, 900);
        m_widget->show();
        m_tabs = m_widget->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        m_tabs->setCurrentIndex(1);
        for (int i = 0; i < kCodes; ++i)
            quote(i, 100.0);
        QApplication::processEvents();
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

    QKelvoTrade* session() const { return m_root->session(); }
    QWidget* widget() const { return m_widget; }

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

private:
    KelvoTest_HttpResponder m_web;
    KelvoTest_TradeServer m_server;
    KelvoTest_TradeConfig m_config;
    std::unique_ptr<KelvoTradeSystem> m_root;
    QWidget* m_widget = nullptr;
    QTabWidget* m_tabs = nullptr;
};

// Made by the first benchmark and destroyed by main while the application
// object still stands: its widgets cannot outlive it.
std::unique_ptr<Account> sAccount;

Account& account()
{
    if (!sAccount)
        sAccount.reset(new Account);
    return *sAccount;
}

void quoteRefreshesEveryView(benchmark::State& state)
{
    Account& a = account();
    if (a.rows() != kPositions + kPositions / 2 + kOrders)
        state.SkipWithError("the tables do not hold every position and order");
    int round = 0;
    for (auto _ : state) {
        ++round;
        a.quote(round % kCodes, 100.0 + (round % 50) * 0.1);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 rows").arg(a.rows()).toStdString());
}
BENCHMARK(quoteRefreshesEveryView)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void paintShownTable(benchmark::State& state)
{
    Account& a = account();
    QWidget* table = a.widget()->findChild<QTableWidget*>(QStringLiteral("m_positionTableWidget"));
    QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        table->render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(QStringLiteral("%1 x %2").arg(table->width()).arg(table->height()).toStdString());
}
BENCHMARK(paintShownTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
