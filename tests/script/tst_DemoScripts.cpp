/*
 * Runs the Lua quote and chart pages inside their C++ windows and checks them from outside, by the
 * text, lines and fills they paint and by Lua expressions read back as text. init() gives a test a
 * rebuilt market 7 and reset dispatcher and trade doubles; the test then adds what it needs, opens
 * a page, and has exposeContent() put the page's content table in a global such as "chart" or
 * "trend". Clicks, keys or Lua calls drive the page, and a paint must come before what it draws or
 * computes is read. Many tests also capture stderr and require it to stay empty. The data folder
 * and the singletons behind it live through the whole run, so a test that depends on stored
 * settings writes them first.
 */
#include "GbkCodec.h"
#include "ITradeInf.h"
#include "IndicantConfigFile.h"
#include "KelvoAnalystLua_GraphWindow.h"
#include "KelvoAnalystLua_IndicantConfigHelper.h"
#include "KelvoAnalystLua_MoreMerpConfig.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalystLua_WidgetObject.h"
#include "KelvoAnalystUi_TrendWindow.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoTest_DataHome.h"
#include "KelvoTest_DialogWatch.h"
#include "KelvoTest_DispatcherDouble.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_ParameterBlob.h"
#include "KelvoTest_RecordingPaintDevice.h"
#include "KelvoTest_StderrCapture.h"
#include "KelvoTest_TradeDouble.h"
#include "tBar.h"
#include "tFBFJItem.h"
#include "tLoginMarket.h"
#include "tLoginMerp.h"
#include "tMerp.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

// The demonstration script folder installed beside the program, with the
// built-in script's adjustments over it, and its two pages.
class tst_DemoScripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the tests,
    // cleanupTestCase() once after them, and init() before each test function and again before
    // each row of a data-driven one.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot
    // of the same name without the ending, which then runs once for each row.
    void marketTableOfIdOneShowsTheLatestPrice();
    void quickTradeHeadsBothMenus_data();
    void quickTradeHeadsBothMenus();
    void noTradeEntryWithoutATradingPlugin_data();
    void noTradeEntryWithoutATradingPlugin();
    void chartMenuChoosesACommodity_data();
    void chartMenuChoosesACommodity();
    void quotePageListsTheMarket();
    void quoteRowsColouredAndAligned_data();
    void quoteRowsColouredAndAligned();
    void everyMarketAndTheSelfSelectListReachable();
    void selfSelectKeptAcrossARestart();
    void arrowKeysMoveTheFocusAndEnterOpensTheChart();
    void chartPageSwitchesBetweenKLineAndTimeSharing();
    void kLineChartAskedForWithoutAPeriod_data();
    void kLineChartAskedForWithoutAPeriod();
    void oneChartSwitchesThroughTheDispatcher_data();
    void oneChartSwitchesThroughTheDispatcher();
    void periodsOfTheCommodityInView();
    void gridChartsOpenTheOneChart_data();
    void gridChartsOpenTheOneChart();
    void chosenCommodityIsTheOneInView_data();
    void chosenCommodityIsTheOneInView();
    void commoditiesPageStartsWithTheMarketInView();
    void gridHeadersFitTheirCharts();
    void tickListBesideTheNewestBars_data();
    void tickListBesideTheNewestBars();
    void tickListFillsItsColumn_data();
    void tickListFillsItsColumn();
    void timeLabelsShownWhole_data();
    void timeLabelsShownWhole();
    void crosshairFollowsADraggedFigure();
    void figuresStayInThePriceArea();
    void paletteShowsItsTextsWhole();
    void chartAxesAndReadout_data();
    void chartAxesAndReadout();
    void chartMenuKindsMoveThePeriodBar();
    void chartPageOfEveryPeriodKeepsNoStrayCharts();
    void segmentDrawnOnTheChartStaysWithItsBars();
    void chartAveragesFollowTheirParameters();
    void indicatorValues_data();
    void indicatorValues();
    void chartDrawsEachIndicatorKind_data();
    void chartDrawsEachIndicatorKind();
    void oscillatorSharesTheLowerPaneWithTheVolume();
    void indicatorsFollowTheBarsAndStayChosen();
    void quotePageUnderAQuoteFlood();
    void quotePageRestsUntilAQuoteArrives();

private:
    // The interpreter is asked of the script host at each use, so no test keeps a lua_State
    // pointer of its own.
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }
    // Evaluates one Lua expression and gives the result as text, so a count of two compares equal
    // to "2". Chinese text comes back in GBK, which is why expected strings pass through
    // GbkCodec::fromUnicode().
    QByteArray value(const QString& expression) const { return KelvoTest_Lua::valueText(L(), expression); }
    // Sets the global `name` to the content table of a page.
    void exposeContent(const KelvoAnalystUi_LuaWidget& page, const char* name);
    // Market 9 of four commodities with two decimals, after market 7.
    void addQuoteMarket();
    // Finds one of the commodities addQuoteMarket() adds, so that has to run first. After
    // m_market->rebuild() market 9 must be added again and the pointer looked up anew.
    tMerp* merp9(const QString& code) const;
    // The commodity code and period of each chart of the page "chart", "-"
    // for no commodity: "AU6 AG6".
    QByteArray shownCharts() const;
    // The period bar's checked period, "none" when none is.
    QByteArray checkedPeriod() const;
    // Empties the multi-commodity layout store and its file.
    void emptyLayoutStore();
    QVector<KelvoAnalystLua_MoreMerpConfig::Entry> recordedLayout() const;

    // The data folder outlives the market fixture: initTestCase() creates it first and
    // cleanupTestCase() releases it last. The layout file moremerp.data lies under its dirBase().
    std::unique_ptr<KelvoTest_DataHome> m_home;
    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    // The dispatcher double that the process-wide dispatcher pointer refers to between
    // initTestCase() and cleanupTestCase(). It records calls in funcs, counts the requests to
    // choose a commodity in choosings, answers them with chosen, and drops calls while busy is
    // set.
    KelvoTest_DispatcherDouble m_ui;
    KelvoTest_TradeDouble m_trade;
};

void tst_DemoScripts::initTestCase()
{
    m_home.reset(new KelvoTest_DataHome);
    QVERIFY(m_home->isValid());
    m_market.reset(new KelvoTest_MarketFixture);
    // Registers the address of the member. init() later assigns over the same object instead of
    // replacing it, so this pointer stays right for the whole run.
    KelvoAnalyst_DispatcherUi::setCurrent(&m_ui);
}

void tst_DemoScripts::cleanupTestCase()
{
    // The pointer is cleared while m_ui still exists; the member dies with the test object, and
    // the global pointer would otherwise outlast it. The market then goes before the folder, the
    // reverse of the order they were made in.
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    m_market.reset();
    m_home.reset();
}

void tst_DemoScripts::init()
{
    // Resets funcs, chosen, choosings and busy in place. A failed QCOMPARE leaves its test at once
    // and skips a closing "m_ui.busy = false", so this assignment is what keeps a busy dispatcher
    // from reaching the next test. It also wipes the trade pointer, hence the next line.
    m_ui = KelvoTest_DispatcherDouble();
    m_ui.trade = &m_trade;
    m_trade.commands.clear();
    // Puts the model back to market 7 with AG and AU. Markets 8 and 9 added by an earlier test are
    // gone, and so are its bars and quotes.
    QVERIFY(m_market->rebuild());
    // Run after the rebuild, so that the Lua global refers to AG of the new model. run() returns
    // the error text of the script, and an empty result means it went through; the tests use that
    // form throughout.
    QCOMPARE(KelvoTest_Lua::run(L(), "ag = datapool[7].merps[1]"), QByteArray());
}

void tst_DemoScripts::exposeContent(const KelvoAnalystUi_LuaWidget& page, const char* name)
{
    // luaRef() is the content table's key in the Lua registry. lua_rawgeti() pushes the table and
    // lua_setglobal() pops it again, so the stack ends as it began. The global goes on referring
    // to the table until another page is exposed under the same name.
    QVERIFY(page.luaObject());
    lua_rawgeti(L(), LUA_REGISTRYINDEX, page.luaObject()->luaRef());
    lua_setglobal(L(), name);
}

namespace {

// One text a page drew: its baseline start, the text and the pen colour.
struct DrawnText
{
    // Pixels from the top left corner of the rendered page, not of the chart or cell the text
    // belongs to. Tests that look at one chart add that chart's position or filter by its
    // rectangle.
    QPoint at;
    QString text;
    // The pen as "#rrggbb" in lower case, or "nopen", just as the recording device wrote it.
    QString colour;
};

// Everything `page` draws, through the recording paint device.
QList<DrawnText> drawnTexts(QWidget& page)
{
    // The device takes the page's present size, so resize() has to come before this call. render()
    // paints the page with its child widgets, and the page need not be shown.
    KelvoTest_RecordingPaintDevice device(page.width(), page.height());
    page.render(&device);
    // An entry such as "text 6,70 'UP' #ffffff" gives the point (6,70), the text UP and the
    // colour. Coordinates may be negative, for text that starts off the page. The text part is
    // greedy, so a quote mark inside it does not end it early.
    static const QRegularExpression entry(QStringLiteral("^text (-?\\d+),(-?\\d+) '(.*)' (#[0-9a-f]{6}|nopen)"));
    QList<DrawnText> texts;
    for (const QString& line : device.entries(QStringLiteral("text"))) {
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            texts << DrawnText{QPoint(match.captured(1).toInt(), match.captured(2).toInt()), match.captured(3),
                               match.captured(4)};
    }
    return texts;
}

// The texts on one baseline, left to right.
QList<DrawnText> onLine(const QList<DrawnText>& texts, int y)
{
    // Texts share a line when their baselines are equal to the pixel. They are sorted by x
    // afterwards because the order of painting need not be the order on the screen.
    QList<DrawnText> line;
    for (const DrawnText& text : texts) {
        if (text.at.y() == y)
            line << text;
    }
    std::sort(line.begin(), line.end(), [](const DrawnText& a, const DrawnText& b) { return a.at.x() < b.at.x(); });
    return line;
}

// The row whose first cell reads `first`; empty when none does.
QList<DrawnText> rowOf(const QList<DrawnText>& texts, const QString& first)
{
    // The first column starts at x 0 and its text 6 pixels in, so x == 6 picks out the first cell.
    // A later cell with the same text is not mistaken for it.
    for (const DrawnText& text : texts) {
        if (text.text == first && text.at.x() == 6)
            return onLine(texts, text.at.y());
    }
    return {};
}

// The first cells of the quote rows (below the tabs and the header), top
// to bottom.
QStringList rowCodes(const QList<DrawnText>& texts)
{
    // The rows begin at y 48 and are 22 pixels high; the tabs and the header lie above. The hint
    // of an empty self-select list also starts at x 6, so it comes back from here as if it were
    // the one code.
    QList<DrawnText> firsts;
    for (const DrawnText& text : texts) {
        if (text.at.x() == 6 && text.at.y() > 48)
            firsts << text;
    }
    std::sort(firsts.begin(), firsts.end(), [](const DrawnText& a, const DrawnText& b) { return a.at.y() < b.at.y(); });
    QStringList codes;
    for (const DrawnText& text : firsts)
        codes << text.text;
    return codes;
}

QString joined(const QList<DrawnText>& texts)
{
    // Adds no separator. One string may be painted in several runs where the script changes, and
    // putting the runs together again lets a test compare or search the whole line.
    QString all;
    for (const DrawnText& text : texts)
        all += text.text;
    return all;
}

void applyQuote(tMerp* merp, const QList<double>& quote)
{
    // last, previous close, open, high, low, volume
    auto words = KelvoTest_MarketFixture::quote(float(quote.at(0)), qint32(quote.at(5)), QDateTime::currentDateTime());
    // The words hold open, high, low and previous close in positions 2 to 5, while the list has
    // the previous close second. For {101.5, 100, 100.25, 102, 99.75, 3400} that gives 100.25,
    // 102, 99.75 and 100; the last price and the volume went in through quote().
    KelvoTest_MarketFrames::setFloat(words, 2, float(quote.at(2)));
    KelvoTest_MarketFrames::setFloat(words, 3, float(quote.at(3)));
    KelvoTest_MarketFrames::setFloat(words, 4, float(quote.at(4)));
    KelvoTest_MarketFrames::setFloat(words, 5, float(quote.at(1)));
    KelvoAnalyst_DataPool::instance()->applyQuote(merp, words.constData());
}

// `count` rising bars of a period from `start`, `step` seconds apart: open
// 10 + i / 2, close half a unit higher, high and low half a unit beyond;
// volumes 1000 + i, or a day's running total of 100 a bar.
void setBars(tMerp* merp, int period, const QDateTime& start, qint64 step, bool runningVolume, int count = 30)
{
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 0; i < count; ++i) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = start.addSecs(step * i);
        // Bar 28, counted from 0, opens at 10 + 14 = 24, closes at 24.5, and reaches from 23.5 to
        // 25. Bar 29, the last of thirty, closes at 25. Several tests expect these figures on the
        // screen. Every bar rises, so the pages draw them in the rising colours.
        bar->open = 10 + i * 0.5;
        bar->close = bar->open + 0.5;
        bar->high = bar->close + 0.5;
        bar->low = bar->open - 0.5;
        // With a running total, bar 28 holds 2900 and bar 27 holds 2800, and the chart is expected
        // to show the difference of 100. Without one, bar 28 holds its own 1028.
        bar->volume = runningVolume ? 100 * (i + 1) : 1000 + i;
        bars << bar;
    }
    // Replaces the whole series of that period. Bars set earlier for other periods stay, so a test
    // can give one commodity several series.
    merp->histories[period] = bars;
    merp->dataStates[period] = 2;
}

// Day bars at the given closes from 2024-03-01: open at the close, high
// and low a unit beyond it, volume 1000.
void setCloses(tMerp* merp, const QList<double>& closes)
{
    QVector<QSharedPointer<tBar>> bars;
    for (int i = 0; i < closes.size(); ++i) {
        auto bar = QSharedPointer<tBar>::create(false);
        bar->time = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addDays(i);
        bar->open = bar->close = closes.at(i);
        // High and low keep a fixed distance of 1 from the close, so averages of the highs and of
        // the lows are the average of the closes plus and minus 1. A three-day average of 14 goes
        // with 15 for the highs and 13 for the lows.
        bar->high = closes.at(i) + 1;
        bar->low = closes.at(i) - 1;
        bar->volume = 1000;
        bars << bar;
    }
    // Index 6 is the day period, the same number the tests pass to setOneGraphInfo() for a day
    // chart.
    merp->histories[6] = bars;
    merp->dataStates[6] = 2;
}

// How many lines of each pen colour a paint drew.
QMap<QString, int> lineColours(const QStringList& lines)
{
    static const QRegularExpression pen(QStringLiteral(" (#[0-9a-f]{6}) w"));
    QMap<QString, int> counts;
    for (const QString& line : lines)
        ++counts[pen.match(line).captured(1)];
    return counts;
}

} // namespace

void tst_DemoScripts::addQuoteMarket()
{
    KelvoAnalyst_DataPool* pool = m_market->pool();
    tLoginMarket market;
    market.id = QStringLiteral("9");
    market.name = QStringLiteral("测试");
    const int handle = pool->addMarket(market);
    // Tests rely on this order: it is the order of the rows, of the charts on the commodities page
    // and of datapool[9].merps, where LV is 1 and NQ is 4.
    const QStringList codes{"LV", "UP", "DN", "NQ"};
    const QStringList names{QStringLiteral("平盘"), QStringLiteral("上涨"), QStringLiteral("下跌"),
                            QStringLiteral("无报价")};
    for (int i = 0; i < codes.size(); ++i) {
        tLoginMerp merp;
        merp.code = codes.at(i);
        merp.name = names.at(i);
        // Two decimals, which is why a last price of 101.5 is expected as "101.50".
        merp.precision = 2;
        merp.index = 200 + i;
        // A handle above zero means that the pool took the commodity. The check leaves this
        // function at the first refusal, so the commodities after it would be missing.
        QVERIFY(pool->addMerp(handle, merp) > 0);
    }
}

tMerp* tst_DemoScripts::merp9(const QString& code) const
{
    return m_market->pool()->findMerp(9, code);
}

QByteArray tst_DemoScripts::shownCharts() const
{
    // Walks the page's charts in order and joins code and period. On the commodities page of
    // market 7 this gives "AG6 AU6 -6 -6": two day charts with a commodity and two without.
    return value("(function() local s = {} for i, c in ipairs(chart.charts) do "
                 "s[i] = (c.info.merp and c.info.merp:__code() or '-') .. c.period end "
                 "return table.concat(s, ' ') end)()");
}

QByteArray tst_DemoScripts::checkedPeriod() const
{
    // Goes through the buttons from period 0 to kelvo.fs, which is 9, and returns the first one
    // checked. On the page of nine periods none is, and the result is "none".
    return value("(function() for p = 0, kelvo.fs do if chart.buttons[p]:__ischecked() then return p end end "
                 "return 'none' end)()");
}

void tst_DemoScripts::emptyLayoutStore()
{
    // An empty file reads as an empty list.
    QFile file(m_home->dirBase() + "moremerp.data");
    // Opening with Truncate cuts the file to nothing. The layout store is a singleton that lives
    // through the run, so it also has to load() the empty file; otherwise a layout chosen in an
    // earlier test would still be in memory.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    KelvoAnalystLua_MoreMerpConfig::instance()->load();
    QCOMPARE(KelvoAnalystLua_MoreMerpConfig::instance()->count(), 0);
}

QVector<KelvoAnalystLua_MoreMerpConfig::Entry> tst_DemoScripts::recordedLayout() const
{
    // Reads the file instead of asking the store, so a test sees what was saved and not merely
    // what is held in memory. A file that cannot be opened gives an empty list, the same as an
    // empty layout.
    QFile file(m_home->dirBase() + "moremerp.data");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return KelvoAnalystLua_MoreMerpConfig::decode(file.readAll());
}

void tst_DemoScripts::marketTableOfIdOneShowsTheLatestPrice()
{
    // Builds a quote table for the market number put in place of %1, with a row function that
    // returns nothing, and joins its column names. No page or commodity is needed for that.
    const QString names = "(function(t) local n = {} for i, c in ipairs(t.columns) do n[i] = c.name end "
                          "return table.concat(n, ',') end)(TrendMarket.new(function() return {} end, %1, 'm'))";
    // The built-in script renames the third column of market 1 and drops
    // its fourth.
    QCOMPARE(value(names.arg(1)),
             GbkCodec::fromUnicode(QString::fromUtf8("代码,名称,最新价,涨幅%,开盘,最高,最低,昨收,成交量,时间")));
    // Market 2 keeps the script's own eleven columns, while market 1 above has ten. Comparing both
    // shows that the adjustments reach market 1 and leave another market as it was.
    QCOMPARE(value(names.arg(2)),
             GbkCodec::fromUnicode(QString::fromUtf8("代码,名称,最新,涨跌,涨幅%,开盘,最高,最低,昨收,成交量,时间")));
}

void tst_DemoScripts::quickTradeHeadsBothMenus_data()
{
    // Lua code that makes the object whose menu is tested. The chart is a bare table with
    // GraphWidget as its metatable: it has the chart's methods and a commodity but no widget
    // behind it, which is enough for building a menu and choosing from it.
    QTest::addColumn<QString>("make");
    // The name of the method that receives the chosen id; charts and quote rows use different
    // ones.
    QTest::addColumn<QString>("choose");
    QTest::addColumn<int>("id");
    // The size of the whole menu, the quick trade entry included: six for a chart, five for a
    // quote row.
    QTest::addColumn<int>("entries");
    // 交易, 分时图, K线图, 指标设置 and 选择商品... follow.
    QTest::newRow("chart") << "setmetatable({info = {merp = ag}}, GraphWidget)"
                           << "processContextMenu" << 500 << 6;
    // 交易, 分时图, K线图 and 加入自选 follow.
    QTest::newRow("quote row") << "TrendGraphLine.new(ag)"
                               << "proContextMenu" << 9 << 5;
}

void tst_DemoScripts::quickTradeHeadsBothMenus()
{
    QFETCH(QString, make);
    QFETCH(QString, choose);
    QFETCH(int, id);
    QFETCH(int, entries);
    m_market->config().flags |= F_HAS_TRADE0;
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "menu = {0, '', {}}\n"
                                "function menu:addaction(text, id) table.insert(self[3], {text, id}) end\n"
                                "item = "
                                    + make + "\nitem:genContextMenu(nil, menu)"),
             QByteArray());
    QCOMPARE(value("menu[3][1][1] .. '|' .. menu[3][1][2] .. '|' .. #menu[3]"),
             GbkCodec::fromUnicode(QString::fromUtf8(" 快速交易|%1|%2").arg(id).arg(entries)));
    // Building the menu must send nothing to the trade side. The commands counted below therefore
    // come from the choices alone, one for each.
    QVERIFY(m_trade.commands.isEmpty());
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("item:%1(%2)").arg(choose).arg(id)), QByteArray());
    QCOMPARE(m_trade.commands.size(), 1);
    QCOMPARE(m_trade.commands.at(0).cmd, int(CmdQuickTrade));

    // The next entry opens the order dialog for the same commodity.
    QCOMPARE(value("menu[3][2][1]"), GbkCodec::fromUnicode(QStringLiteral("交易")));
    // The id is read from the menu itself, so this part does not depend on its number.
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("item:%1(menu[3][2][2])").arg(choose)), QByteArray());
    QCOMPARE(m_trade.commands.size(), 2);
    QCOMPARE(m_trade.commands.at(1).cmd, int(CmdOpenTrade));
    // The second parameter is the commodity code. value(1) gives an invalid variant when the list
    // is too short, so a missing parameter fails the comparison and does not read past the end.
    QCOMPARE(m_trade.commands.at(1).paras.toList().value(1).toString(), QString("AG"));
}

void tst_DemoScripts::noTradeEntryWithoutATradingPlugin_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("chart") << "setmetatable({info = {merp = ag}}, GraphWidget)"
                           << QStringList{"分时图", "K线图", "指标设置", "选择商品..."};
    // A chart that holds no commodity offers the same four entries as one that does.
    QTest::newRow("chart without a commodity")
        << "setmetatable({info = {}}, GraphWidget)" << QStringList{"分时图", "K线图", "指标设置", "选择商品..."};
    // 加入自选 or 删除自选 follows.
    QTest::newRow("quote row") << "TrendGraphLine.new(ag)" << QStringList{"分时图", "K线图"};
}

// A build without a trading plug-in, or one whose plug-in did not load.
void tst_DemoScripts::noTradeEntryWithoutATradingPlugin()
{
    QFETCH(QString, make);
    QFETCH(QStringList, entries);
    // init() has just set the trade pointer, so the case without trading is made here, before the
    // menu is built.
    m_ui.trade = nullptr;
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "item = " + make
                                    + "\nmenu = PageKit.Menu.new()\nitem:genContextMenu(nil, menu)\n"
                                      "texts = {} for i, e in ipairs(menu[3]) do texts[i] = e[2] end"),
             QByteArray());
    const QStringList texts = GbkCodec::toUnicode(value("table.concat(texts, '|')")).split(QLatin1Char('|'));
    // Compares just the beginning of the menu, because the quote row's last entry depends on
    // whether the commodity is in the self-select list. The next check then looks through the
    // whole menu for 交易, which also finds 快速交易, since it contains the same two characters.
    QCOMPARE(texts.mid(0, entries.size()), entries);
    QVERIFY2(!texts.join(QString()).contains(QStringLiteral("交易")), qPrintable(texts.join('|')));
}

void tst_DemoScripts::chartMenuChoosesACommodity_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("a commodity chosen takes the chart") << true;
    QTest::newRow("nothing chosen leaves it") << false;
}

void tst_DemoScripts::chartMenuChoosesACommodity()
{
    QFETCH(bool, chosen);
    // A null choice stands for leaving the chooser without picking anything.
    m_ui.chosen = chosen ? m_market->au() : nullptr;
    // setMerp() is defined on the one chart table, where it hides the GraphWidget method that
    // would otherwise be found through the metatable. It just records commodity and period, so the
    // test needs no widget to draw on.
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "menu = {0, '', {}}\n"
                                "function menu:addaction(text, id) table.insert(self[3], {text, id}) end\n"
                                "chart = setmetatable({info = {merp = ag}, period = kelvo.day}, GraphWidget)\n"
                                "chart:genContextMenu(nil, menu)\n"
                                "function chart:setMerp(merp, period) self.info.merp = merp; self.period = period end"),
             QByteArray());
    QCOMPARE(value("menu[3][#menu[3]][1] .. '|' .. menu[3][#menu[3]][2]"),
             GbkCodec::fromUnicode(QString::fromUtf8("选择商品...|3")));
    QCOMPARE(KelvoTest_Lua::run(L(), "chart:processContextMenu(3)"), QByteArray());
    // The chooser is asked for once in both rows; what differs is the answer. The period stays 6,
    // the day period the chart began with, whether or not the commodity changes.
    QCOMPARE(m_ui.choosings, 1);
    QCOMPARE(value("chart.info.merp:__code() .. ' ' .. chart.period"),
             QByteArray(chosen ? "AU " : "AG ") + QByteArray::number(6));
}

void tst_DemoScripts::quotePageListsTheMarket()
{
    // The page lives in an inner block so that it is destroyed before the captured text is
    // compared. A message printed while the page closes therefore counts too.
    KelvoTest_StderrCapture capture;
    {
        KelvoAnalystUi_TrendWindow page;
        exposeContent(page, "trend");
        page.setMarketsInfo();
        QCOMPARE(page.currentPage(), 0);
        // One table per market, then the self-select table.
        QCOMPARE(value("#trend.tables"), QByteArray("2"));
        QCOMPARE(value("#trend.tables[1]:merps()"), QByteArray("2"));
        page.resize(800, 600);
        // grab() makes the page paint without being shown. trend.shown describes the rows of the
        // last paint, so it is read after this.
        page.grab();
        QCOMPARE(value("trend.shown.count"), QByteArray("2"));
        page.setCurrentPage(1);
        QCOMPARE(page.currentPage(), 1);
        // Pages are counted from 0 and there are two, market 7 and the self-select list. A number
        // past the end leaves the present page; -1, tested elsewhere, picks the self-select list.
        page.setCurrentPage(5);
        QCOMPARE(page.currentPage(), 1);
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::quoteRowsColouredAndAligned_data()
{
    QTest::addColumn<QString>("code");
    // last, previous close, open, high, low, volume; none before a quote
    QTest::addColumn<QList<double>>("quote");
    // "text colour" of each cell from code to volume
    QTest::addColumn<QStringList>("cells");

    // Each colour begins with a space so that it can be added straight to a cell's text, giving
    // "101.50 #ff4040".
    const QString white = QStringLiteral(" #ffffff");
    const QString red = QStringLiteral(" #ff4040");
    const QString green = QStringLiteral(" #00cc50");
    const QString yellow = QStringLiteral(" #ffff00");
    QTest::newRow("level") << "LV" << QList<double>{100, 100, 100, 100, 100, 1200}
                           << QStringList{"LV" + white, QStringLiteral("平盘") + white, "100.00" + white,
                                          "0.00" + white, "0.00%" + white, "100.00" + white, "100.00" + white,
                                          "100.00" + white, "100.00" + white, "1200" + yellow};
    // Prices are coloured against the previous close of 100: the open of 100.25 is red, the low of
    // 99.75 green. The change is 101.5 - 100 = 1.50, and 1.50% of 100. The previous close itself
    // is white and the volume yellow.
    QTest::newRow("up") << "UP" << QList<double>{101.5, 100, 100.25, 102, 99.75, 3400}
                        << QStringList{"UP" + white, QStringLiteral("上涨") + white, "101.50" + red, "1.50" + red,
                                       "1.50%" + red, "100.25" + red, "102.00" + red, "99.75" + green,
                                       "100.00" + white, "3400" + yellow};
    // The high equals the previous close of 100 and is therefore white, although the row as a
    // whole is down by 1.75.
    QTest::newRow("down") << "DN" << QList<double>{98.25, 100, 99, 100, 98, 560}
                          << QStringList{"DN" + white, QStringLiteral("下跌") + white, "98.25" + green,
                                         "-1.75" + green, "-1.75%" + green, "99.00" + green, "100.00" + white,
                                         "98.00" + green, "100.00" + white, "560" + yellow};
    // Without a quote the numbers read "--" in white, since there is nothing to compare with. The
    // volume keeps its yellow.
    QTest::newRow("no quote yet") << "NQ" << QList<double>()
                                  << QStringList{"NQ" + white, QStringLiteral("无报价") + white, "--" + white,
                                                 "--" + white, "--" + white, "--" + white, "--" + white,
                                                 "--" + white, "--" + white, "--" + yellow};
}

void tst_DemoScripts::quoteRowsColouredAndAligned()
{
    QFETCH(QString, code);
    QFETCH(QList<double>, quote);
    QFETCH(QStringList, cells);
    addQuoteMarket();
    if (!quote.isEmpty())
        applyQuote(merp9(code), quote);
    KelvoTest_StderrCapture capture;
    KelvoAnalystUi_TrendWindow page;
    exposeContent(page, "trend");
    page.setMarketsInfo();
    // Page 1 is market 9, which was added after market 7.
    page.setCurrentPage(1);
    page.resize(1200, 400);
    const QList<DrawnText> row = rowOf(drawnTexts(page), code);
    // The expected cells run from code to volume. The one extra cell is the time, which depends on
    // the clock and is checked by its form below.
    QCOMPARE(row.size(), cells.size() + 1);
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(row.at(i).text + QLatin1Char(' ') + row.at(i).colour, cells.at(i));
    // The time of the last quote, dimmer.
    const DrawnText& time = row.last();
    if (quote.isEmpty())
        QCOMPARE(time.text + QLatin1Char(' ') + time.colour, QStringLiteral("-- #a0a0a4"));
    else
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(time.text).hasMatch() && time.colour == "#c0c0c0",
                 qPrintable(time.text + time.colour));

    // Code and name from the left of their cells, numbers to the right.
    // The widget's painter lays text out at the widget's resolution.
    const QFontMetrics metrics = page.luaObject()->widget()->fontMetrics();
    // Left edge of the current column, moved on by the column's width at the end of each turn. Lua
    // counts columns from 1, hence the i + 1 below.
    int left = 0;
    for (int i = 0; i < row.size(); ++i) {
        const int width = value(QStringLiteral("trend:table().columns[%1].width").arg(i + 1)).toInt();
        const Qt::Alignment align = (i < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        // The cell without its 6 pixels of padding on either side, so 12 less in width. The
        // vertical place does not matter here, as just the left edge of the text is compared.
        const QRect cell(left + 6, 0, width - 12, 22);
        // Within the pixel the recording rounds a fractional start to.
        const int expected = metrics.boundingRect(cell, int(align), row.at(i).text).left();
        QVERIFY2(qAbs(row.at(i).at.x() - expected) <= 1,
                 qPrintable(QStringLiteral("%1 at %2, not %3").arg(row.at(i).text).arg(row.at(i).at.x()).arg(expected)));
        left += width;
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::everyMarketAndTheSelfSelectListReachable()
{
    addQuoteMarket();
    KelvoTest_StderrCapture capture;
    KelvoAnalystUi_TrendWindow page;
    exposeContent(page, "trend");
    page.setMarketsInfo();
    page.resize(1000, 400);
    // Mouse and key events go to the widget behind the content table, because the Lua handlers
    // belong to it and not to the window around it.
    QWidget* content = page.luaObject()->widget();

    // One tab per market, then the self-select list; the shown one yellow.
    const QList<DrawnText> first = drawnTexts(page);
    // The first text painted is a tab, so its baseline picks out the whole row of tabs.
    QList<DrawnText> tabs = onLine(first, first.first().at.y());
    QCOMPARE(joined(tabs), QStringLiteral("上海黄金测试自选"));
    QCOMPARE(tabs.first().colour, QStringLiteral("#ffff00"));
    QCOMPARE(tabs.last().colour, QStringLiteral("#a0a0a4"));

    const QString hint = QStringLiteral("自选列表为空：在行情表的一行上点右键，选择加入自选。");
    // The expected first cells of the three pages in tab order. The self-select list is empty at
    // this point and shows its hint where rows would be.
    const QList<QStringList> tables{{"AG", "AU"}, {"LV", "UP", "DN", "NQ"}, {hint}};
    for (int n = 0; n < tables.size(); ++n) {
        // trend.tabs[n][1] is the left edge of tab n. The click goes 5 pixels into it, at a height
        // of 10, within the tab strip.
        const int x = value(QStringLiteral("trend.tabs[%1][1]").arg(n + 1)).toInt() + 5;
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(x, 10));
        QCOMPARE(page.currentPage(), n);
        QCOMPARE(rowCodes(drawnTexts(page)), tables.at(n));
    }
    // Right and Left walk round the tabs.
    QTest::keyClick(content, Qt::Key_Right);
    // The loop ended on the last page, so Right wraps round to the first, and the Left that
    // follows wraps back to the last.
    QCOMPARE(page.currentPage(), 0);
    QTest::keyClick(content, Qt::Key_Left);
    QCOMPARE(page.currentPage(), 2);
    QTest::keyClick(content, Qt::Key_Left);
    QCOMPARE(page.currentPage(), 1);
    // The main window's "自选" asks for page -1.
    page.setCurrentPage(-1);
    QCOMPARE(page.currentPage(), 2);
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::selfSelectKeptAcrossARestart()
{
    KelvoAnalyst_DataPool* pool = m_market->pool();
    addQuoteMarket();
    KelvoTest_StderrCapture capture;
    // Builds the context menu of one row, checks that its last entry reads as expected, and
    // chooses it by its own id. The position in the list plus one is the Lua index: UP is at 1 and
    // becomes merps[2]. The text tells whether the commodity is in the list already.
    const auto chooseLastEntry = [&](const QString& code, const QString& expected) {
        QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("line = TrendGraphLine.new(datapool[9].merps[%1])\n"
                                                        "menu = PageKit.Menu.new()\n"
                                                        "line:genContextMenu(nil, menu)")
                                             .arg(QStringList{"LV", "UP", "DN", "NQ"}.indexOf(code) + 1)),
                 QByteArray());
        QCOMPARE(value("menu[3][#menu[3]][2]"), GbkCodec::fromUnicode(expected));
        QCOMPARE(KelvoTest_Lua::run(L(), "line:proContextMenu(menu[3][#menu[3]][3])"), QByteArray());
    };
    {
        KelvoAnalystUi_TrendWindow page;
        exposeContent(page, "trend");
        page.setMarketsInfo();
        page.resize(1000, 400);
        page.setCurrentPage(-1);
        chooseLastEntry("UP", QStringLiteral("加入自选"));
        chooseLastEntry("DN", QStringLiteral("加入自选"));
        // The page was open before the two were added, so this also shows that it takes up changes
        // to the list without being set up again. The rows stand in the order of adding.
        QCOMPARE(rowCodes(drawnTexts(page)), QStringList({"UP", "DN"}));
    }
    // A restart: a new model, and the list read back from its file.
    QVERIFY(m_market->rebuild());
    addQuoteMarket();
    // The new model knows nothing of the list until loadSelfSelect() reads it. This check makes
    // sure that what follows comes from the file and not from memory.
    QVERIFY(!pool->isSelfSelect(9, "UP"));
    pool->loadSelfSelect();
    {
        KelvoAnalystUi_TrendWindow page;
        exposeContent(page, "trend");
        page.setMarketsInfo();
        page.resize(1000, 400);
        page.setCurrentPage(-1);
        QCOMPARE(rowCodes(drawnTexts(page)), QStringList({"UP", "DN"}));
        chooseLastEntry("UP", QStringLiteral("删除自选"));
        QCOMPARE(rowCodes(drawnTexts(page)), QStringList({"DN"}));
    }
    // A second restart, to show that removing UP was saved as well and not just taken off the
    // screen.
    QVERIFY(m_market->rebuild());
    addQuoteMarket();
    pool->loadSelfSelect();
    QVERIFY(!pool->isSelfSelect(9, "UP"));
    QVERIFY(pool->isSelfSelect(9, "DN"));
    // init() rebuilds the model but leaves the data folder as it is. Taking DN out here keeps the
    // list from carrying it on to later tests.
    pool->setSelfSelect(9, "DN", false);
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::arrowKeysMoveTheFocusAndEnterOpensTheChart()
{
    addQuoteMarket();
    KelvoTest_StderrCapture capture;
    KelvoAnalystUi_TrendWindow page;
    exposeContent(page, "trend");
    page.setMarketsInfo();
    page.setCurrentPage(1);
    page.resize(1000, 400);
    QWidget* content = page.luaObject()->widget();

    // Each key with the focused row expected after it, rows counted from 1. The first Down lands
    // on row 1, since nothing has the focus at the start. Down on the last row stays at 4 and does
    // not wrap as the tabs do.
    const QList<QPair<Qt::Key, int>> steps{{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3},
                                           {Qt::Key_Up, 2},   {Qt::Key_End, 4},  {Qt::Key_Down, 4},
                                           {Qt::Key_Home, 1}};
    for (const auto& step : steps) {
        QTest::keyClick(content, step.first);
        QCOMPARE(value("trend.focus").toInt(), step.second);
    }
    // The focused row is highlighted behind its texts.
    KelvoTest_RecordingPaintDevice device(page.width(), page.height());
    page.render(&device);
    // Home put the focus on the first row: 22 pixels from y 48 to 69 and the full width of 1000,
    // with the last pixel included in the recorded figures.
    QVERIFY(device.entries("fill").contains(QStringLiteral("fill 0,48 999,69 #282850")));

    m_ui.funcs.clear();
    QTest::keyClick(content, Qt::Key_Return);
    QCOMPARE(m_ui.funcs.size(), 1);
    QCOMPARE(m_ui.funcs.at(0).func, 4);
    // Market, code and period. The first 9 is the market number and the last one the time-sharing
    // period.
    QCOMPARE(m_ui.funcs.at(0).para.toList(), QVariantList({9, QStringLiteral("LV"), 9}));

    // A double click opens the row its first press hit: the widget sees a
    // press, a release, then the double click.
    const QPoint third(40, 48 + 2 * 22 + 10);
    QTest::mouseClick(content, Qt::LeftButton, {}, third);
    QTest::mouseDClick(content, Qt::LeftButton, {}, third);
    // Row 3 begins at 48 + 2 * 22 = 92, and the click at y 102 falls into it. The focus moves
    // there, and the chart opened is that of DN.
    QCOMPARE(value("trend.focus").toInt(), 3);
    QCOMPARE(m_ui.funcs.size(), 2);
    QCOMPARE(m_ui.funcs.at(1).para.toList(), QVariantList({9, QStringLiteral("DN"), 9}));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartPageSwitchesBetweenKLineAndTimeSharing()
{
    KelvoTest_StderrCapture capture;
    {
        KelvoAnalystLua_GraphWindow page;
        exposeContent(page, "chart");
        // The first argument is the period, 6 for days; the second gives the market number and the
        // commodity code.
        page.setOneGraphInfo(6, {7, "AG"});
        QCOMPARE(page.chartMode(), 0);
        QCOMPARE(value("chart.charts[1].info.merp:__code() .. chart.charts[1].period"), QByteArray("AG6"));
        // Goes from the day chart to the time-sharing chart, period 9, and the next call goes back
        // to the period shown before.
        page.changeKlineOrFenshi();
        QCOMPARE(value("chart.charts[1].period"), QByteArray("9"));
        page.changeKlineOrFenshi();
        QCOMPARE(value("chart.charts[1].period"), QByteArray("6"));
        // A period outside 0-9 keeps the current one.
        page.setOneGraphInfo(11, {7, "AU"});
        // The commodity still changes to AU although the period was not usable: the two parts of
        // the request are handled apart.
        QCOMPARE(value("chart.charts[1].info.merp:__code() .. chart.charts[1].period"), QByteArray("AU6"));
        page.resize(800, 600);
        page.grab();
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::kLineChartAskedForWithoutAPeriod_data()
{
    // The periods asked for one after the other, ending with 11. For 1, 9, 11 the answer is 1, the
    // last period before the time-sharing chart; for 9, 11 there is no such period and the day
    // chart is shown.
    QTest::addColumn<QList<int>>("periods");
    QTest::addColumn<int>("shown");

    // Period 11 is what the K线 button and tab ask for.
    QTest::newRow("after the time-sharing chart: the day chart") << QList<int>{9, 11} << 6;
    QTest::newRow("after a 5-minute chart and the time-sharing chart: 5 minutes") << QList<int>{1, 9, 11} << 1;
    QTest::newRow("on a week chart: the week chart") << QList<int>{7, 11} << 7;
}

void tst_DemoScripts::kLineChartAskedForWithoutAPeriod()
{
    QFETCH(QList<int>, periods);
    QFETCH(int, shown);
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    for (int period : periods)
        page.setOneGraphInfo(period, {7, "AU"});
    QCOMPARE(value("chart.charts[1].period"), QByteArray::number(shown));
    // The period bar has to mark the period that was found, not the 11 that was asked for.
    QCOMPARE(value(QStringLiteral("chart.buttons[%1]:__ischecked()").arg(shown)), QByteArray("true"));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::oneChartSwitchesThroughTheDispatcher_data()
{
    QTest::addColumn<QString>("step");
    // The dispatcher's function number: in these rows 3 goes with K-line periods and 4 with the
    // time-sharing period 9.
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("period");

    // From a 5-minute chart of AU.
    QTest::newRow("period bar 日线") << "chart:setPeriod(kelvo.day)" << 3 << 6;
    QTest::newRow("period bar 分时") << "chart:setPeriod(kelvo.fs)" << 4 << 9;
    QTest::newRow("menu 分时图") << "chart.charts[1]:processContextMenu(1)" << 4 << 9;
    QTest::newRow("menu K线图") << "chart.charts[1]:processContextMenu(2)" << 3 << 6;
    QTest::newRow("F5") << "chart:changeKlineOrFenshi()" << 4 << 9;
}

// The left tabs and the way back follow the dispatcher: a period the page's
// one chart switches to goes through it. The double takes the call without
// showing anything, so the page switches itself as well; a busy dispatcher
// drops it, and the page switches alone.
void tst_DemoScripts::oneChartSwitchesThroughTheDispatcher()
{
    QFETCH(QString, step);
    QFETCH(int, func);
    QFETCH(int, period);
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    // The same step runs twice, first with a dispatcher that takes the call and then with a busy
    // one. Setting the 5-minute chart again in each round gives both the same start.
    for (bool busy : {false, true}) {
        page.setOneGraphInfo(1, {7, "AU"});
        // Cleared after the page is set up, so that what is counted below comes from the step
        // alone.
        m_ui.funcs.clear();
        m_ui.busy = busy;
        QCOMPARE(KelvoTest_Lua::run(L(), step), QByteArray());
        QCOMPARE(value("chart.charts[1].period .. chart.charts[1].info.merp:__code()"),
                 QByteArray::number(period) + "AU");
        QCOMPARE(value(QStringLiteral("chart.buttons[%1]:__ischecked()").arg(period)), QByteArray("true"));
        QCOMPARE(m_ui.funcs.size(), busy ? 0 : 1);
        if (!busy) {
            QCOMPARE(m_ui.funcs.at(0).func, func);
            // Market, code and period: the call names the commodity as well, so the receiver does
            // not have to know what the page was showing.
            QCOMPARE(m_ui.funcs.at(0).para.toList(), QVariantList({7, QStringLiteral("AU"), period}));
        }
    }
    m_ui.busy = false;
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::periodsOfTheCommodityInView()
{
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    // The 多周期同列 tab names no commodity.
    page.setOneGraphInfo(6, {7, "AU"});
    // With an empty argument the page keeps the commodity of the chart it was showing.
    page.setMorePeriodInfo({});
    // Periods 0 to 8, one chart each. The time-sharing period 9 is not among them, and the check
    // further down reads the first and the last as "08".
    QCOMPARE(value("#chart.charts"), QByteArray("9"));
    QByteArray codes;
    // In Lua, "merp and merp:__code()" gives the missing value itself when a chart has no
    // commodity. An empty chart would then show up in the joined text instead of raising an error.
    for (int i = 1; i <= 9; ++i)
        codes += value(QStringLiteral("chart.charts[%1].info.merp and chart.charts[%1].info.merp:__code()").arg(i));
    QCOMPARE(codes, QByteArray("AUAUAUAUAUAUAUAUAU"));
    QCOMPARE(value("chart.charts[1].period .. chart.charts[9].period"), QByteArray("08"));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::gridChartsOpenTheOneChart_data()
{
    QTest::addColumn<bool>("periodsPage");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("func");
    QTest::addColumn<int>("period");

    QTest::newRow("periods: bar 周线") << true << "chart:setPeriod(kelvo.week)" << 3 << 7;
    QTest::newRow("periods: bar 分时") << true << "chart:setPeriod(kelvo.fs)" << 4 << 9;
    // Chart 2 is the 5-minute chart, yet its K-line entry asks for the day period 6 and not for
    // the chart's own period 1.
    QTest::newRow("periods: menu K线图 of the 5分 chart") << true << "chart.charts[2]:processContextMenu(2)" << 3 << 6;
    QTest::newRow("periods: menu 分时图") << true << "chart.charts[7]:processContextMenu(1)" << 4 << 9;
    // On the commodities page chart 2 holds AU, because an empty layout is filled from market 7 in
    // the order AG, AU.
    QTest::newRow("commodities: menu 分时图 of AU's chart")
        << false << "chart.charts[2]:processContextMenu(1)" << 4 << 9;
    QTest::newRow("commodities: menu K线图 of AU's chart")
        << false << "chart.charts[2]:processContextMenu(2)" << 3 << 6;
}

// On the grids a period asked for opens the commodity's one chart through
// the dispatcher, which moves the tabs with it; the grid never turns into
// charts its tab does not name. A busy dispatcher drops it: nothing changes.
void tst_DemoScripts::gridChartsOpenTheOneChart()
{
    QFETCH(bool, periodsPage);
    QFETCH(QString, step);
    QFETCH(int, func);
    QFETCH(int, period);
    KelvoTest_StderrCapture capture;
    // The commodities page prefers a recorded layout. With none, it takes the market of the
    // commodity in view, which the next line sets to AU of market 7.
    emptyLayoutStore();
    KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(m_market->au());
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(1000, 700);
    for (bool busy : {false, true}) {
        if (periodsPage)
            page.setMorePeriodInfo({7, "AU"});
        else
            page.setMoreMerpInfo(0);
        // Taken before the step and compared after it, since the grid has to stay as it is whether
        // or not the dispatcher takes the call.
        const QByteArray before = shownCharts();
        // Market 7 has just two commodities, so two of the four charts stay empty and are written
        // "-6".
        QCOMPARE(before, periodsPage ? QByteArray("AU0 AU1 AU2 AU3 AU4 AU5 AU6 AU7 AU8") : QByteArray("AG6 AU6 -6 -6"));
        // Nine periods are on view at once on the periods page, so no button is checked there. The
        // commodities page shows one period throughout, and its button is.
        QCOMPARE(checkedPeriod(), periodsPage ? QByteArray("none") : QByteArray("6"));
        m_ui.funcs.clear();
        m_ui.busy = busy;
        QCOMPARE(KelvoTest_Lua::run(L(), step), QByteArray());
        QCOMPARE(shownCharts(), before);
        QCOMPARE(checkedPeriod(), periodsPage ? QByteArray("none") : QByteArray("6"));
        QCOMPARE(m_ui.funcs.size(), busy ? 0 : 1);
        if (!busy) {
            QCOMPARE(m_ui.funcs.at(0).func, func);
            QCOMPARE(m_ui.funcs.at(0).para.toList(), QVariantList({7, QStringLiteral("AU"), period}));
        }
    }
    m_ui.busy = false;
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chosenCommodityIsTheOneInView_data()
{
    // "one", "merps" or "periods", which decides how the page is opened.
    QTest::addColumn<QString>("pageKind");
    QTest::addColumn<bool>("busy");
    // The chart whose menu is used, counted from 1 as in Lua.
    QTest::addColumn<int>("chartIndex");
    QTest::addColumn<QByteArray>("shown");
    // The dispatcher's call: K-line chart of AU, day.
    QTest::addColumn<bool>("dispatched");
    QTest::addColumn<QStringList>("recorded");

    QTest::newRow("one chart: through the dispatcher")
        << "one" << false << 1 << QByteArray("AU6") << true << QStringList();
    QTest::newRow("one chart, dispatcher busy") << "one" << true << 1 << QByteArray("AU6") << false << QStringList();
    // The third chart is empty at first and takes AU, which may then appear twice. The fourth
    // stays empty and is left out of the recorded layout, so three entries are expected.
    QTest::newRow("commodities: the chart takes it, the layout is recorded")
        << "merps" << false << 3 << QByteArray("AG6 AU6 AU6 -6") << false << QStringList{"7 AG", "7 AU", "7 AU"};
    // The choice is made on the fifth chart, but all nine change: the page shows the periods of
    // one commodity.
    QTest::newRow("periods: its nine periods")
        << "periods" << false << 5 << QByteArray("AU0 AU1 AU2 AU3 AU4 AU5 AU6 AU7 AU8") << false << QStringList();
}

// 选择商品... makes the chosen commodity the one in view, so the left tabs,
// the title buttons and F5 that go by it open it next.
void tst_DemoScripts::chosenCommodityIsTheOneInView()
{
    QFETCH(QString, pageKind);
    QFETCH(bool, busy);
    QFETCH(int, chartIndex);
    QFETCH(QByteArray, shown);
    QFETCH(bool, dispatched);
    QFETCH(QStringList, recorded);
    KelvoTest_StderrCapture capture;
    emptyLayoutStore();
    KelvoAnalyst_FocusMerpHelper* focus = KelvoAnalyst_FocusMerpHelper::instance();
    // Starts from AG so that the move to AU can be seen. The check after opening makes sure that
    // opening the page did not already change the commodity in view.
    focus->selectMerp(m_market->ag());
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(1000, 700);
    if (pageKind == "one")
        page.setOneGraphInfo(6, {7, "AG"});
    else if (pageKind == "merps")
        page.setMoreMerpInfo(0);
    else
        page.setMorePeriodInfo({7, "AG"});
    QCOMPARE(focus->currentMerp(), m_market->ag());
    m_ui.chosen = m_market->au();
    m_ui.busy = busy;
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("chart.charts[%1]:processContextMenu(3)").arg(chartIndex)),
             QByteArray());
    // Released right after the step, before the checks, as a failing check would leave the
    // function early.
    m_ui.busy = false;
    QCOMPARE(m_ui.choosings, 1);
    QCOMPARE(focus->currentMerp(), m_market->au());
    QCOMPARE(shownCharts(), shown);
    // The list was not cleared in this test, so the count also shows that opening the page sent
    // nothing through the dispatcher.
    QCOMPARE(m_ui.funcs.size(), dispatched ? 1 : 0);
    if (dispatched) {
        QCOMPARE(m_ui.funcs.at(0).func, 3);
        QCOMPARE(m_ui.funcs.at(0).para.toList(), QVariantList({7, QStringLiteral("AU"), 6}));
    }
    // Built from the file as "market code". For the one chart and the periods page it has to stay
    // empty, as those choices are not part of the layout.
    QStringList layout;
    for (const auto& entry : recordedLayout())
        layout << QStringLiteral("%1 %2").arg(entry.first).arg(entry.second);
    QCOMPARE(layout, recorded);
    QCOMPARE(capture.text(), QByteArray());
}

// A first run has no recorded layout: the page shows the first commodities
// of the market in view, says how to fill a chart left empty, and keeps
// what the user chose there for the next start.
void tst_DemoScripts::commoditiesPageStartsWithTheMarketInView()
{
    addQuoteMarket();
    KelvoTest_StderrCapture capture;
    emptyLayoutStore();
    KelvoAnalyst_FocusMerpHelper* focus = KelvoAnalyst_FocusMerpHelper::instance();
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(1000, 700);
    focus->selectMerp(merp9("UP"));
    page.setMoreMerpInfo(0);
    // UP is in view, but the charts start with LV: the page takes the market's commodities from
    // the first one on and does not begin with the one in view.
    QCOMPARE(shownCharts(), QByteArray("LV6 UP6 DN6 NQ6"));
    focus->selectMerp(m_market->au());
    page.setMoreMerpInfo(0);
    QCOMPARE(shownCharts(), QByteArray("AG6 AU6 -6 -6"));
    // One hint in each of the two empty charts. The texts are joined first because the hint mixes
    // scripts and punctuation and may be painted in pieces.
    QCOMPARE(joined(drawnTexts(page)).count(QStringLiteral("右键菜单“选择商品...”选择此图的商品")), 2);

    focus->selectMerp(merp9("UP"));
    page.setMoreMerpInfo(0);
    // The charts the page closed go as the event loop runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_ui.chosen = m_market->au();
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[2]:processContextMenu(3)"), QByteArray());
    // AU of market 7 replaces UP among commodities of market 9, so one layout may hold several
    // markets.
    QCOMPARE(shownCharts(), QByteArray("LV6 AU6 DN6 NQ6"));
    // The whole layout is recorded at the first choice, together with the three charts the user
    // did not touch. Market numbers are kept with the codes because the entries may come from
    // different markets.
    const QVector<KelvoAnalystLua_MoreMerpConfig::Entry> expected{{9, "LV"}, {7, "AU"}, {9, "DN"}, {9, "NQ"}};
    QCOMPARE(recordedLayout(), expected);
    // The next start reads the file; the market in view no longer matters.
    KelvoAnalystLua_MoreMerpConfig::instance()->load();
    focus->selectMerp(m_market->ag());
    page.setMoreMerpInfo(0);
    QCOMPARE(shownCharts(), QByteArray("LV6 AU6 DN6 NQ6"));
    QCOMPARE(capture.text(), QByteArray());
}

// The nine charts of the periods page side by side on a 1600-pixel screen:
// each header line ends inside its own chart and still shows the close.
void tst_DemoScripts::gridHeadersFitTheirCharts()
{
    addQuoteMarket();
    // Fills the nine periods with the same thirty prices, so each header is expected to show the
    // close of 25.00. Periods from 6 on are spaced by days with their own volumes, the shorter
    // ones by minutes with a running total.
    for (int period = 0; period <= 8; ++period) {
        const bool days = period >= 6;
        setBars(merp9("UP"), period, QDateTime(QDate(2024, 3, 1), days ? QTime(0, 0) : QTime(9, 0)), days ? 86400 : 60,
                !days);
    }
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(1600, 840);
    page.setMorePeriodInfo({9, "UP"});
    const QList<DrawnText> texts = drawnTexts(page);
    const QFontMetrics metrics
        = KelvoAnalystLua_WidgetObject::find(value("chart.charts[1].__ref").toInt())->widget()->fontMetrics();
    for (int i = 1; i <= 9; ++i) {
        // The chart's rectangle in page pixels, put together from the position and size that Lua
        // reports. It is used to tell which texts belong to this chart.
        const QRect area(value(QStringLiteral("chart.charts[%1]:__pos()[1]").arg(i)).toInt(),
                         value(QStringLiteral("chart.charts[%1]:__pos()[2]").arg(i)).toInt(),
                         value(QStringLiteral("chart.charts[%1]:__size()[1]").arg(i)).toInt(),
                         value(QStringLiteral("chart.charts[%1]:__size()[2]").arg(i)).toInt());
        // Three charts share the 1600 pixels. The check makes sure that they really are narrow,
        // since the header would fit a wide chart in any case.
        QVERIFY2(area.width() < 500, qPrintable(QString::number(area.width())));
        QStringList header;
        for (const DrawnText& text : texts) {
            // The header is the text whose baseline lies in the chart's top 20 pixels; legends and
            // axis labels further down are passed over.
            if (!area.contains(text.at) || text.at.y() > area.top() + 20)
                continue;
            header << text.text;
            // The end of the text comes from the font of the chart widget, as the recording holds
            // just the start. It has to stay at least 3 pixels inside the chart's right edge.
            const int right = text.at.x() + metrics.horizontalAdvance(text.text);
            QVERIFY2(right <= area.right() - 3,
                     qPrintable(QStringLiteral("chart %1: '%2' ends at %3 of %4")
                                    .arg(i)
                                    .arg(text.text)
                                    .arg(right - area.left())
                                    .arg(area.width())));
        }
        // Drawn in runs of one script each.
        const QString line = header.join(QString());
        QVERIFY2(line.startsWith(QStringLiteral("上涨  ")) && line.contains(QStringLiteral("收 25.00")),
                 qPrintable(line));
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::tickListBesideTheNewestBars_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");
    // Whether the charts are wide enough for the list. The widths given are those of the page:
    // 1600 leaves about 530 for each of three columns and 900 leaves about 300.
    QTest::addColumn<bool>("listed");
    QTest::newRow("多周期同列") << "periods" << 1600 << true;
    QTest::newRow("多品种同列") << "commodities" << 1600 << true;
    // A third of the page leaves no room for the list beside the plot.
    QTest::newRow("多周期同列, narrow") << "periods" << 900 << false;
    QTest::newRow("多品种同列, narrow") << "commodities" << 700 << false;
}

// The HK-stock path's small charts with the day's ticks: the list takes a
// column of its own right of the plot, or stays off where there is none;
// either way each chart draws its newest bar, and its candles, averages and
// volume bars end together left of the list.
void tst_DemoScripts::tickListBesideTheNewestBars()
{
    QFETCH(QString, page);
    QFETCH(int, width);
    QFETCH(bool, listed);
    // Rebuilds the market init() made, this time with the HK-stock flag. The commodities then
    // carry an hksItem, which is checked below before the ticks are set. Market 9 has to be added
    // after this, as the rebuild drops it.
    QVERIFY(m_market->rebuild(0, F_USE_HKSTOCK_INTERFACE));
    addQuoteMarket();
    constexpr int kBars = 80;
    const QDateTime today(QDate::currentDate(), QTime(9, 0));
    for (const char* code : {"LV", "UP", "DN", "NQ"}) {
        tMerp* merp = merp9(code);
        QVERIFY(merp && merp->hksItem);
        for (int period = 0; period <= 8; ++period) {
            const bool days = period >= 6;
            // The day bars start eighty days back and end yesterday; the minute bars run from
            // 09:00 today. The series have 80 bars each, more than the narrow charts can show at
            // once.
            setBars(merp, period, days ? today.addDays(-kBars) : today, days ? 86400 : 60, !days, kBars);
        }
        for (int i = 0; i < 6; ++i) {
            auto tick = QSharedPointer<tFBFJItem>::create();
            tick->time = today.addSecs(i * 7);
            // Prices from 40.00 to 40.05, a form the pattern for list rows below can tell from
            // other texts. The volumes are a running total.
            tick->price = 40 + i * 0.01;
            tick->volume = 100 * (i + 1);
            merp->ticks.items << tick;
        }
    }
    KelvoTest_StderrCapture capture;
    emptyLayoutStore();
    KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(merp9("UP"));
    KelvoAnalystLua_GraphWindow window;
    exposeContent(window, "chart");
    window.resize(width, 840);
    if (page == QLatin1String("periods"))
        window.setMorePeriodInfo({9, "UP"});
    else
        window.setMoreMerpInfo(0);
    const int charts = value("#chart.charts").toInt();
    QCOMPARE(charts, page == QLatin1String("periods") ? 9 : 4);

    KelvoTest_RecordingPaintDevice device(window.width(), window.height());
    window.render(&device);
    // Candle bodies (rising), volume bars and the averages' lines by their
    // colours; the list's rows by their text.
    static const QRegularExpression drawn("^(fill|line) (-?\\d+),(-?\\d+) (-?\\d+),-?\\d+ (#[0-9a-f]{6})");
    // A time, two spaces and a price of 40.0x. The price axis has no time in its labels, so they
    // do not match.
    static const QRegularExpression tick("^\\d\\d:\\d\\d:\\d\\d  40\\.0\\d$");
    const QList<DrawnText> texts = drawnTexts(window);
    for (int i = 1; i <= charts; ++i) {
        const QString chart = QStringLiteral("chart.charts[%1]").arg(i);
        const QRect area(value(chart + ":__pos()[1]").toInt(), value(chart + ":__pos()[2]").toInt(),
                         value(chart + ":__size()[1]").toInt(), value(chart + ":__size()[2]").toInt());
        // plotW is measured from the chart's own left edge, while the recording uses page pixels,
        // so the chart's left edge is added.
        const int plotRight = area.left() + value(chart + ".view.plotW").toInt();
        const QString where = QStringLiteral("chart %1 (%2 wide, plot to %3)").arg(i).arg(area.width()).arg(plotRight - area.left());
        // The newest bar is in view.
        QCOMPARE(value(chart + ".view.last").toInt(), kBars);
        // INT_MIN stands for "nothing of this kind found". If a chart drew no candles the first
        // check below fails, as the value is far left of the plot.
        int candles = INT_MIN;
        int volumes = INT_MIN;
        int averages = INT_MIN;
        for (const QString& entry : device.log()) {
            const QRegularExpressionMatch m = drawn.match(entry);
            // An entry belongs to the chart in which its first point lies.
            if (!m.hasMatch() || !area.contains(m.captured(2).toInt(), m.captured(3).toInt()))
                continue;
            // A line may be recorded from right to left, so the larger of the two x values is its
            // right end.
            const int right = qMax(m.captured(2).toInt(), m.captured(4).toInt());
            const QString colour = m.captured(5);
            // All bars of setBars() rise, so the rising colours are enough: #ff4040 for candle
            // bodies and #963232 for volume bars. White lines are the average.
            if (m.captured(1) == QLatin1String("fill") && colour == QLatin1String("#ff4040"))
                candles = qMax(candles, right);
            else if (m.captured(1) == QLatin1String("fill") && colour == QLatin1String("#963232"))
                volumes = qMax(volumes, right);
            else if (m.captured(1) == QLatin1String("line") && colour == QLatin1String("#ffffff"))
                averages = qMax(averages, right);
        }
        // The newest candle stands within a bar's step of the plot's right
        // edge; the volume bars and the average end with the candles.
        QVERIFY2(candles <= plotRight && candles > plotRight - 12,
                 qPrintable(where + ": candles to " + QString::number(candles - area.left())));
        QVERIFY2(volumes == candles, qPrintable(where + ": volume to " + QString::number(volumes - area.left())));
        QVERIFY2(averages <= candles && averages > candles - 8,
                 qPrintable(where + ": average to " + QString::number(averages - area.left())));
        // INT_MAX means that no row was found. The leftmost row start is taken, so one row
        // reaching into the bars is enough to fail the test.
        int listLeft = INT_MAX;
        int rows = 0;
        for (const DrawnText& text : texts) {
            if (area.contains(text.at) && tick.match(text.text).hasMatch()) {
                listLeft = qMin(listLeft, text.at.x());
                ++rows;
            }
        }
        // On the narrow pages there must be no rows at all. The rest of the loop compares against
        // the list's position and has nothing to compare with then.
        if (!listed) {
            QVERIFY2(rows == 0, qPrintable(where));
            continue;
        }
        // The six ticks clear of the bars, right of the price axis's labels.
        QVERIFY2(rows == 6, qPrintable(where + ": " + QString::number(rows) + " rows"));
        QVERIFY2(qMax(candles, qMax(volumes, averages)) < listLeft,
                 qPrintable(where + ": bars to " + QString::number(qMax(candles, qMax(volumes, averages)) - area.left())
                            + ", list from " + QString::number(listLeft - area.left())));
        // The 60 pixels between the plot and the list are the room for the price labels.
        QVERIFY2(listLeft > plotRight + 60 && listLeft < area.right(),
                 qPrintable(where + ": list from " + QString::number(listLeft - area.left())));
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::tickListFillsItsColumn_data()
{
    QTest::addColumn<QString>("page");
    // Eighty ticks are more than the column can hold and four are fewer, so both the cut-off list
    // and the complete one are covered.
    QTest::addColumn<int>("ticks");
    QTest::newRow("one chart, more ticks than rows") << "one" << 80;
    QTest::newRow("多周期同列, more ticks than rows") << "periods" << 80;
    QTest::newRow("one chart, a few ticks") << "one" << 4;
}

// The HK-stock path's tick list shows as many of the day's newest ticks as
// its column holds down to the time axis, the newest at the bottom.
void tst_DemoScripts::tickListFillsItsColumn()
{
    QFETCH(QString, page);
    QFETCH(int, ticks);
    QVERIFY(m_market->rebuild(0, F_USE_HKSTOCK_INTERFACE));
    addQuoteMarket();
    const QDateTime today(QDate::currentDate(), QTime(9, 0));
    tMerp* merp = merp9("UP");
    QVERIFY(merp && merp->hksItem);
    for (int period = 0; period <= 8; ++period) {
        const bool days = period >= 6;
        setBars(merp, period, days ? today.addDays(-80) : today, days ? 86400 : 60, !days, 80);
    }
    // The expected text of each tick, oldest first, in the list's own form of time, two spaces and
    // price with two decimals.
    QStringList newest;
    for (int i = 0; i < ticks; ++i) {
        auto tick = QSharedPointer<tFBFJItem>::create();
        tick->time = today.addSecs(i * 7);
        tick->price = 40 + i * 0.01;
        tick->volume = 100;
        merp->ticks.items << tick;
        newest << tick->time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("  ")
                + QString::number(tick->price, 'f', 2);
    }
    KelvoTest_StderrCapture capture;
    emptyLayoutStore();
    KelvoAnalyst_FocusMerpHelper::instance()->selectMerp(merp);
    KelvoAnalystLua_GraphWindow window;
    exposeContent(window, "chart");
    window.resize(1600, 840);
    if (page == QLatin1String("periods"))
        window.setMorePeriodInfo({9, "UP"});
    else
        window.setOneGraphInfo(6, {9, "UP"});
    const int charts = value("#chart.charts").toInt();
    QCOMPARE(charts, page == QLatin1String("periods") ? 9 : 1);

    const QList<DrawnText> texts = drawnTexts(window);
    static const QRegularExpression row("^\\d\\d:\\d\\d:\\d\\d  \\d+\\.\\d\\d$");
    for (int i = 1; i <= charts; ++i) {
        const QString chart = QStringLiteral("chart.charts[%1]").arg(i);
        const QRect area(value(chart + ":__pos()[1]").toInt(), value(chart + ":__pos()[2]").toInt(),
                         value(chart + ":__size()[1]").toInt(), value(chart + ":__size()[2]").toInt());
        // The list may run down to here. Like plotW, timeTop is measured inside the chart and is
        // moved into page pixels.
        const int timeAxis = area.top() + value(chart + ".view.timeTop").toInt();
        QList<DrawnText> rows;
        for (const DrawnText& text : texts) {
            if (area.contains(text.at) && row.match(text.text).hasMatch())
                rows << text;
        }
        // Sorted from top to bottom, so the comparison does not depend on the order in which the
        // rows were painted.
        std::sort(rows.begin(), rows.end(), [](const DrawnText& a, const DrawnText& b) { return a.at.y() < b.at.y(); });
        const QString where = QStringLiteral("chart %1 (%2 high): %3 rows").arg(i).arg(area.height()).arg(rows.size());
        // Two rows are the least that the distance between rows, worked out below, can be taken
        // from.
        QVERIFY2(rows.size() >= 2, qPrintable(where));
        // The newest ticks in order, the newest at the bottom.
        QStringList shown;
        for (const DrawnText& text : rows)
            shown << text.text;
        // The rows have to be the tail of the day. If 30 of 80 ticks fit, they are those from
        // index 50 to 79, and the last one stands lowest.
        QCOMPARE(shown, newest.mid(newest.size() - rows.size()));
        const int pitch = rows.at(1).at.y() - rows.at(0).at.y();
        QVERIFY2(rows.last().at.y() < timeAxis, qPrintable(where));
        // All the ticks, or as many as fill the column: another row would
        // reach past the time axis.
        if (rows.size() < ticks)
            QVERIFY2(rows.last().at.y() + 2 * pitch > timeAxis,
                     qPrintable(where + QStringLiteral(", the last at %1, the time axis at %2")
                                            .arg(rows.last().at.y() - area.top())
                                            .arg(timeAxis - area.top())));
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::timeLabelsShownWhole_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("default font") << 0;
    // Dates wider than the least step between two labels.
    QTest::newRow("14 pt") << 14;
}

// A day chart of many bars at widths that bring a date near the right
// edge: every date on the time axis is written whole inside the chart,
// clear of the one before.
void tst_DemoScripts::timeLabelsShownWhole()
{
    QFETCH(int, pointSize);
    addQuoteMarket();
    // Two hundred day bars are more than the chart can show at these widths. The closes go round
    // from 20 to 26.
    QList<double> closes;
    for (int i = 0; i < 200; ++i)
        closes << 20 + i % 7;
    setCloses(merp9("UP"), closes);
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    // Set on the page and not on the chart. The check measures with the chart's own font, so it
    // holds for whatever size reaches the chart.
    if (pointSize > 0) {
        QFont font = page.font();
        font.setPointSize(pointSize);
        page.setFont(font);
    }
    // Sixteen widths from 700 to 790. Steps of 6 against bars of 8 pixels change how far the last
    // date is from the right edge, so the case of a date that barely fits or barely does not comes
    // up.
    for (int width = 700; width < 796; width += 6) {
        page.resize(width, 600);
        page.setOneGraphInfo(6, {9, "UP"});
        const QList<DrawnText> texts = drawnTexts(page);
        // Looked up again at every width, because setOneGraphInfo() may put a new chart on the
        // page and the old widget pointer would then be out of date.
        QWidget* chart = KelvoAnalystLua_WidgetObject::find(value("chart.charts[1].__ref").toInt())->widget();
        const QFontMetrics metrics = chart->fontMetrics();
        const QPoint origin = chart->mapTo(&page, QPoint(0, 0));
        const int timeTop = origin.y() + value("chart.charts[1].view.timeTop").toInt();
        int labels = 0;
        int lastEnd = INT_MIN;
        for (const DrawnText& text : texts) {
            // Texts with a baseline under the top of the time axis are the dates; everything above
            // is prices, legend and title.
            if (text.at.y() <= timeTop)
                continue;
            ++labels;
            // Compares with the label painted just before, so it also requires that the dates are
            // painted from left to right.
            QVERIFY2(text.at.x() > lastEnd, qPrintable(QStringLiteral("%1 at %2 over the one before, to %3")
                                                           .arg(text.text)
                                                           .arg(text.at.x())
                                                           .arg(lastEnd)));
            const int right = text.at.x() + metrics.horizontalAdvance(text.text);
            lastEnd = right;
            QVERIFY2(
                right <= origin.x() + chart->width(),
                qPrintable(
                    QStringLiteral("%1 ends at %2 of %3").arg(text.text).arg(right - origin.x()).arg(chart->width())));
        }
        // Without a minimum number the loop would pass on a chart that draws no dates.
        QVERIFY2(labels >= 3, qPrintable(QString::number(labels)));
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::crosshairFollowsADraggedFigure()
{
    addQuoteMarket();
    setBars(merp9("UP"), 6, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 86400, false);
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(6, {9, "UP"});
    // A paint works out the chart's view. Bars cannot be matched to pixels before that, and
    // view.first is read below.
    page.grab();
    QWidget* palette = KelvoAnalystLua_WidgetObject::find(value("chart.palette.__ref").toInt())->widget();
    QWidget* chart = KelvoAnalystLua_WidgetObject::find(value("chart.charts[1].__ref").toInt())->widget();
    QVERIFY(palette && chart);
    // A segment drawn from bar 5 (8 pixels a bar): the crosshair stands on
    // each bar the drag reaches.
    QTest::mouseClick(palette->findChild<QPushButton*>("SEGMENT"), Qt::LeftButton);
    // x 36 is the middle of the fifth bar: 4 * 8 + 4.
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, QPoint(36, 100));
    for (int x : {100, 156}) {
        // The event is made by hand because it has to say that the left button is held down;
        // QTest::mouseMove() has no argument for that, and the move would not count as a drag.
        QMouseEvent move(QEvent::MouseMove, QPoint(x, 150), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        // 100 / 8 is 12 and 156 / 8 is 19, the distance of the bar under the pointer from the
        // first one in view. Both points are bar centres, 12 * 8 + 4 and 19 * 8 + 4.
        QCOMPARE(value("chart.charts[1].cross - chart.charts[1].view.first"), QByteArray::number(x / 8));
    }
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, QPoint(156, 150));
    QCOMPARE(capture.text(), QByteArray());
}

// A steep straight line runs on to the chart's edges, a spiral winds out
// past them; drawn, they stay in the price area and its legend row:
// nothing of them on the axis, the title, or the volume.
void tst_DemoScripts::figuresStayInThePriceArea()
{
    addQuoteMarket();
    setBars(merp9("UP"), 6, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 86400, false);
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(6, {9, "UP"});
    page.grab();
    QWidget* palette = KelvoAnalystLua_WidgetObject::find(value("chart.palette.__ref").toInt())->widget();
    QWidget* chart = KelvoAnalystLua_WidgetObject::find(value("chart.charts[1].__ref").toInt())->widget();
    QVERIFY(palette && chart);
    // Magenta is used by nothing else in the picture, so each magenta pixel belongs to a figure.
    palette->findChild<QComboBox*>("comboBox")->setCurrentText(QStringLiteral("magenta"));
    // And a golden spiral beside the axis, winding out past it.
    const auto drag = [&](const char* tool, const QPoint& from, const QPoint& to) {
        // The tool is chosen anew for each figure, then drawn with press, move and release. The
        // move is sent by hand so that it carries the held button.
        QTest::mouseClick(palette->findChild<QPushButton*>(tool), Qt::LeftButton);
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &move);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
    };
    // Ten pixels across for a hundred down: extended, this line leaves the price area through its
    // top and its bottom, where the title and the volume are.
    drag("LINE", QPoint(300, 100), QPoint(310, 200));
    drag("HILEXS", QPoint(600, 150), QPoint(640, 190));

    // The price area with the legend row over it, below the 20-pixel title.
    const int bottom = value("chart.charts[1].view.top + chart.charts[1].view.priceH").toInt();
    // Figures may cover the legend row, so the area begins right under the title at y 20. Its
    // height is the bottom less those 20 pixels.
    const QRect area(0, 20, value("chart.charts[1].view.plotW").toInt(), bottom - 20);
    const QImage picture = chart->grab().toImage();
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == qRgb(255, 0, 255))
                ++(area.contains(x, y) ? inside : outside);
        }
    }
    // The steep line crosses the area from top to bottom and so colours about one pixel in each
    // row. Asking for half the height shows that the figures were really drawn, without which zero
    // pixels outside would mean nothing.
    QVERIFY2(inside >= area.height() / 2, qPrintable(QString::number(inside)));
    QCOMPARE(outside, 0);
    QCOMPARE(capture.text(), QByteArray());
}

// The palette in its strip beside the charts: every label and every colour
// name of its lists shown whole, and so is every button of the period bar.
void tst_DemoScripts::paletteShowsItsTextsWhole()
{
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(1000, 700);
    page.setOneGraphInfo(6, {7, "AU"});
    // The page is really shown here, unlike in most tests, so that the layouts have given the
    // labels, buttons and lists their final widths.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget* palette = KelvoAnalystLua_WidgetObject::find(value("chart.palette.__ref").toInt())->widget();
    QVERIFY(palette);
    const QList<QLabel*> labels = palette->findChildren<QLabel*>();
    // Guards the loop below, which would pass if the search found no labels.
    QVERIFY(labels.size() >= 6);
    for (QLabel* label : labels)
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    // The period bar's buttons: the text inside the padding (6 pixels) and
    // the border (1) on either side.
    for (int period = 0; period <= 9; ++period) {
        auto* button = qobject_cast<QPushButton*>(
            KelvoAnalystLua_WidgetObject::find(value(QStringLiteral("chart.buttons[%1].__ref").arg(period)).toInt())
                ->widget());
        QVERIFY(button);
        // The 14 pixels are the padding of 6 and the border of 1, on both sides.
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width() - 14,
                 qPrintable(button->text()));
    }
    const QList<QComboBox*> boxes = palette->findChildren<QComboBox*>();
    QCOMPARE(boxes.size(), 4);
    for (QComboBox* box : boxes) {
        QStyleOptionComboBox option;
        option.initFrom(box);
        // Asks the style for the part of the box that shows the text; the arrow and the frame take
        // their share of the full width.
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        int needed = 0;
        QString widest;
        for (int i = 0; i < box->count(); ++i) {
            // An entry with an icon needs the icon's width and 4 pixels of space on top of its
            // text. Entries without one need the text alone.
            const int icon = box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4;
            const int width = icon + box->fontMetrics().horizontalAdvance(box->itemText(i));
            if (width > needed) {
                needed = width;
                widest = box->itemText(i);
            }
        }
        // The widest entry is the one that decides. Its text goes into the message, so a failure
        // names the colour that does not fit.
        QVERIFY2(field.width() >= needed, qPrintable(QStringLiteral("%1: %2 needs %3 of %4")
                                                         .arg(box->objectName(), widest)
                                                         .arg(needed)
                                                         .arg(field.width())));
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartMenuKindsMoveThePeriodBar()
{
    addQuoteMarket();
    // Just the minute series is filled. Moving to the day and the time-sharing chart has to work
    // for periods without bars too.
    setBars(merp9("UP"), 0, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 60, true);
    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(0, {9, "UP"});
    QCOMPARE(value("chart.buttons[0]:__ischecked()"), QByteArray("true"));

    // "K线图" in the chart's menu: a day chart, and the bar says so.
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(2)"), QByteArray());
    // The dispatcher double takes the call without showing a chart, so the change seen here is
    // made by the page itself.
    QCOMPARE(value("chart.charts[1].period == kelvo.day"), QByteArray("true"));
    QCOMPARE(value("chart.buttons[kelvo.day]:__ischecked()"), QByteArray("true"));
    QCOMPARE(value("chart.buttons[0]:__ischecked()"), QByteArray("false"));
    // "分时图": the time-sharing chart and its button.
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(1)"), QByteArray());
    QCOMPARE(value("chart.charts[1].period == kelvo.fs"), QByteArray("true"));
    QCOMPARE(value("chart.buttons[kelvo.fs]:__ischecked()"), QByteArray("true"));
    QCOMPARE(value("chart.buttons[kelvo.day]:__ischecked()"), QByteArray("false"));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartAxesAndReadout_data()
{
    QTest::addColumn<int>("period");
    // The first label of the time axis, then the form of the others: how
    // many fit depends on the font.
    QTest::addColumn<QString>("firstTime");
    // A pattern, because the number of labels, and with it the exact later times, depends on the
    // font.
    QTest::addColumn<QString>("laterTimes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("readout");

    // The read-out is that of bar 28: 28 days after the first of March, opening at 10 + 28 / 2 =
    // 24. A day bar shows its own volume, 1028.
    QTest::newRow("day chart") << 6 << "2024-03-01" << "^2024-03-\\d\\d$"
                               << QStringLiteral("上涨  日线")
                               << QStringLiteral("2024-03-29  开 24.00  高 25.00  低 23.50  收 24.50  量 1028");
    // The same bar 28 at 09:28. Its stored volume is a running total of 2900, and the 100 shown is
    // what it adds to the 2800 of the bar before.
    QTest::newRow("minute chart") << 0 << "03-01 09:00" << "^09:\\d\\d$" << QStringLiteral("上涨  1分")
                                  << QStringLiteral("2024-03-01 09:28  开 24.00  高 25.00  低 23.50  收 24.50  量 100");
}

void tst_DemoScripts::chartAxesAndReadout()
{
    QFETCH(int, period);
    QFETCH(QString, firstTime);
    QFETCH(QString, laterTimes);
    QFETCH(QString, title);
    QFETCH(QString, readout);
    addQuoteMarket();
    const QDateTime start(QDate(2024, 3, 1), period == 6 ? QTime(0, 0) : QTime(9, 0));
    setBars(merp9("UP"), period, start, period == 6 ? 86400 : 60, period != 6);

    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    // Wide enough for the whole read-out line beside the title.
    page.resize(1200, 600);
    page.setOneGraphInfo(period, {9, "UP"});
    QList<DrawnText> texts = drawnTexts(page);
    QCOMPARE(value(QStringLiteral("chart.buttons[%1]:__ischecked()").arg(period)), QByteArray("true"));
    // The button of the other period must have been released, as the bar shows one period at a
    // time.
    QCOMPARE(value(QStringLiteral("chart.buttons[%1]:__ischecked()").arg(period == 6 ? 0 : 6)), QByteArray("false"));

    const int top = value("chart.charts[1]:__pos()[2]").toInt();
    const int plotWidth = value("chart.charts[1].view.plotW").toInt();
    const int timeTop = top + value("chart.charts[1].view.timeTop").toInt();
    QStringList times;
    QList<double> prices;
    // Sorts the texts by place: below the top of the time axis they are times, and those starting
    // exactly 6 pixels right of the plot are prices. The plot's width serves as a page x here, as
    // the chart begins at the page's left edge.
    for (const DrawnText& text : texts) {
        if (text.at.y() > timeTop)
            times << text.text;
        else if (text.at.x() == plotWidth + 6)
            prices << text.text.toDouble();
    }
    QVERIFY2(times.size() >= 2 && times.first() == firstTime, qPrintable(times.join('|')));
    for (const QString& time : times.mid(1))
        QVERIFY2(QRegularExpression(laterTimes).match(time).hasMatch(), qPrintable(time));
    // Price labels on the right at a round step, covering the bars.
    std::sort(prices.begin(), prices.end());
    QVERIFY2(prices.size() >= 3, qPrintable(QString::number(prices.size())));
    const double step = prices.at(1) - prices.at(0);
    // Splits the step into a power of ten and a leading digit. A step of 0.5 gives the power 0.1
    // and the digit 5, a step of 2 gives 1 and 2. The digits 1, 2 and 5 count as round.
    const double power = std::pow(10.0, std::floor(std::log10(step)));
    const double digit = step / power;
    QVERIFY2(qFuzzyCompare(digit, 1.0) || qFuzzyCompare(digit, 2.0) || qFuzzyCompare(digit, 5.0),
             qPrintable(QString::number(step)));
    for (int i = 1; i < prices.size(); ++i) {
        QVERIFY(qAbs(prices.at(i) - prices.at(i - 1) - step) < 1e-9);
        // Each label is a whole multiple of the step, so the labels are round numbers themselves
        // and not just evenly spaced.
        QVERIFY(qAbs(prices.at(i) / step - std::round(prices.at(i) / step)) < 1e-9);
    }
    // 9.5 is the first bar's low and 25 the last bar's close. The outer labels may stop short of
    // them, but by less than one step.
    QVERIFY(prices.first() - step < 9.5 && prices.last() + step > 25.0);

    // The candle bodies follow the bar spacing: 5 pixels of 8, 7 of 10.
    const auto bodyWidths = [&] {
        KelvoTest_RecordingPaintDevice device(page.width(), page.height());
        page.render(&device);
        QSet<int> widths;
        static const QRegularExpression fill("^fill (-?\\d+),-?\\d+ (-?\\d+),-?\\d+ #ff4040$");
        for (const QString& entry : device.entries("fill")) {
            const QRegularExpressionMatch match = fill.match(entry);
            // Both recorded edges belong to the fill, so a body from x 10 to x 14 is 5 pixels
            // wide. Collecting the widths in a set shows that the bodies are alike.
            if (match.hasMatch())
                widths << match.captured(2).toInt() - match.captured(1).toInt() + 1;
        }
        return widths;
    };
    QCOMPARE(bodyWidths(), QSet<int>{5});
    QWidget* chart = KelvoAnalystLua_WidgetObject::find(value("chart.charts[1].__ref").toInt())->widget();
    // Up widens the bar spacing from 8 to 10 pixels, and Down puts it back, so the checks after it
    // see the first spacing again.
    QTest::keyClick(chart, Qt::Key_Up);
    QCOMPARE(bodyWidths(), QSet<int>{7});
    QTest::keyClick(chart, Qt::Key_Down);

    // The title names the period; the read-out line follows the crosshair,
    // which Left brings in on the newest bar and moves back.
    QTest::keyClick(chart, Qt::Key_Left);
    QTest::keyClick(chart, Qt::Key_Left);
    // The crosshair counts bars from 1. The first Left puts it on bar 30 and the second on 29,
    // which is bar 28 in the count from 0 that setBars() uses.
    QCOMPARE(value("chart.charts[1].cross"), QByteArray("29"));
    texts = drawnTexts(page);
    // The title is the highest text under the chart's top edge. Texts above that edge belong to
    // the period bar and are skipped.
    int titleLine = INT_MAX;
    for (const DrawnText& text : texts) {
        if (text.at.y() > top)
            titleLine = std::min(titleLine, text.at.y());
    }
    // Title and read-out stand on one baseline and may be split into runs, so they are compared as
    // one joined line.
    QCOMPARE(joined(onLine(texts, titleLine)), title + readout);
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartPageOfEveryPeriodKeepsNoStrayCharts()
{
    KelvoTest_StderrCapture capture;
    {
        KelvoAnalystLua_GraphWindow page;
        exposeContent(page, "chart");
        // A negative value means that there is no earlier round to compare with.
        int widgets = -1;
        for (const char* code : {"AG", "AU", "AG"}) {
            page.setMorePeriodInfo({7, code, 6});
            // Widgets closed with deleteLater() go when this event is delivered. Without it the
            // closed charts of the last round would still be children of the page and be counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(value("#chart.charts"), QByteArray("9"));
            QCOMPARE(value("chart.charts[1].period .. chart.charts[9].period"), QByteArray("08"));
            QCOMPARE(value("chart.charts[9].info.merp:__code()"), QByteArray(code));
            // Each time the page holds as many widgets as the time before.
            const int now = page.findChildren<QWidget*>().size();
            if (widgets >= 0)
                QCOMPARE(now, widgets);
            widgets = now;
        }
    }
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::chartAveragesFollowTheirParameters()
{
    addQuoteMarket();
    setBars(merp9("UP"), 6, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 86400, false);
    // A kept MA blob: MA1 of 8 days in red shown, MA2 hidden, no more rows.
    KelvoAnalystLua_IndicantConfigHelper* store = KelvoAnalystLua_IndicantConfigHelper::instance();
    QByteArray kept;
    {
        QDataStream out(&kept, QIODevice::WriteOnly);
        // The stream version is fixed so that the bytes do not depend on the Qt release the test
        // is built with.
        out.setVersion(QDataStream::Qt_4_6);
        // A row is a colour, the number of days and a shown flag of 1 or 0, the last two as
        // doubles. The blob holds two rows, and the second is hidden.
        out << QColor(Qt::red) << 8.0 << 1.0 << QColor(Qt::green) << 10.0 << 0.0;
    }
    store->blob(2001) = kept;

    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(6, {9, "UP"});
    page.grab();
    // Opening the page must leave a stored blob as it is; defaults are filled in where nothing was
    // kept.
    QCOMPARE(store->blob(2001), kept);
    // Two rows were read, but just the shown one becomes a line over the candles, hence "2 MA8 1".
    QCOMPARE(value("#chart.params.MA.rows .. ' ' .. chart.charts[1].overlayLines[1].name .. ' ' .. "
                   "#chart.charts[1].overlayLines"),
             QByteArray("2 MA8 1"));
    // The other kinds' defaults are kept in the file in their layouts.
    QFile file(KelvoAnalystLua_IndicantConfigHelper::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QMap<int, QByteArray> saved = IndicantConfigFile::decode(file.readAll());
    // In this stream a colour takes 11 bytes and a double 8. Key 2002 has three colours and two
    // numbers, 33 + 16 = 49; 2003 has five rows of a colour and two numbers, 5 * 27 = 135; 2005
    // has two colours and three numbers, 22 + 24 = 46.
    const QMap<int, int> sizes{{2002, 49}, {2003, 135}, {2004, 135}, {2005, 46}, {2006, 38}, {2007, 46}};
    for (auto size = sizes.cbegin(); size != sizes.cend(); ++size)
        QCOMPARE(saved.value(size.key()).size(), size.value());

    // The 8-day average of the 30 bars: a red line from bar 8 on.
    {
        KelvoTest_RecordingPaintDevice device(page.width(), page.height());
        page.render(&device);
        // The average has a value from bar 8 to bar 30, which is 23 points and so 22 segments
        // between them.
        QCOMPARE(device.entries("line").filter("#ff0000").size(), 30 - 8);
    }

    // BOLL's dialog: its 默认 shows the page's defaults, accepted it keeps
    // them, and the chart repaints.
    QObject watches;
    // Set up before the menu call, because the dialog opens inside that call and has to be
    // answered there; otherwise the call would wait for a user.
    KelvoTest_DialogWatch::whenOpens(&watches, [](QDialog* dialog) {
        QCOMPARE(dialog->findChild<QSpinBox*>("sp1")->value(), 20);
        // A value other than the default is put in first, so that the button has something to
        // undo.
        dialog->findChild<QSpinBox*>("sp1")->setValue(30);
        QTest::mouseClick(dialog->findChild<QPushButton*>("dft"), Qt::LeftButton);
        QCOMPARE(dialog->findChild<QSpinBox*>("sp1")->value(), 20);
        QCOMPARE(dialog->findChild<QSpinBox*>("sp2")->value(), 2);
        QCOMPARE(dialog->findChild<QWidget*>("c1")->findChild<QLineEdit*>()->text(), QStringLiteral("#ffffff"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(102)"), QByteArray());
    QCOMPARE(store->blob(2002), KelvoAnalystLua_IndicantConfigHelper::scratchBlob());
    QCOMPARE(store->blob(2002).size(), 49);

    // The bands replace the averages: 20 days over 30 bars, three lines of
    // 10 segments in the band colours; none of the MA's red.
    const auto bandLines = [&] {
        // Counts the lines by colour: the three bands, then the red of the 8-day average, which
        // has to be gone while the bands are shown.
        KelvoTest_RecordingPaintDevice device(page.width(), page.height());
        page.render(&device);
        const QMap<QString, int> counts = lineColours(device.entries("line"));
        return QList<int>{counts.value("#ffffff"), counts.value("#ffc800"), counts.value("#00aaff"),
                          counts.value("#ff0000")};
    };
    QCOMPARE(bandLines(), (QList<int>{10, 10, 10, 0}));
    // 25 days written through the dialog: 5 segments each.
    KelvoTest_DialogWatch::whenOpens(&watches, [](QDialog* dialog) {
        // The dialog opens with the 20 days kept by the first one, then takes 25. Over thirty bars
        // that leaves values on bars 25 to 30, six points and five segments.
        QCOMPARE(dialog->findChild<QSpinBox*>("sp1")->value(), 20);
        dialog->findChild<QSpinBox*>("sp1")->setValue(25);
        QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(102)"), QByteArray());
    QCOMPARE(bandLines(), (QList<int>{5, 5, 5, 0}));
    // Cancelled, the MA dialog leaves the bands shown.
    KelvoTest_DialogWatch::whenOpens(&watches, [](QDialog* dialog) { dialog->reject(); });
    // The entry asks for the averages, but since its dialog is rejected the chart keeps the bands
    // and their 25 days.
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(101)"), QByteArray());
    QCOMPARE(bandLines(), (QList<int>{5, 5, 5, 0}));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::indicatorValues_data()
{
    QTest::addColumn<QString>("expression");
    // The number of values listed for each result. Where an expression returns several results,
    // they follow one another in the expected text.
    QTest::addColumn<int>("bars");
    QTest::addColumn<QString>("values");

    // Each row lists the results' values bar by bar, "-" where there is none.
    const QString closes = "{10, 12, 11, 14, 13, 15}, 6";
    // The first value stands at bar 3: (10 + 12 + 11) / 3 = 11. The next drops the 10 and takes
    // the 14: 37 / 3 = 12.3333.
    QTest::newRow("average from its nth bar")
        << "{Indicators.average(" + closes + ", 3)}" << 6 << "- - 11 12.3333 12.6667 14";
    QTest::newRow("average of more bars than there are")
        << "{Indicators.average(" + closes + ", 7)}" << 6 << "- - - - - -";
    // Bar 3 has no value, so bar 4 alone is not enough for two. The average starts again at bar 5
    // with (4 + 5) / 2 = 4.5.
    QTest::newRow("average over a gap waits for n values again")
        << "{Indicators.average({1, 2, nil, 4, 5, 6}, 6, 2)}" << 6 << "- 1.5 - - 4.5 5.5";
    // The first five closes average 12 and their squared distances add up to 10. Divided by 5, not
    // 4, that is 2, and twice its root is 2.8284: the bands are 14.8284 and 9.1716. The results
    // come in the order upper, middle, lower.
    QTest::newRow("bands on five closes, population deviation") << "{Indicators.boll(" + closes + ", 5, 2)}" << 6
                                                                << "- - - - 14.8284 15.8284 "
                                                                   "- - - - 12 13 "
                                                                   "- - - - 9.17157 10.1716";
    QTest::newRow("bands of width zero meet") << "{Indicators.boll({1, 5, 9}, 3, 3, 0)}" << 3 << "- - 5 - - 5 - - 5";
    // The averages start from the first close with the weight 2 / (n + 1). At bar 2 the short one
    // is 10 + 2 * 2/3 = 11.3333 and the long one 11, so DIF is 0.3333. DEA is two thirds of that,
    // 0.2222, and twice their difference is 0.2222.
    QTest::newRow("MACD: DIF, DEA and twice their difference") << "{Indicators.macd(" + closes + ", 2, 3, 2)}" << 6
                                                               << "0 0.333333 0.111111 0.537037 0.262346 0.462449 "
                                                                  "0 0.222222 0.148148 0.407407 0.3107 0.411866 "
                                                                  "0 0.222222 -0.0740741 0.259259 -0.0967078 0.101166";
    // At bar 3 the short average is 11.5 and the long one 11, a difference of 0.5. Its own average
    // over two values starts one bar later: (0.5 + 0.1667) / 2 = 0.3333.
    QTest::newRow("DMA: short minus long average and its average") << "{Indicators.dma(" + closes + ", 2, 3, 2)}" << 6
                                                                   << "- - 0.5 0.166667 0.833333 0 "
                                                                      "- - - 0.333333 0.5 0.416667";
    // Bar 2 against bar 1: (12 - 10) / 10 is 20 per cent. Bar 3 gives -8.3333, and the average of
    // the two is 5.8333.
    QTest::newRow("ROC in per cent and its average") << "{Indicators.roc(" + closes + ", 1, 2)}" << 6
                                                     << "- 20 -8.33333 27.2727 -7.14286 15.3846 "
                                                        "- - 5.83333 9.4697 10.0649 4.12088";
    // Bars 2, 3 and 6 follow a close of 0 and get no value, as the change would be divided by it.
    // Bars 4 and 5 give 100 and -100, whose average is 0; no other bar has two values in a row.
    QTest::newRow("ROC against a zero close is left out") << "{Indicators.roc({0, 0, 2, 4, 0, 5}, 6, 1, 2)}" << 6
                                                          << "- - - 100 -100 - "
                                                             "- - - - 0 -";
}

void tst_DemoScripts::indicatorValues()
{
    QFETCH(QString, expression);
    QFETCH(int, bars);
    QFETCH(QString, values);
    // The results' values one after another, six a result.
    const QString listed = "(function(results) local t = {} "
                           "for _, r in ipairs(results) do for i = 1, %1 do "
                           "t[#t + 1] = r[i] and string.format('%.6g', r[i]) or '-' end end "
                           "return table.concat(t, ' ') end)(%2)";
    // The Lua code counts the bars by number instead of walking the result with ipairs(), which
    // would stop at the first missing value. The "%.6g" in it survives arg(), since a place marker
    // needs a digit right after the percent sign.
    QCOMPARE(QString::fromLatin1(value(listed.arg(bars).arg(expression))), values);
}

void tst_DemoScripts::chartDrawsEachIndicatorKind_data()
{
    QTest::addColumn<QString>("kind");
    // The key under which the settings store keeps the parameters of this kind.
    QTest::addColumn<int>("key");
    // The parameters in the order of the blob. For the averages that is a colour, a number of days
    // and a shown flag for each row; for the other kinds the colours come first and then the
    // numbers.
    QTest::addColumn<QVariantList>("fields");
    QTest::addColumn<QList<double>>("closes");
    // Texts with their colours that must be on the page. Numbers in them are the values at the
    // last bar.
    QTest::addColumn<QStringList>("legend");
    // Segments drawn in red, green and blue.
    QTest::addColumn<QList<int>>("segments");

    const QColor red(Qt::red), green(Qt::green), blue(Qt::blue);
    const QList<double> closes{10, 12, 11, 14, 13, 15};
    // Three rows, of which the middle one, four days in blue, is hidden. No blue line and no MA4
    // legend may therefore appear.
    const QVariantList threeDays{red, 3, 1, blue, 4, 0, green, 5, 1};
    // On six closes the 3-day average has four values and the 5-day one two, which makes three
    // segments and one. The last values are (14 + 13 + 15) / 3 = 14 and 65 / 5 = 13.
    QTest::newRow("MA: the shown rows") << "MA" << 2001 << threeDays << closes
                                        << QStringList{"MA3 14.00 #ff0000", "MA5 13.00 #00ff00"} << QList<int>{3, 1, 0};
    QTest::newRow("HMA: averages of the highs")
        << "HMA" << 2003 << threeDays << closes << QStringList{"HMA3 15.00 #ff0000", "HMA5 14.00 #00ff00"}
        << QList<int>{3, 1, 0};
    QTest::newRow("LMA: averages of the lows")
        << "LMA" << 2004 << threeDays << closes << QStringList{"LMA3 13.00 #ff0000", "LMA5 12.00 #00ff00"}
        << QList<int>{3, 1, 0};
    QTest::newRow("BOLL: bands of five days")
        << "BOLL" << 2002 << QVariantList{red, green, blue, 5, 2} << closes
        << QStringList{"UPPER 15.83 #ff0000", "MID 13.00 #00ff00", "LOWER 10.17 #0000ff"} << QList<int>{1, 1, 1};
    // Twenty days cannot be averaged over six bars. The legend then shows "--" and no line is
    // drawn.
    QTest::newRow("BOLL: more days than bars")
        << "BOLL" << 2002 << QVariantList{red, green, blue, 20, 2} << closes
        << QStringList{"UPPER -- #ff0000", "MID -- #00ff00", "LOWER -- #0000ff"} << QList<int>{0, 0, 0};
    // DIF and DEA have a value from the first bar on, so six points make five segments each. The
    // bars below are fills and not counted here.
    QTest::newRow("MACD: DIF and DEA lines, bars below")
        << "MACD" << 2007 << QVariantList{red, green, 2, 3, 2} << closes
        << QStringList{"MACD(2,3,2) #a0a0a4", "DIF 0.46 #ff0000", "DEA 0.41 #00ff00", "MACD 0.10 #a0a0a4"}
        << QList<int>{5, 5, 0};
    QTest::newRow("DMA: DDD and AMA") << "DMA" << 2005 << QVariantList{red, green, 2, 3, 2} << closes
                                      << QStringList{"DMA(2,3,2) #a0a0a4", "DDD 0.00 #ff0000", "AMA 0.42 #00ff00"}
                                      << QList<int>{3, 2, 0};
    // With the periods taken as 1, both averages equal the close and their difference is 0 on all
    // six bars, which still draws two full lines.
    QTest::newRow("DMA: periods of zero count as one")
        << "DMA" << 2005 << QVariantList{red, green, 0, 0, 0} << closes
        << QStringList{"DMA(1,1,1) #a0a0a4", "DDD 0.00 #ff0000", "AMA 0.00 #00ff00"} << QList<int>{5, 5, 0};
    QTest::newRow("ROC and ROCMA") << "ROC" << 2006 << QVariantList{red, green, 1, 2} << closes
                                   << QStringList{"ROC 15.38 #ff0000", "ROCMA 4.12 #00ff00"} << QList<int>{4, 3, 0};
    // Just bars 4 and 5 have a change, which makes one segment. Their average exists at bar 5
    // alone, and a single point draws none. The last bar has neither value, hence "--" in the
    // legend.
    QTest::newRow("ROC over zero closes")
        << "ROC" << 2006 << QVariantList{red, green, 1, 2} << QList<double>{0, 0, 2, 4, 0, 5}
        << QStringList{"ROC -- #ff0000", "ROCMA -- #00ff00"} << QList<int>{1, 0, 0};
}

void tst_DemoScripts::chartDrawsEachIndicatorKind()
{
    QFETCH(QString, kind);
    QFETCH(int, key);
    QFETCH(QVariantList, fields);
    QFETCH(QList<double>, closes);
    QFETCH(QStringList, legend);
    QFETCH(QList<int>, segments);
    addQuoteMarket();
    setCloses(merp9("UP"), closes);
    // The averages the page starts with: one in white.
    KelvoAnalystLua_IndicantConfigHelper::instance()->blob(2001) = parameterBlob({QColor(Qt::white), 5, 1});

    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(6, {9, "UP"});
    // Written after the page has opened, so the kind has to read its parameters when it is shown
    // and not just once at the start.
    KelvoAnalystLua_IndicantConfigHelper::instance()->blob(key) = parameterBlob(fields);
    QCOMPARE(KelvoTest_Lua::run(L(), QStringLiteral("chart:showIndicator('%1')").arg(kind)), QByteArray());

    KelvoTest_RecordingPaintDevice device(page.width(), page.height());
    page.render(&device);
    const QMap<QString, int> counts = lineColours(device.entries("line"));
    // The chart's own lines use other colours, and the starting average is white, so these three
    // counts belong to the indicator.
    QCOMPARE((QList<int>{counts.value("#ff0000"), counts.value("#00ff00"), counts.value("#0000ff")}), segments);
    // Every line inside the page: nothing drawn from a missing value.
    static const QRegularExpression ends("^line (-?\\d+),(-?\\d+) (-?\\d+),(-?\\d+) ");
    // Goes through every line on the page, the chart's own included. A missing value used as a
    // coordinate would most likely land outside these limits.
    for (const QString& line : device.entries("line")) {
        const QRegularExpressionMatch m = ends.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        for (int i : {1, 3})
            QVERIFY2(m.captured(i).toInt() >= 0 && m.captured(i).toInt() <= page.width(), qPrintable(line));
        for (int i : {2, 4})
            QVERIFY2(m.captured(i).toInt() >= 0 && m.captured(i).toInt() <= page.height(), qPrintable(line));
    }
    QStringList texts;
    for (const DrawnText& text : drawnTexts(page))
        texts << text.text + ' ' + text.colour;
    for (const QString& entry : legend)
        QVERIFY2(texts.contains(entry), qPrintable(entry + " not in " + texts.join('|')));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::oscillatorSharesTheLowerPaneWithTheVolume()
{
    addQuoteMarket();
    setBars(merp9("UP"), 6, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 86400, false);
    // A white average, so that red lines can be nothing but DIF, whose colour is set in the next
    // blob.
    KelvoAnalystLua_IndicantConfigHelper::instance()->blob(2001) = parameterBlob({QColor(Qt::white), 5, 1});
    KelvoAnalystLua_IndicantConfigHelper::instance()->blob(2007)
        = parameterBlob({QColor(Qt::red), QColor(Qt::green), 12, 26, 9});

    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.setOneGraphInfo(6, {9, "UP"});
    // Volume bars (filled in their two colours) and DIF lines drawn.
    const auto drawn = [&] {
        // Reads the page's size at each call, so the same lambda serves the tall and the short
        // page. Volume bars are counted in both the rising and the falling colour.
        KelvoTest_RecordingPaintDevice device(page.width(), page.height());
        page.render(&device);
        const QStringList fills = device.entries("fill");
        return QPair<int, int>(fills.filter("#963232").size() + fills.filter("#1e823c").size(),
                               device.entries("line").filter("#ff0000").size());
    };
    page.resize(800, 600);
    // Thirty bars and no oscillator yet.
    QCOMPARE(drawn(), qMakePair(30, 0));
    QObject watches;
    KelvoTest_DialogWatch::whenOpens(
        &watches, [](QDialog* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("ok"), Qt::LeftButton); });
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(107)"), QByteArray());
    // Tall enough, the oscillator below the volume; the MA stays over the
    // candles.
    QCOMPARE(drawn(), qMakePair(30, 29));
    // y grows downwards, so the larger value means that the oscillator lies under the volume.
    QVERIFY(value("chart.charts[1].view.oscTop").toInt() > value("chart.charts[1].view.volTop").toInt());
    QCOMPARE(value("chart.charts[1].overlayLines[1].name"), QByteArray("MA5"));
    // Short, the oscillator in place of the volume.
    page.resize(800, 300);
    // The lower pane has no room for both at a height of 300. The volume's bars are gone, while
    // DIF keeps its 29 segments over thirty bars.
    QCOMPARE(drawn(), qMakePair(0, 29));
    // 成交量 brings the volume back alone.
    QCOMPARE(KelvoTest_Lua::run(L(), "chart.charts[1]:processContextMenu(108)"), QByteArray());
    QCOMPARE(drawn(), qMakePair(30, 0));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::segmentDrawnOnTheChartStaysWithItsBars()
{
    addQuoteMarket();
    setBars(merp9("UP"), 6, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 86400, false);
    // The minute series gives the other period bars of its own, so that a missing segment there is
    // not simply due to an empty chart.
    setBars(merp9("UP"), 0, QDateTime(QDate(2024, 3, 1), QTime(9, 0)), 60, true);

    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(6, {9, "UP"});
    page.grab();
    QWidget* palette = KelvoAnalystLua_WidgetObject::find(value("chart.palette.__ref").toInt())->widget();
    QWidget* chart = KelvoAnalystLua_WidgetObject::find(value("chart.charts[1].__ref").toInt())->widget();
    QVERIFY(palette && chart);
    // Beside the charts, in the page's own strip.
    QVERIFY(palette->geometry().left() >= chart->geometry().right());

    auto* colour = palette->findChild<QComboBox*>("comboBox");
    QVERIFY(colour);
    colour->setCurrentText(QStringLiteral("magenta"));
    QTest::mouseClick(palette->findChild<QPushButton*>("SEGMENT"), Qt::LeftButton);
    // From bar 5 to bar 20 (8 pixels a bar, centred).
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, QPoint(36, 100));
    // A move with the left button held, made by hand because QTest::mouseMove() cannot say so. The
    // release at the same point then ends the segment.
    QMouseEvent move(QEvent::MouseMove, QPoint(156, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, QPoint(156, 200));

    // The segment's line in page pixels; its ends sit on the bars, y within
    // a pixel of the drag.
    const auto segmentLine = [&]() -> QStringList {
        KelvoTest_RecordingPaintDevice device(page.width(), page.height());
        page.render(&device);
        return device.entries("line").filter("#ff00ff");
    };
    // The recording is in page pixels and the drag in chart pixels; they differ by the chart's
    // distance from the top of the page.
    const int top = chart->y();
    // Asks for exactly one magenta line, recorded from its end to its start. The x values must be
    // the bar centres 156 = 19 * 8 + 4 and 36 = 4 * 8 + 4, without tolerance.
    const auto matches = [&](const QStringList& lines) {
        static const QRegularExpression line("^line (\\d+),(\\d+) (\\d+),(\\d+) #ff00ff w0 s1$");
        if (lines.size() != 1)
            return false;
        const QRegularExpressionMatch m = line.match(lines.first());
        return m.hasMatch() && m.captured(1).toInt() == 156 && qAbs(m.captured(2).toInt() - (top + 200)) <= 1
            && m.captured(3).toInt() == 36 && qAbs(m.captured(4).toInt() - (top + 100)) <= 1;
    };
    QVERIFY2(matches(segmentLine()), qPrintable(segmentLine().join('|')));

    // The minute chart has figures of its own; back on the day chart the
    // segment is where it was.
    QCOMPARE(KelvoTest_Lua::run(L(), "chart:setPeriod(0)"), QByteArray());
    // The day chart's segment must not show on the minute chart. It is kept for its own period and
    // comes back with it below.
    QCOMPARE(segmentLine(), QStringList());
    QCOMPARE(KelvoTest_Lua::run(L(), "chart:setPeriod(6)"), QByteArray());
    QVERIFY2(matches(segmentLine()), qPrintable(segmentLine().join('|')));
    QCOMPARE(capture.text(), QByteArray());
}

void tst_DemoScripts::quotePageUnderAQuoteFlood()
{
    // 10,000 quotes a second over 50 commodities for 10 s; the page looks
    // for changes once a frame, paints at least 33 ms apart.
    constexpr int kCommodities = 50;
    constexpr int kPerTick = 100;
    constexpr int kTicks = 1000;
    constexpr int kTimerMs = 33;
    KelvoAnalyst_DataPool* pool = m_market->pool();
    tLoginMarket market;
    market.id = QStringLiteral("8");
    market.name = QStringLiteral("flood");
    const int marketHandle = pool->addMarket(market);
    QVector<tMerp*> merps;
    for (int i = 0; i < kCommodities; ++i) {
        tLoginMerp merp;
        // Codes from F00 to F49, padded to two digits.
        merp.code = QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'));
        merp.name = merp.code;
        merp.index = 100 + i;
        const int handle = pool->addMerp(marketHandle, merp);
        QVERIFY(handle > 0);
        merps << pool->merpFromHandle(handle);
    }
    KelvoAnalystUi_TrendWindow page;
    exposeContent(page, "trend");
    page.setMarketsInfo();
    // The flood market is the second table.
    page.setCurrentPage(1);
    // Puts a wrapper on this one page in front of the script's onPaint. It counts the paints,
    // keeps the shortest time between two starts and, after the real paint, copies the last price
    // of each row, so that lastShown tells what the newest paint had to work with.
    QCOMPARE(KelvoTest_Lua::run(L(),
                                "paints = 0\n"
                                "local paint = getmetatable(trend).onPaint\n"
                                "trend.onPaint = function(self, painter)\n"
                                "  local now = LuaControl.__msecs()\n"
                                "  if paints > 0 then shortestGap = math.min(shortestGap, now - lastStart) end\n"
                                "  paints, lastStart = paints + 1, now\n"
                                "  paint(self, painter)\n"
                                "  lastShown = {}\n"
                                "  for i, m in ipairs(self:table():merps()) do lastShown[i] = m:__lastprice() end\n"
                                "end"),
             QByteArray());
    // High enough for all fifty rows: 48 pixels of tabs and header and 50 * 22 = 1100 for the
    // rows.
    page.resize(900, 1400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_VERIFY(value("paints").toInt() > 0);
    // Starts the count afresh once the page has painted. With paints at 0 the next paint is not
    // measured against a start from before the flood.
    QCOMPARE(KelvoTest_Lua::run(L(), "paints, shortestGap = 0, math.huge"), QByteArray());

    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QVector<float> last(kCommodities);
    for (int tick = 0; tick < kTicks; ++tick) {
        for (int i = 0; i < kPerTick; ++i, ++sent) {
            // The quotes go round the commodities, so in a batch of 100 each one gets two.
            const int n = sent % kCommodities;
            // Steps of a quarter from 100 to 349. A float holds these exactly, so the comparisons
            // at the end need no tolerance.
            last[n] = 100.0f + float(sent % 997) / 4.0f;
            const auto words = KelvoTest_MarketFixture::quote(last[n], sent, QDateTime::currentDateTime());
            pool->applyQuote(merps[n], words.constData());
        }
        // Keeps to the rate: the next batch waits for its 10 ms slot.
        const qint64 due = qint64(tick + 1) * 10;
        // The time left in the slot goes to the event loop, where the page's timer and paints run.
        // Sleeping instead would keep the page from painting during the flood.
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(due - clock.elapsed()));
    }
    const qint64 elapsed = clock.elapsed();
    // The last quotes reach the screen within a frame or two.
    QTest::qWait(3 * kTimerMs);
    const int paints = value("paints").toInt();
    qInfo("%d quotes in %lld ms, %d paints", sent, elapsed, paints);
    QVERIFY(paints > 0);
    // The most paints that fit: for 10,000 ms it is (10000 + 99) / 33 = 306, and one more for a
    // paint right at the start.
    QVERIFY(paints <= int((elapsed + 3 * kTimerMs) / kTimerMs) + 1);
    // No two paints start within a frame of each other.
    QVERIFY2(value("shortestGap").toInt() >= kTimerMs, value("shortestGap").constData());
    // Checks both ends: the model holds the last quote sent for each commodity, and the newest
    // paint had the same price. Quotes may be skipped on the way to the screen, but the last one
    // may not.
    for (int i = 0; i < kCommodities; ++i) {
        QCOMPARE(float(merps[i]->lastPrice()), last[i]);
        QCOMPARE(value(QStringLiteral("lastShown[%1]").arg(i + 1)).toDouble(), double(last[i]));
    }
}

void tst_DemoScripts::quotePageRestsUntilAQuoteArrives()
{
    // No timer wakes the shown page while nothing changes; a quote of a
    // shown row still reaches the screen, and the page rests again.
    addQuoteMarket();
    applyQuote(merp9("UP"), {10.5, 10, 10, 11, 9, 100});
    KelvoAnalystUi_TrendWindow page;
    exposeContent(page, "trend");
    page.setMarketsInfo();
    page.setCurrentPage(1);
    page.resize(1200, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Row 2 is UP. The "and" keeps the expression from failing while nothing has been painted, and
    // the check is repeated until the price appears.
    QTRY_COMPARE(value("trend.shown[2] and trend.shown[2].last"), QByteArray("10.5"));
    QWidget* content = page.luaObject()->widget();
    // Looks for timers on the page, its Lua object, the content widget and everything below it. It
    // returns the class name of the first object that holds one, so that a failure says where, or
    // an empty text when the page is at rest.
    const auto timersAtRest = [&] {
        QList<QObject*> objects{&page, page.luaObject()};
        objects << content << content->findChildren<QObject*>();
        for (QObject* object : qAsConst(objects)) {
            if (!QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty())
                return object->metaObject()->className() + QByteArray(" holds a timer");
        }
        return QByteArray();
    };
    QCOMPARE(timersAtRest(), QByteArray());

    // The price has to change for the second wait to mean anything, since 10.5 is already on the
    // screen.
    applyQuote(merp9("UP"), {10.75, 10, 10, 11, 9, 101});
    QTRY_COMPARE(value("trend.shown[2] and trend.shown[2].last"), QByteArray("10.75"));
    // Waits instead of checking once: the quote may start a timer for the next paint, and that
    // timer is allowed to run out first.
    QTRY_COMPARE(timersAtRest(), QByteArray());
}

void tst_DemoScripts::indicatorsFollowTheBarsAndStayChosen()
{
    addQuoteMarket();
    setCloses(merp9("UP"), {10, 12, 11, 14, 13, 15});
    // The change over one day and its average over two, set before the page opens.
    KelvoAnalystLua_IndicantConfigHelper::instance()->blob(2006)
        = parameterBlob({QColor(Qt::red), QColor(Qt::green), 1, 2});

    KelvoTest_StderrCapture capture;
    KelvoAnalystLua_GraphWindow page;
    exposeContent(page, "chart");
    page.resize(800, 600);
    page.setOneGraphInfo(6, {9, "UP"});
    QCOMPARE(KelvoTest_Lua::run(L(), "chart:showIndicator('ROC')"), QByteArray());
    // The value of the first oscillator line at the last bar. It is worked out when the chart
    // paints, hence the grab() before each reading.
    const QString roc = "string.format('%.4f', chart.charts[1].oscillatorLines[1].value)";
    page.grab();
    // From 13 to 15: 2 / 13 is 15.3846 per cent.
    QCOMPARE(value(roc), QByteArray("15.3846"));
    // The last bar's close moves: the lines are worked out again.
    merp9("UP")->histories[6].last()->close = 26;
    page.grab();
    // The last close is now 26 against 13, a rise of 100 per cent. The bar was changed in place,
    // with no bar added, so the chart has to notice more than a new number of bars.
    QCOMPARE(value(roc), QByteArray("100.0000"));
    // A new chart on the page, another period and back: ROC is still shown.
    page.setOneGraphInfo(0, {9, "UP"});
    page.setOneGraphInfo(6, {9, "UP"});
    page.grab();
    QCOMPARE(value(roc), QByteArray("100.0000"));
    QCOMPARE(capture.text(), QByteArray());
}

int main(int argc, char* argv[])
{
    // The test object, and with it the dispatcher double, lives on the stack until the run is
    // over. KELVO_DEMO_SCRIPTS names the script folder the pages are loaded from.
    tst_DemoScripts test;
    return KelvoTest_Lua::execWidgetsWithScriptFolder(&test, argc, argv, KELVO_DEMO_SCRIPTS);
}

#include "tst_DemoScripts.moc"
