/*
 * Drives a chart object written in Lua and checks which commodity it holds and which events make
 * it repaint or call onQuotes. init() gives each test a new interpreter, two commodities in the
 * shared data pool under the Lua globals `five` and `six`, and a chart whose onPaint only counts.
 * Tests then act through Lua calls or pool signals and read the outcome from merpIndex() or from
 * the Lua counters. Paints and quote calls arrive through the event loop, so counters are read
 * after waiting or after processing events.
 */
#include "KelvoAnalystLua_GraphWidget.h"
#include "KelvoAnalyst_DataManager.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoTest_WaitFor.h"
#include "WidgetScript.h"
#include "tLoginMarket.h"

// The chart area: the commodity it shows and when it repaints.
class tst_ScriptGraphWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setMerpTakesTheCommodityNumber();
    void setMerpWithWhatNamesNoCommodity_data();
    void setMerpWithWhatNamesNoCommodity();
    void repaints_data();
    void repaints();
    void watchedQuotesReachOnQuotesOncePerPass();

private:
    KelvoAnalyst_DataPool* pool() const { return KelvoAnalyst_DataPool::instance(); }
    // Gives null when the script's `chart` is missing or is not a GraphWidget; init() checks that
    // once for all tests.
    KelvoAnalystLua_GraphWidget* chart() const
    {
        return qobject_cast<KelvoAnalystLua_GraphWidget*>(m_script->widget("chart"));
    }

    std::unique_ptr<WidgetScript> m_script;
};

void tst_ScriptGraphWidget::init()
{
    m_script.reset(new WidgetScript);
    QVERIFY(m_script->isReady());
    tLoginMarket market;
    market.id = QStringLiteral("3");
    market.name = QStringLiteral("market");
    for (int index : {5, 6}) {
        tLoginMerp merp;
        merp.code = QStringLiteral("C%1").arg(index);
        merp.name = merp.code;
        merp.index = index;
        market.merps << merp;
    }
    // The pool is a singleton that outlives each test, so it is rebuilt before this test's market
    // is added.
    pool()->rebuildLuaDataPool();
    const int marketHandle = pool()->addMarket(market);
    lua_State* L = m_script->L();
    for (const char* name : {"five", "six"}) {
        // takeFirst() hands the commodities over in order, so `five` gets index 5 and `six` gets
        // index 6. The returned handle is a reference into the Lua registry, which is why the
        // interpreter must exist first.
        const int handle = pool()->addMerp(marketHandle, market.merps.takeFirst());
        QVERIFY(handle > 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handle);
        lua_setglobal(L, name);
    }
    QCOMPARE(m_script->run("C = class(Chart)\n"
                           "paints = 0\n"
                           "function C:onPaint() paints = paints + 1 end\n"
                           "chart = make(C)\n"
                           "chart:__setgeometry(Rect.new({0, 0, 60, 40}))"),
             QByteArray());
    QVERIFY(chart());
    // A new chart has no commodity, which it reports as -1.
    QCOMPARE(chart()->merpIndex(), -1);
    QCOMPARE(chart()->focusPolicy(), Qt::WheelFocus);
}

void tst_ScriptGraphWidget::cleanup()
{
    m_script.reset();
}

void tst_ScriptGraphWidget::setMerpTakesTheCommodityNumber()
{
    QCOMPARE(m_script->run("chart:__setmerp(five)"), QByteArray());
    QCOMPARE(chart()->merpIndex(), 5);
    QCOMPARE(m_script->run("chart:__setmerp(six)"), QByteArray());
    QCOMPARE(chart()->merpIndex(), 6);
}

void tst_ScriptGraphWidget::setMerpWithWhatNamesNoCommodity_data()
{
    QTest::addColumn<QString>("argument");

    QTest::newRow("nil") << "nil";
    QTest::newRow("a table without __uuid") << "{}";
    // The right number in another table is not enough: the chart wants the commodity's own table.
    QTest::newRow("a copy of a commodity's __uuid") << "{__uuid = six.__uuid}";
    QTest::newRow("a commodity of an earlier model") << "old";
}

void tst_ScriptGraphWidget::setMerpWithWhatNamesNoCommodity()
{
    QFETCH(QString, argument);

    // Commodity 5 is set first so that an argument taken by mistake would show as a change. `old`
    // keeps hold of the table of six past the rebuild below.
    QCOMPARE(m_script->run("chart:__setmerp(five)\n"
                           "old = six"),
             QByteArray());
    if (argument == "old") {
        pool()->rebuildLuaDataPool();
        // Shows that the old table still carries a numeric __uuid, so it is not turned away merely
        // for lacking the field.
        QCOMPARE(m_script->value("old == six and type(old.__uuid)"), QByteArray("number"));
    }
    // An unusable argument raises no Lua error; the chart just keeps the commodity it had.
    QCOMPARE(m_script->run(QString("chart:__setmerp(%1)").arg(argument)), QByteArray());
    QCOMPARE(chart()->merpIndex(), 5);
}

void tst_ScriptGraphWidget::repaints_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("repaint");

    QTest::newRow("a quote of its commodity") << "price 5" << true;
    QTest::newRow("a quote of another commodity") << "price 6" << false;
    QTest::newRow("chart data") << "graph" << true;
    QTest::newRow("a connection change") << "connection" << true;
}

void tst_ScriptGraphWidget::repaints()
{
    QFETCH(QString, signal);
    QFETCH(bool, repaint);

    QCOMPARE(m_script->run("chart:__setmerp(five)"), QByteArray());
    // Choosing a commodity and the first showing may paint by themselves. Those paints are let
    // through before the counter is zeroed, so that only the signal below is measured.
    QVERIFY(WidgetScript::settlePaints(chart()));
    QCOMPARE(m_script->run("paints = 0"), QByteArray());
    if (signal == "price 5")
        emit pool()->signal_PriceDataChanged(5);
    else if (signal == "price 6")
        emit pool()->signal_PriceDataChanged(6);
    else if (signal == "graph")
        emit pool()->signal_GraphDataChanged();
    else
        emit KelvoAnalyst_DataManager::instance()->signal_ConnectionStateChange();
    if (repaint) {
        QTRY_COMPARE_WITH_TIMEOUT(m_script->value("paints"), QByteArray("1"), kKelvoTestPatienceMs);
    } else {
        // That nothing happens can only be checked by giving a stray repaint some time to arrive.
        QTest::qWait(50);
        QCOMPARE(m_script->value("paints"), QByteArray("0"));
    }
}

void tst_ScriptGraphWidget::watchedQuotesReachOnQuotesOncePerPass()
{
    // The method is added to the class after the chart was made, and the chart still finds it.
    QCOMPARE(m_script->run("quotes = 0\n"
                           "function C:onQuotes() quotes = quotes + 1 end"),
             QByteArray());
    // Without __watchquotes(true) an announced price never reaches onQuotes.
    pool()->announcePriceChange(6);
    QCoreApplication::processEvents();
    QCOMPARE(m_script->value("quotes"), QByteArray("0"));

    // Any commodity's quotes, one call for all that arrived together.
    QCOMPARE(m_script->run("chart:__watchquotes(true)"), QByteArray());
    // Three announcements in one pass, two of them for the same commodity, must end in one call.
    for (int merp : {5, 6, 6})
        pool()->announcePriceChange(merp);
    QTRY_COMPARE_WITH_TIMEOUT(m_script->value("quotes"), QByteArray("1"), kKelvoTestPatienceMs);
    // Another pass of the event loop would bring out a late second call.
    QCoreApplication::processEvents();
    QCOMPARE(m_script->value("quotes"), QByteArray("1"));
    pool()->announcePriceChange(6);
    QTRY_COMPARE_WITH_TIMEOUT(m_script->value("quotes"), QByteArray("2"), kKelvoTestPatienceMs);

    // Off again, also for quotes already on their way.
    pool()->announcePriceChange(6);
    // Order matters here: the announcement above is still waiting when watching is switched off,
    // and it must be dropped. The one below comes after the switch, so the count stays at 2.
    QCOMPARE(m_script->run("chart:__watchquotes(false)"), QByteArray());
    QCoreApplication::processEvents();
    pool()->announcePriceChange(5);
    QCoreApplication::processEvents();
    QCOMPARE(m_script->value("quotes"), QByteArray("2"));
}

QTEST_MAIN(tst_ScriptGraphWidget)

#include "tst_ScriptGraphWidget.moc"
