/*
 * Calls the functions of the control table from Lua and checks what arrives at a double of the
 * main window, or what comes back to the script. Calls that open a page are recorded in the
 * double's funcs as a function number with a parameter; state such as busy, trade or chosen is set
 * on the double before the script asks for it. Before each test the double is reset and the market
 * rebuilt, so the Lua globals ag and au are fetched anew. Tables from before a rebuild are dead,
 * and several tests rely on that.
 */
#include "GbkCodec.h"
#include "KelvoAnalystLua_ScriptHost.h"
#include "KelvoAnalyst_ConfigHelper.h"
#include "KelvoAnalyst_DataPool.h"
#include "KelvoAnalyst_FocusMerpHelper.h"
#include "KelvoTest_DispatcherDouble.h"
#include "KelvoTest_Lua.h"
#include "KelvoTest_MarketFixture.h"
#include "KelvoTest_TradeDouble.h"
#include "tMerp.h"

#include <QtTest>
#include <climits>
#include <memory>

// The control table ("ctrl.meta", LuaControl to the scripts) against the
// double of the main window, on market 7 of the market fixture.
class tst_ControlTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void oneMerp_data();
    void oneMerp();
    void setCurrentPage_data();
    void setCurrentPage();
    void showMerpClass();
    void dispatcherBusy();
    void tradePanel_data();
    void tradePanel();
    void tradeEnabledAndVisitor();
    void chooseMerp();
    void focusedCommodity();
    void milliseconds();
    void missingArgumentsRaise_data();
    void missingArgumentsRaise();

private:
    // Asks the host instance each time; it exists only while main's exec call runs the tests.
    lua_State* L() const { return KelvoAnalystLua_ScriptHost::instance()->interpreter(); }
    QByteArray value(const QString& expression) { return KelvoTest_Lua::valueText(L(), expression); }
    QByteArray run(const QString& code) { return KelvoTest_Lua::run(L(), code); }

    std::unique_ptr<KelvoTest_MarketFixture> m_market;
    KelvoTest_DispatcherDouble m_ui;
    KelvoTest_TradeDouble m_trade;
};

void tst_ControlTable::initTestCase()
{
    m_market.reset(new KelvoTest_MarketFixture);
    // Registers the address of m_ui. Later resets assign to the object in place, so the
    // registration stays valid.
    KelvoAnalyst_DispatcherUi::setCurrent(&m_ui);
}

void tst_ControlTable::cleanupTestCase()
{
    // The double is a member of the test object, so it is unregistered before it goes away.
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    m_market.reset();
}

void tst_ControlTable::init()
{
    // A fresh double also clears busy, trade, chosen and the recorded calls an earlier test left.
    m_ui = KelvoTest_DispatcherDouble();
    QVERIFY(m_market->rebuild());
    // An empty result from run() means the script raised no error. The market's first commodity
    // becomes ag, the second au.
    QCOMPARE(run("ag = datapool[7].merps[1]; au = datapool[7].merps[2]; C = _G['ctrl.meta']"), QByteArray());
}

void tst_ControlTable::oneMerp_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("func");

    // The period picks the page: 9 opens the time-sharing page, while 6 and 0 both open the K-line
    // page and differ only in the period passed on.
    QTest::newRow("time-sharing") << 9 << int(FUNC_FENSHI);
    QTest::newRow("day K-line") << 6 << int(FUNC_KLINE);
    QTest::newRow("minute K-line") << 0 << int(FUNC_KLINE);
}

void tst_ControlTable::oneMerp()
{
    QFETCH(int, period);
    QFETCH(int, func);
    // select('#', ...) counts the results, so this tells returning nothing from returning nil,
    // which would count as 1.
    QCOMPARE(value(QStringLiteral("select('#', LuaControl.__onemerp(1, 'AG', %1))").arg(period)), QByteArray("0"));
    QCOMPARE(m_ui.funcs.size(), 1);
    QCOMPARE(m_ui.funcs.at(0).func, func);
    const QVariantList para = m_ui.funcs.at(0).para.toList();
    QCOMPARE(para, (QVariantList{1, QStringLiteral("AG"), period}));
    // The types are checked apart from the values, since comparing QVariants may convert between
    // types and let a wrong one pass.
    QCOMPARE(para.at(0).userType(), int(QMetaType::Int));
    QCOMPARE(para.at(1).userType(), int(QMetaType::QString));
    QCOMPARE(para.at(2).userType(), int(QMetaType::Int));
}

void tst_ControlTable::setCurrentPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("index");

    QTest::newRow("first page") << "1" << 0;
    // Lua counts pages from 1 and the window from 0, so the index is the page less one. Page 0
    // isn't refused and becomes -1.
    QTest::newRow("page 0") << "0" << -1;
    QTest::newRow("third page") << "3" << 2;
    // The fraction is cut off before the subtraction: 2.9 becomes page 2, index 1. Rounding would
    // give 2.
    QTest::newRow("a fraction") << "2.9" << 1;
    // One less than the lowest int doesn't fit an int; the index has to stay at INT_MIN and not
    // wrap round to the highest.
    QTest::newRow("the lowest int") << "-2147483648" << int(INT_MIN);
}

void tst_ControlTable::setCurrentPage()
{
    QFETCH(QString, page);
    QFETCH(int, index);
    QCOMPARE(run("LuaControl.__setcurrentpage(" + page + ")"), QByteArray());
    QCOMPARE(m_ui.funcs.size(), 1);
    QCOMPARE(m_ui.funcs.at(0).func, int(FUNC_TREND));
    QCOMPARE(m_ui.funcs.at(0).para, QVariant(index));
}

void tst_ControlTable::showMerpClass()
{
    QCOMPARE(run("C.__showmerpclass(au)"), QByteArray());
    QCOMPARE(m_ui.funcs.size(), 1);
    QCOMPARE(m_ui.funcs.at(0).func, int(FUNC_MERP_CLASS));
    QCOMPARE(m_ui.funcs.at(0).para, QVariant(QStringLiteral("AU")));

    // Of a dead table, a market, a forged table or no commodity: nothing.
    QCOMPARE(run("old = ag"), QByteArray());
    // The rebuild makes new tables, so old now names a commodity that is gone, though Lua still
    // keeps its table alive.
    QVERIFY(m_market->rebuild());
    // The forged table carries a real __uuid but isn't the table of a commodity; the field alone
    // must not be enough. None of these calls raises an error either.
    QCOMPARE(run("C.__showmerpclass(old); C.__showmerpclass(datapool[7]); C.__showmerpclass({__uuid = old.__uuid})\n"
                 "C.__showmerpclass('AG'); C.__showmerpclass()"),
             QByteArray());
    // Still the one call from the start of the test.
    QCOMPARE(m_ui.funcs.size(), 1);
}

void tst_ControlTable::dispatcherBusy()
{
    QCOMPARE(value("C.__indofunc()"), QByteArray("false"));
    m_ui.busy = true;
    QCOMPARE(value("C.__indofunc()"), QByteArray("true"));
    // Valid arguments throughout, so busy is the only reason for nothing to arrive. The calls are
    // dropped without an error.
    QCOMPARE(run("C.__onemerp(7, 'AG', 9); C.__setcurrentpage(1); C.__showmerpclass(ag)"), QByteArray());
    QVERIFY(m_ui.funcs.isEmpty());
}

void tst_ControlTable::tradePanel_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("shown");

    QTest::newRow("0 is true in Lua") << "0" << true;
    QTest::newRow("true") << "true" << true;
    // Lua treats only nil and false as false, so 0 and an empty text both show the panel.
    QTest::newRow("a text") << "''" << true;
    QTest::newRow("nil") << "nil" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("no argument") << "" << false;
}

void tst_ControlTable::tradePanel()
{
    QFETCH(QString, flag);
    QFETCH(bool, shown);
    // Starts from the opposite state, so a call that does nothing fails in every row.
    m_ui.tradePanelShown = !shown;
    QCOMPARE(run("C.__settradevisible(" + flag + ")"), QByteArray());
    QCOMPARE(m_ui.tradePanelShown, shown);
    QCOMPARE(value("C.__tradevisible()"), QByteArray(shown ? "true" : "false"));
}

void tst_ControlTable::tradeEnabledAndVisitor()
{
    QCOMPARE(value("C.__istradeenable()"), QByteArray("false"));
    // Trading counts as enabled once the window has a trade object; a fresh double has none.
    m_ui.trade = &m_trade;
    QCOMPARE(value("C.__istradeenable()"), QByteArray("true"));
    QCOMPARE(value("C.__isvisitor()"), QByteArray("false"));
    m_market->config().flags |= F_VISITOR;
    QCOMPARE(value("C.__isvisitor()"), QByteArray("true"));

    // Without a main window the table answers as with a closed one.
    KelvoAnalyst_DispatcherUi::setCurrent(nullptr);
    // The three answers are joined into one text, so a single comparison covers them all.
    QCOMPARE(value("tostring(C.__istradeenable()) .. tostring(C.__tradevisible()) .. tostring(C.__indofunc())"),
             QByteArray("falsefalsefalse"));
    QCOMPARE(run("C.__onemerp(7, 'AG', 9); C.__settradevisible(1)"), QByteArray());
    QCOMPARE(value("select('#', C.__choosemerp())"), QByteArray("0"));
    // The double is back before the checks below, which show that the calls made without a window
    // didn't reach it.
    KelvoAnalyst_DispatcherUi::setCurrent(&m_ui);
    QVERIFY(m_ui.funcs.isEmpty());
    QVERIFY(!m_ui.tradePanelShown);
}

void tst_ControlTable::chooseMerp()
{
    // Cancel, or OK without a row: the chooser names no commodity.
    QCOMPARE(value("select('#', C.__choosemerp())"), QByteArray("0"));
    QCOMPARE(m_ui.choosings, 1);
    m_ui.chosen = m_market->au();
    // rawequal ignores metamethods: the script must get the very table the data pool holds, not a
    // copy that compares equal.
    QCOMPARE(value("rawequal(C.__choosemerp(), au)"), QByteArray("true"));
    QCOMPARE(m_ui.choosings, 2);
}

void tst_ControlTable::focusedCommodity()
{
    QVERIFY(KelvoAnalyst_FocusMerpHelper::instance());
    QCOMPARE(value("select('#', C.__currentmerp())"), QByteArray("0"));
    // The spy starts before the first selection. Selecting the commodity that already has the
    // focus sends no second signal.
    QSignalSpy selected(KelvoAnalyst_FocusMerpHelper::instance(), &KelvoAnalyst_FocusMerpHelper::signal_MerpSelected);
    QCOMPARE(run("C.__selectmerp(au); C.__selectmerp(au)"), QByteArray());
    QCOMPARE(selected.size(), 1);
    // The signal carries the commodity as a void pointer, so it is compared by address.
    QCOMPARE(selected.at(0).at(0).value<void*>(), static_cast<void*>(m_market->au()));
    QCOMPARE(value("rawequal(C.__currentmerp(), au)"), QByteArray("true"));

    // Of no live commodity: the focus stays.
    QCOMPARE(run("C.__selectmerp(datapool[7]); C.__selectmerp({__uuid = ag.__uuid}); C.__selectmerp(1)"), QByteArray());
    QCOMPARE(selected.size(), 1);

    // The same commodity of the next login is focused still, as its new table.
    QVERIFY(m_market->rebuild());
    // The global still held the table from before the rebuild; without this line the comparison
    // would be with a dead one.
    QCOMPARE(run("au = datapool[7].merps[2]"), QByteArray());
    QCOMPARE(value("rawequal(C.__currentmerp(), au)"), QByteArray("true"));
    // Unlike the market's rebuild, this call alone leaves no commodity to return, and the script
    // gets no value at all.
    KelvoAnalyst_DataPool::instance()->rebuildLuaDataPool();
    QCOMPARE(value("select('#', C.__currentmerp())"), QByteArray("0"));
}

void tst_ControlTable::milliseconds()
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 seen = value("C.__msecs()").toLongLong();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Signed low 32 bits of the time: compare in that ring.
    const qint32 low = qint32(quint32(quint64(before)));
    // Checked while still 64 bits wide, since the cast below would hide a value out of range.
    QVERIFY(seen >= INT_MIN && seen <= INT_MAX);
    // The unsigned difference is the time passed since before. With low at -2 and seen at 1 it is
    // 3, which passes if at least 3 ms lie between before and after; a value from before the start
    // would give a huge number and fail.
    QVERIFY2(quint32(qint32(seen) - low) <= quint32(after - before), QByteArray::number(seen).constData());
}

void tst_ControlTable::missingArgumentsRaise_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("error");

    // Each row leaves out or spoils one argument, and the error has to name its position and the
    // function as the script called it.
    QTest::newRow("no market") << "C.__onemerp()" << QByteArray("bad argument #1 to '__onemerp'");
    QTest::newRow("no code") << "C.__onemerp(1)" << QByteArray("bad argument #2 to '__onemerp'");
    QTest::newRow("a table as code") << "C.__onemerp(1, {}, 9)" << QByteArray("bad argument #2 to '__onemerp'");
    QTest::newRow("no period") << "C.__onemerp(1, 'AG')" << QByteArray("bad argument #3 to '__onemerp'");
    QTest::newRow("no page") << "C.__setcurrentpage()" << QByteArray("bad argument #1 to '__setcurrentpage'");
    QTest::newRow("no key") << "C.__indicantsetting()" << QByteArray("bad argument #1 to '__indicantsetting'");
}

void tst_ControlTable::missingArgumentsRaise()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, error);
    const QByteArray raised = run(call);
    // The message may carry more text around this part, such as the place in the script, so only
    // the part is looked for.
    QVERIFY2(raised.contains(error), raised.constData());
    // The error has to come before anything is sent to the window.
    QVERIFY(m_ui.funcs.isEmpty());
}

int main(int argc, char* argv[])
{
    tst_ControlTable test;
    // Runs the tests through a helper given the script fixture, where QTEST_MAIN would run them
    // without a script folder.
    return KelvoTest_Lua::execWithScriptFolder(&test, argc, argv, KELVO_SCRIPT_FIXTURE);
}

#include "tst_ControlTable.moc"
